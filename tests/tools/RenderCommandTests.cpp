/*
 * Runs the built command-line tool as a real process and checks its exit code, messages and files.
 * Helpers write input files through JUCE, through libsndfile or byte by byte; a Launch describes
 * the conditions of a run, Sibilix forks and executes it, and finish() turns the result into a
 * Run. The fixture gives each test a fresh working folder, so a listing of that folder also shows
 * temporary files left behind. Written audio is read back with libsndfile and compared by frames,
 * format or exact samples.
 */
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Run
{
    // Stays -1 when a signal ended the process, so a crash can never pass for an expected exit
    // code; signal stays 0 after a normal exit.
    int exitCode = -1;
    int signal = 0;
    juce::String out, err, output; // output: both, as one text
};

// How the tool is started: the arguments, where its standard output goes (captured when empty),
// a file size limit, and whether it runs as the unprivileged user "nobody".
struct Launch
{
    // The defaults let a test name just the first conditions in braces, as in { args, "/dev/full"
    // }. The fields the constructor does not take are set on the object afterwards, before it is
    // passed to Sibilix.
    Launch (juce::StringArray arguments, std::string output = {}, rlim_t limit = RLIM_INFINITY, bool nobody = false,
            std::vector<std::string> variables = {})
        : args (std::move (arguments)), standardOutput (std::move (output)), fileSizeLimit (limit), asNobody (nobody),
          environment (std::move (variables))
    {
    }

    juce::StringArray args;
    std::string standardOutput;
    rlim_t fileSizeLimit;
    bool asNobody;
    std::vector<std::string> environment; // NAME=VALUE, added to this process's
    std::vector<std::string> bytes;       // arguments as bytes, used instead of args when given
    int closedStream = -1;                // 0, 1 or 2: closed when the tool starts
    rlim_t addressSpace = RLIM_INFINITY;
    bool removeFolder = false;       // the working folder is deleted before the tool starts
    std::vector<int> ignoredSignals; // ignored when the tool starts, as under nohup
};

Launch withBytes (std::vector<std::string> arguments)
{
    Launch launch { {} };
    // Kept as std::string because a name that is not valid UTF-8, such as one with a lone 0xb0
    // byte, has to reach the tool unchanged and not pass through juce::String.
    launch.bytes = std::move (arguments);
    return launch;
}

// Serves as both the user and the group id when the child gives up root.
constexpr uid_t nobody = 65534;

// One run of the tool. The constructor starts it and returns at once, so a test can send signals
// through id() while it works. finish() reaps the process, collects its output and deletes the
// logs, so it is called once per object.
class Sibilix
{
public:
    Sibilix (const juce::File& folder, const Launch& launch)
    {
        // The temporary name becomes a folder that holds the captured streams. It lies apart from
        // the test's working folder, so the logs do not show up in listings of that folder.
        logs.getFile().createDirectory();
        std::vector<std::string> argv { SIBILIX_BINARY_DIR "/bin/sibilix" };
        for (const auto& a : launch.args)
            argv.push_back (a.toStdString());
        argv.insert (argv.end(), launch.bytes.begin(), launch.bytes.end());
        std::vector<char*> pointers;
        // Pointers are taken once argv is complete: another push_back could move the strings and
        // leave the earlier pointers dangling. The same holds for the environment below.
        for (auto& a : argv)
            pointers.push_back (a.data());
        pointers.push_back (nullptr);

        // The launch's own variables come before the inherited ones, so a getenv that searches
        // from the front finds a test's LC_ALL or HOME ahead of the runner's.
        auto environment = launch.environment;
        for (auto** variable = environ; *variable != nullptr; ++variable)
            environment.emplace_back (*variable);
        std::vector<char*> variables;
        for (auto& v : environment)
            variables.push_back (v.data());
        variables.push_back (nullptr);

        // The paths are built before the fork because building a string may allocate, and in the
        // child the allocator's lock could be held by a thread that no longer exists there.
        const auto outPath = launch.standardOutput.empty() ? logs.getFile().getChildFile ("out").getFullPathName().toStdString()
                                                           : launch.standardOutput;
        const auto errPath = logs.getFile().getChildFile ("err").getFullPathName().toStdString();
        const auto directory = folder.getFullPathName().toStdString();

        // Only async-signal-safe calls between fork and exec: the test runs threads.
        pid = ::fork();
        if (pid == 0)
        {
            // Both files are opened before the folder, the limits and the user change below, so
            // they are created with the test's own rights even when the tool runs as nobody.
            const auto out = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const auto err = ::open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2 (out, STDOUT_FILENO);
            ::dup2 (err, STDERR_FILENO);
            ::close (out);
            ::close (err);
            // The tool starts with every signal's default action, whatever the test runner set.
            sigset_t none;
            // A blocked signal stays blocked across exec, so the mask is emptied as well;
            // otherwise a signal sent by a test might never be delivered.
            sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);
            // SIGKILL and SIGSTOP are left out because their action cannot be changed.
            for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
                if (signalNumber != SIGKILL && signalNumber != SIGSTOP)
                    std::signal (signalNumber, SIG_DFL);
            // Has to follow the loop above, which would set these back to the default. Unlike a
            // handler, an ignored signal stays ignored across exec.
            for (auto signalNumber : launch.ignoredSignals)
                std::signal (signalNumber, SIG_IGN);
            // Soft and hard limit are the same, so an unprivileged tool cannot raise its own
            // limit. The default, RLIM_INFINITY, sets no bound.
            const rlimit limit { launch.fileSizeLimit, launch.fileSizeLimit };
            const rlimit space { launch.addressSpace, launch.addressSpace };
            // The order matters. The folder is entered before it is removed, which leaves the tool
            // in a working folder without a name. The groups are dropped before the user id, since
            // after setuid the process may no longer change them. The first step that fails skips
            // the rest, and the child ends with 127 instead of running under the wrong conditions.
            const auto ok = ::chdir (directory.c_str()) == 0 && ::setrlimit (RLIMIT_FSIZE, &limit) == 0
                            && ::setrlimit (RLIMIT_AS, &space) == 0 && (! launch.removeFolder || ::rmdir (directory.c_str()) == 0)
                            && (! launch.asNobody || (::setgroups (0, nullptr) == 0 && ::setgid (nobody) == 0 && ::setuid (nobody) == 0))
                            && (launch.closedStream < 0 || ::close (launch.closedStream) == 0);
            // execve returns only when it fails, and the child then also ends with 127, an exit
            // code no test here accepts.
            if (ok)
                ::execve (pointers[0], pointers.data(), variables.data());
            ::_exit (127);
        }
    }

    pid_t id() const { return pid; }

    // A run that has not ended after the timeout is killed and counts as a hang.
    Run finish (int timeoutSeconds = 0)
    {
        int status = 0;
        // Polls about 100 times a second without blocking. With a timeout of 60 the kill is sent
        // at poll 6000; the loop then goes on until waitpid has reaped the child and filled in
        // status. A hang thus appears as SIGKILL in the Run, with exit code -1.
        for (int waited = 0; timeoutSeconds > 0 && ::waitpid (pid, &status, WNOHANG) == 0; ++waited)
        {
            if (waited == timeoutSeconds * 100)
                ::kill (pid, SIGKILL);
            juce::Thread::sleep (10);
        }
        // Without a timeout the loop above does not run and this call waits as long as the child
        // takes. It is skipped otherwise, as the loop has already reaped the process.
        if (timeoutSeconds == 0)
            ::waitpid (pid, &status, 0);
        Run run;
        if (WIFEXITED (status))
            run.exitCode = WEXITSTATUS (status);
        if (WIFSIGNALED (status))
            run.signal = WTERMSIG (status);
        // Empty when the launch sent standard output elsewhere, since no file named "out" is then
        // made.
        run.out = logs.getFile().getChildFile ("out").loadFileAsString();
        run.err = logs.getFile().getChildFile ("err").loadFileAsString();
        run.output = run.out + run.err;
        logs.getFile().deleteRecursively();
        return run;
    }

private:
    juce::TemporaryFile logs;
    pid_t pid = -1;
};

// Both forms wait for the end without a timeout. This one takes the full launch conditions, the
// next only arguments; a test that needs the process while it runs builds a Sibilix itself.
Run sibilix (const juce::File& folder, const Launch& launch) { return Sibilix (folder, launch).finish(); }
Run sibilix (const juce::StringArray& args, const juce::File& folder) { return sibilix (folder, Launch { args }); }

// Writes 24-bit noise with a fixed seed, so the file is the same each time. Channel ch peaks at
// 0.25 / (ch + 1): 0.25 for the first, 0.125 for the second.
void writeWav (const juce::File& file, int channels, int numSamples, double rate = 48000.0)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    juce::Random random (5);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f / (float) (ch + 1));

    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    // The writer owns the stream only if it was created. The pointer is therefore released after
    // the check, and a failed creation still frees the stream here. The file is completed when the
    // writer is destroyed at the end of the function.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) channels, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
}

// Interleaved noise, the same for every call with the same size.
std::vector<float> noise (int channels, int frames)
{
    std::vector<float> samples ((size_t) (channels * frames));
    juce::Random random (7);
    // Maps 0..1 to -0.25..0.25, well below full scale.
    for (auto& s : samples)
        s = (random.nextFloat() - 0.5f) * 0.5f;
    return samples;
}

// The sample count has to be a multiple of channels: 19200 values in 4 channels make 4800 frames.
// A failed ASSERT leaves just this helper, with the test marked as failed.
void writeFile (const juce::File& file, int format, int channels, const std::vector<float>& interleaved, int rate = 48000)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    auto* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (f, nullptr) << sf_strerror (nullptr);
    EXPECT_EQ (sf_writef_float (f, interleaved.data(), (sf_count_t) interleaved.size() / channels), (sf_count_t) interleaved.size() / channels);
    sf_close (f);
}

// What a written file holds, read back with libsndfile.
struct Audio
{
    // A file that cannot be opened gives this default object, so an expected frame count above 0
    // also proves that the file exists and can be read.
    bool opened = false;
    int format = 0, channels = 0, rate = 0;
    sf_count_t frames = 0;
    std::vector<float> samples;

    // True for no samples at all, which is why the tests check the frame count too.
    bool finite() const
    {
        return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
    }
    double rms() const
    {
        double sum = 0.0;
        for (auto s : samples)
            sum += (double) s * s;
        // The divisor is at least 1, so an empty file gives 0 and not NaN.
        return std::sqrt (sum / (double) std::max<size_t> (1, samples.size()));
    }
};

Audio readPath (const std::string& path)
{
    // Through a descriptor, as libsndfile caps the names it opens at 1,024 bytes.
    Audio audio;
    SF_INFO info {};
    const auto fd = ::open (path.c_str(), O_RDONLY);
    // SF_TRUE hands the descriptor over, so sf_close closes it too. info is zeroed beforehand, as
    // libsndfile requires of its format field when reading.
    auto* f = fd < 0 ? nullptr : sf_open_fd (fd, SFM_READ, &info, SF_TRUE);
    if (f == nullptr)
        return audio;
    // Frames start at 0 and are counted as they are decoded. The header's count is not used, since
    // some tests deal with headers that claim a wrong length or none.
    audio = { true, info.format, info.channels, info.samplerate, 0, {} };
    std::vector<float> block ((size_t) info.channels * 4096);
    // Reads up to 4096 frames at a time and appends just the n that arrived: 4800 frames come as
    // 4096 and then 704.
    for (sf_count_t n; (n = sf_readf_float (f, block.data(), 4096)) > 0;)
    {
        audio.samples.insert (audio.samples.end(), block.begin(), block.begin() + n * info.channels);
        audio.frames += n;
    }
    sf_close (f);
    return audio;
}

Audio readFile (const juce::File& file) { return readPath (file.getFullPathName().toStdString()); }

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Lists one level, files and folders alike, including names that start with a dot. Links are
    // not followed, so a dangling one is listed as well.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    // Sorted with case taken into account, so that tests can compare against a fixed list, which
    // has to be written in this order.
    names.sort (false);
    return names;
}

//==============================================================================
// Hand-made files, for the headers no writer makes.
std::string le (juce::uint64 value, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += (char) ((value >> (8 * i)) & 0xff);
    return s;
}

// The same bytes in reverse, for AIFF: be (0x1001, 2) gives 10 01.
std::string be (juce::uint64 value, int bytes)
{
    auto s = le (value, bytes);
    return { s.rbegin(), s.rend() };
}

// The size field holds the real data size unless claimed is 0 or more, which lets a test make a
// header that lies. It is 64 bits wide so that 0xffffffff stays a positive claim. Odd data gets a
// padding byte that the size does not count: 3 bytes of data make a chunk of 4 + 4 + 3 + 1 = 12.
std::string chunk (const std::string& id, const std::string& data, juce::int64 claimed = -1)
{
    return id + le ((juce::uint64) (claimed < 0 ? (juce::int64) data.size() : claimed), 4) + data + (data.size() % 2 ? std::string (1, '\0') : "");
}

// The length is given because the bytes include zeros, at which a string built from the pointer
// alone would end.
const std::string pcmGuid ("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
const std::string bFormatPcmGuid ("\x01\x00\x00\x00\x21\x07\xd3\x11\x86\x44\xc8\xc1\xca\x00\x00\x00", 16);
const std::string bFormatFloatGuid ("\x03\x00\x00\x00\x21\x07\xd3\x11\x86\x44\xc8\xc1\xca\x00\x00\x00", 16);

// A format chunk for 4 channels at 48 kHz; an extensible one when a sub-format is given.
std::string format (int tag, int bits, int container, const std::string& subFormat = {})
{
    // Bytes per frame of 4 channels: 8 for a 16-bit container, 12 for 24 bits, 32 for 64 bits. At
    // 48 kHz, 8 bytes per frame make a byte rate of 384000.
    const auto blockAlign = 4 * container / 8;
    auto data = le ((juce::uint64) tag, 2) + le (4, 2) + le (48000, 4) + le ((juce::uint64) (48000 * blockAlign), 4)
                + le ((juce::uint64) blockAlign, 2) + le ((juce::uint64) container, 2);
    if (! subFormat.empty())
        data += le (22, 2) + le ((juce::uint64) bits, 2) + le (0, 4) + subFormat;
    return chunk ("fmt ", data);
}

// The size counts the four letters "WAVE" and the chunks, but not "RIFF" or the field itself.
std::string riff (const std::string& chunks) { return "RIFF" + le (4 + chunks.size(), 4) + "WAVE" + chunks; }

// frames of 4 channels with the given sample bytes.
std::string samples (int frames, const std::string& sample)
{
    std::string s;
    // One copy per channel and frame: 4800 frames of a 2-byte sample make 38400 bytes.
    for (int i = 0; i < 4 * frames; ++i)
        s += sample;
    return s;
}

// One 16-bit sample, 4097 of 32768 or about 0.125 of full scale: loud enough to tell from silence.
const std::string pcm16 = le (0x1001, 2);

// The claimed frame count goes into the COMM chunk alone; the sizes of SSND and FORM follow from
// the sound actually present, so the two can disagree. COMM's 18 bytes are 2 + 4 + 2 + 10, the
// last being the sample rate as an 80-bit float.
std::string aiff (juce::uint64 claimedFrames, int frames)
{
    const auto rate48k = std::string ("\x40\x0e\xbb\x80\x00\x00\x00\x00\x00\x00", 10);
    const auto comm = "COMM" + be (18, 4) + be (4, 2) + be (claimedFrames, 4) + be (16, 2) + rate48k;
    // The two leading zeros are SSND's offset and block size, so the samples start right after
    // them.
    const auto sound = be (0, 4) + be (0, 4) + samples (frames, be (0x1001, 2));
    const auto body = "AIFF" + comm + "SSND" + be (sound.size(), 4) + sound;
    return "FORM" + be (body.size(), 4) + body;
}

void writeBytes (const juce::File& file, const std::string& bytes) { file.replaceWithData (bytes.data(), bytes.size()); }

// The channel mask of a WAV file's extensible format chunk; -1 without one.
juce::int64 channelMask (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* b = static_cast<const unsigned char*> (data.getData());
    // Walks the chunks after the 12 bytes of "RIFF", size and "WAVE", and stops where no whole
    // chunk header is left.
    for (size_t at = 12; at + 8 <= data.getSize();)
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (b + at + 4);
        // The chunk's data starts at at + 8 with the format tag, where 0xfffe marks the extensible
        // form. The mask is 20 bytes into the data, hence at + 28.
        if (std::memcmp (b + at, "fmt ", 4) == 0)
            return juce::ByteOrder::littleEndianShort (b + at + 8) == 0xfffe ? (juce::int64) juce::ByteOrder::littleEndianInt (b + at + 28) : -1;
        // An odd chunk is followed by a padding byte: with size 3 the next header is 8 + 3 + 1 =
        // 12 bytes on.
        at += 8 + size + (size & 1);
    }
    return -1;
}
} // namespace

// Gives each test a working folder of its own, made before it and deleted with its contents
// afterwards. Tests pass bare names such as "in.wav", which the tool resolves there because it is
// started in that folder.
class RenderCommand : public ::testing::Test
{
protected:
    juce::TemporaryFile folderName;
    juce::File folder { folderName.getFile() };

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    // A 4-channel float input of the given length, named in.wav.
    juce::File input (int frames = 4800)
    {
        const auto file = folder.getChildFile ("in.wav");
        // The noise has a fixed seed, so two inputs of the same length are identical and their
        // renders can be compared sample by sample. The default of 4800 frames is a tenth of a
        // second at 48 kHz.
        writeFile (file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, noise (4, frames));
        return file;
    }
};

TEST_F (RenderCommand, RendersAFileWithTheSameChannelsAndRateAsFloat)
{
    // 9 channels are (2 + 1) squared, the count of second-order Ambisonics, which the report below
    // has to name. The rate differs from the other inputs' 48 kHz, so a fixed output rate would
    // show.
    writeWav (folder.getChildFile ("in.wav"), 9, 20000, 44100.0);
    // Uses both ways to give a value, "--name=value" and "--block 256" as two arguments.
    const auto run = sibilix ({ "render", "in.wav", "out.wav", "--bandCentre=6500", "--monitorBand=1", "--block", "256" }, folder);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("detected order: 2")) << run.output;
    EXPECT_TRUE (run.output.contains ("gain reduction: peak")) << run.output;

    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true has it deleted even when no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (folder.getChildFile ("out.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 9u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 20000);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
}

TEST_F (RenderCommand, RefusesBadInputWithOneLineAndNoOutputFile)
{
    writeWav (folder.getChildFile ("stereo.wav"), 2, 1000);
    writeWav (folder.getChildFile ("first.wav"), 4, 1000);
    folder.getChildFile ("text.wav").replaceWithText ("not audio");
    folder.getChildFile ("folder.wav").createDirectory();
    const auto data = samples (4800, pcm16);
    writeBytes (folder.getChildFile ("formatAfterData.wav"), riff (chunk ("data", data) + format (1, 16, 16)));
    // The junk chunk claims 1 << 30 bytes but holds 100, so a reader that trusts the size skips
    // past the data chunk and the end of the file.
    writeBytes (folder.getChildFile ("hugeUnknownChunk.wav"), riff (format (1, 16, 16) + chunk ("junk", std::string (100, '\0'), 1 << 30) + chunk ("data", data)));
    writeBytes (folder.getChildFile ("twoDataChunks.wav"), riff (format (1, 16, 16) + chunk ("data", samples (2400, pcm16)) + chunk ("data", samples (2400, pcm16))));
    writeBytes (folder.getChildFile ("float16.wav"), riff (format (3, 16, 16) + chunk ("data", data)));
    writeBytes (folder.getChildFile ("float24.wav"), riff (format (0xfffe, 24, 24, bFormatFloatGuid) + chunk ("data", samples (4800, le (0, 3)))));

    // Wrong arguments give 2; arguments that are fine but name a file the tool cannot use give 1.
    constexpr int usage = 2, failure = 1;
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    // The option cases use first.wav, a valid 4-channel input, so that the argument under test is
    // the one thing to refuse.
    const std::vector<Case> cases {
        { { "render", "missing.wav", "out.wav" }, failure, "no such file" },
        { { "render", "folder.wav", "out.wav" }, failure, "folder.wav: is a folder" },
        { { "render", "text.wav", "out.wav" }, failure, "not an audio file" },
        { { "render", "formatAfterData.wav", "out.wav" }, failure, "No 'data' chunk" },
        { { "render", "hugeUnknownChunk.wav", "out.wav" }, failure, "No 'data' chunk" },
        { { "render", "twoDataChunks.wav", "out.wav" }, failure, "libsndfile refuses it" },
        { { "render", "float16.wav", "out.wav" }, failure, "its sample format, 16-bit float, is not one this tool reads" },
        { { "render", "float24.wav", "out.wav" }, failure, "its sample format, 24-bit float, is not one this tool reads" },
        { { "render", "stereo.wav", "out.wav" }, failure, "has 2 channels" },
        { { "render", "first.wav", "out.wav", "--loudness=3" }, usage, "unknown parameter \"loudness\"" },
        { { "render", "first.wav", "out.wav", "--ratio=abc" }, usage, "is not a number" },
        { { "render", "first.wav", "out.wav", "--ratio=0x4" }, usage, "is not a number" },
        { { "render", "first.wav", "out.wav", "--ratio=4,5" }, usage, "is not a number" },
        { { "render", "first.wav", "out.wav", "--ratio=25" }, usage, "outside its range" },
        { { "render", "first.wav", "out.wav", "--threshold=1e300" }, usage, "outside its range" },
        { { "render", "first.wav", "out.wav", "--threshold=nan" }, usage, "is not a number" },
        { { "render", "first.wav", "out.wav", "--monitorBand=0.5" }, usage, "must be 0 or 1" },
        { { "render", "first.wav", "out.wav", "--ratio=2", "--ratio=3" }, usage, "--ratio is given more than once" },
        { { "render", "first.wav", "out.wav", "--block=8", "--block", "8" }, usage, "--block is given more than once" },
        { { "render", "first.wav", "out.wav", "--block", "0" }, usage, "block size" },
        { { "render", "first.wav", "out.wav", "--block=70000" }, usage, "block size" },
        { { "render", "first.wav", "out.mp3" }, usage, "extension must be" },
        { { "render", "first.wav" }, usage, "usage" },
        { { "render", "", "out.wav" }, usage, "IN is empty" },
        { { "render", "first.wav", "" }, usage, "OUT is empty" },
        { { "rendr" }, usage, "unknown command \"rendr\"" },
        { { "describe", "now" }, usage, "describe takes no arguments" },
    };

    for (const auto& c : cases)
    {
        const auto run = sibilix (c.args, folder);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n"
                                             << run.output;
        EXPECT_TRUE (run.err.contains (c.message)) << run.err;
        // After trimming, a line break left in the joined output would mean a second line, on
        // either stream.
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << run.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists()) << c.args.joinIntoString (" ");
        EXPECT_FALSE (folder.getChildFile ("out.mp3").exists()) << c.args.joinIntoString (" ");
    }
}

TEST_F (RenderCommand, DecodesEverySampleFormatLibsndfileReads)
{
    // Each file holds 4800 frames of one constant sample other than 0, so that a format decoded as
    // silence fails the level check below.
    const std::vector<std::pair<const char*, std::string>> cases {
        { "pcm16.wav", riff (format (1, 16, 16) + chunk ("data", samples (4800, pcm16))) },
        { "pcm12.wav", riff (format (1, 12, 16) + chunk ("data", samples (4800, pcm16))) },
        { "pcm20in24.wav", riff (format (0xfffe, 20, 24, pcmGuid) + chunk ("data", samples (4800, le (0x100000, 3)))) },
        { "double.wav", riff (format (3, 64, 64) + chunk ("data", samples (4800, le (0x3fd0000000000000, 8)))) },
        { "bFormatPcm.wav", riff (format (0xfffe, 16, 16, bFormatPcmGuid) + chunk ("data", samples (4800, pcm16))) },
        { "bFormatFloat.wav", riff (format (0xfffe, 32, 32, bFormatFloatGuid) + chunk ("data", samples (4800, le (0x3e800000, 4)))) },
        { "pcm16.aiff", aiff (4800, 4800) },
    };

    for (const auto& [name, bytes] : cases)
    {
        writeBytes (folder.getChildFile (name), bytes);
        const auto run = sibilix ({ "render", name, "out.wav" }, folder);
        EXPECT_EQ (run.exitCode, 0) << name << "\n"
                                    << run.output;
        EXPECT_FALSE (run.err.contains ("warning")) << run.err;

        const auto out = readFile (folder.getChildFile ("out.wav"));
        EXPECT_EQ (out.channels, 4) << name;
        EXPECT_EQ (out.rate, 48000) << name;
        EXPECT_EQ (out.frames, 4800) << name;
        EXPECT_TRUE (out.finite()) << name;
        EXPECT_GT (out.rms(), 1e-3) << name; // not decoded as silence
        // Removed so that a case that writes nothing cannot pass on the output of the case before
        // it.
        folder.getChildFile ("out.wav").deleteFile();
    }
}

TEST_F (RenderCommand, RendersOnlyTheFramesAShortFileHoldsAndSaysSo)
{
    // 1000 frames of 8 bytes are present, while the first header below claims 4800 * 8 = 38400
    // bytes.
    const auto present = samples (1000, pcm16);
    // The 64-bit sizes of an RF64 file: the whole, the data and the frame count, then an empty
    // table. 1 << 40 bytes at 8 bytes per frame are 1 << 37 frames. The 32-bit fields hold
    // 0xffffffff, which in RF64 refers the reader to this chunk.
    const auto ds64 = chunk ("ds64", le (1ull << 40, 8) + le (1ull << 40, 8) + le (1ull << 37, 8) + le (0, 4));
    const std::vector<std::tuple<const char*, std::string, int>> cases {
        { "truncated.wav", riff (format (1, 16, 16) + chunk ("data", present, 4800 * 8)), 1000 },
        { "claims4GB.wav", riff (format (1, 16, 16) + chunk ("data", present, 0xfffffff0)), 1000 },
        { "claims1TB.rf64", "RF64" + le (0xffffffff, 4) + "WAVE" + ds64 + format (1, 16, 16) + chunk ("data", present, 0xffffffff), 1000 },
        { "allFrames.aiff", aiff (0xffffffff, 4800), 4800 },
    };

    for (const auto& [name, bytes, frames] : cases)
    {
        writeBytes (folder.getChildFile (name), bytes);
        const auto run = sibilix ({ "render", name, "out.wav" }, folder);
        EXPECT_EQ (run.exitCode, 0) << name << "\n"
                                    << run.output;
        // The same sentence has to appear twice: as a warning on standard error and in the report
        // on standard output.
        const juce::String said = juce::String (name) + " is shorter than its header claims; rendered the " + juce::String (frames) + " frames it holds";
        EXPECT_TRUE (run.err.contains ("warning: " + said)) << run.err;
        EXPECT_TRUE (run.out.contains (said)) << run.out;

        const auto out = readFile (folder.getChildFile ("out.wav"));
        EXPECT_EQ (out.frames, frames) << name;
        EXPECT_EQ (out.channels, 4) << name;
        EXPECT_TRUE (out.finite()) << name;
        folder.getChildFile ("out.wav").deleteFile();
    }
}

TEST_F (RenderCommand, TakesNonFiniteInputSamplesAsSilenceAndSaysWhereTheFirstIs)
{
    constexpr int frames = 48000;
    auto clean = noise (4, frames);
    // Positions are frame * channels + channel, so 30000 * 4 + 2 is channel 2, counted from 0. The
    // latest frame is listed first, and the tool has to report the earliest.
    const std::vector<std::pair<int, float>> bad { { 40000 * 4 + 0, INFINITY }, { 30000 * 4 + 2, NAN }, { 30001 * 4 + 3, -INFINITY } };
    auto dirty = clean;
    for (const auto& [at, value] : bad)
    {
        dirty[(size_t) at] = value;
        // The clean file gets a 0 at the same places and is the reference for what the dirty one
        // should render to.
        clean[(size_t) at] = 0.0f;
    }
    writeFile (folder.getChildFile ("clean.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, clean);
    writeFile (folder.getChildFile ("dirty.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, dirty);

    // One block holds the whole file: a NaN once silenced all of it.
    const auto run = sibilix ({ "render", "dirty.wav", "dirty-out.wav", "--block", "65536" }, folder);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const juce::String said ("replaced 3 input samples that are not finite or too large to process (NaN, infinity or a magnitude beyond 7.2e+16) by 0, "
                             "the first at frame 30000 of channel 2");
    EXPECT_TRUE (run.err.contains ("warning: " + said)) << run.err;
    EXPECT_TRUE (run.out.contains (said)) << run.out;
    // Rendered with the same block size, so that the bad samples are the sole difference between
    // the two runs.
    ASSERT_EQ (sibilix ({ "render", "clean.wav", "clean-out.wav", "--block", "65536" }, folder).exitCode, 0);

    const auto out = readFile (folder.getChildFile ("dirty-out.wav"));
    EXPECT_TRUE (out.finite());
    EXPECT_EQ (out.frames, frames);
    // An exact comparison: a trace of a bad value in the filters or the gain would change later
    // samples.
    EXPECT_EQ (out.samples, readFile (folder.getChildFile ("clean-out.wav")).samples);
}

TEST_F (RenderCommand, FailsWhenTheDiskFillsAndLeavesTheTargetAsItWas)
{
    input (48000);
    // A render without a limit gives the full size, from which the second limit is derived.
    ASSERT_EQ (sibilix ({ "render", "in.wav", "full.wav" }, folder).exitCode, 0);
    const auto fullSize = (rlim_t) folder.getChildFile ("full.wav").getSize();
    folder.getChildFile ("full.wav").deleteFile();
    folder.getChildFile ("out.wav").replaceWithText ("the previous output");

    // Early, and so near the end that only the last write or the header at the close fails.
    for (const auto limit : { (rlim_t) 100000, fullSize - 16 })
    {
        // A write beyond RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. The
        // tool starts with that default, so exit code 1 and a message show that it dealt with the
        // signal and reported the failed write.
        const auto run = sibilix (folder, { { "render", "in.wav", "out.wav" }, {}, limit });
        EXPECT_EQ (run.exitCode, 1) << limit << "\n"
                                    << run.output;
        EXPECT_TRUE (run.err.contains ("cannot write " + folder.getChildFile ("out.wav").getFullPathName() + ": file too large")) << run.err;
        EXPECT_EQ (run.err.trim().indexOfChar ('\n'), -1) << run.err;
        EXPECT_FALSE (run.out.contains ("rendered")) << run.out;
        // The exact list shows that no partly written temporary file is left.
        EXPECT_EQ (namesIn (folder), juce::StringArray ({ "in.wav", "out.wav" })) << limit;
        EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "the previous output");
    }
}

TEST_F (RenderCommand, FailsWhenStandardOutputCannotBeWritten)
{
    input();
    // The demo also writes its progress to standard error, which must not flush standard output early.
    for (const auto& args : { juce::StringArray { "describe" }, juce::StringArray { "render", "in.wav", "out.wav" },
                              juce::StringArray { "render" }, juce::StringArray { "--help" } })
    {
        // Writing to /dev/full fails with "no space left". The device goes in place of the
        // captured stream, so run.out stays empty and the checks go by standard error.
        const auto run = sibilix (folder, { args, "/dev/full" });
        EXPECT_EQ (run.exitCode, 1) << args.joinIntoString (" ") << "\n"
                                    << run.output;
        // The error may follow other lines on standard error or be the whole of it; in both cases
        // it is the last line.
        EXPECT_TRUE (run.err.endsWith ("\nsibilix: error: cannot write to standard output: No space left on device\n")
                     || run.err == "sibilix: error: cannot write to standard output: No space left on device\n")
            << run.err;
    }
}

TEST_F (RenderCommand, WritesOnlyRegularFilesAndFollowsLinksToTheirTarget)
{
    input();
    const auto in = readFile (folder.getChildFile ("in.wav"));

    // A pipe first: should the check be broken, this stops the test before /dev/null is replaced.
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    auto run = sibilix ({ "render", "in.wav", "pipe.wav" }, folder);
    struct stat after
    {};
    // lstat looks at the name itself, so it would notice if the pipe had been replaced by a
    // regular file.
    ASSERT_EQ (::lstat (pipe.getFullPathName().toRawUTF8(), &after), 0);
    ASSERT_TRUE (S_ISFIFO (after.st_mode));
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.err.contains ("pipe.wav: is not a regular file")) << run.err;
    pipe.deleteFile();

    struct stat before
    {};
    ASSERT_EQ (::stat ("/dev/null", &before), 0);
    run = sibilix ({ "render", "in.wav", "/dev/null" }, folder);
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.err.contains ("cannot write /dev/null: is not a regular file")) << run.err;
    ASSERT_EQ (::stat ("/dev/null", &after), 0);
    EXPECT_TRUE (S_ISCHR (after.st_mode));
    // The device number is compared as well, since a different character device under the same
    // name would pass the type check alone.
    EXPECT_EQ (after.st_rdev, before.st_rdev);
    EXPECT_FALSE (namesIn (juce::File ("/dev")).joinIntoString ("/").contains (".null.")); // no temporary file left beside it

    // Left empty because an empty folder is one that a plain remove could delete; it has to be
    // there after the run.
    folder.getChildFile ("empty.wav").createDirectory();
    run = sibilix ({ "render", "in.wav", "empty.wav" }, folder);
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.err.contains ("empty.wav: is a folder")) << run.err;
    EXPECT_TRUE (folder.getChildFile ("empty.wav").isDirectory());

    // Links, to an existing file and to a new name in another folder, are written through.
    folder.getChildFile ("target.wav").replaceWithText ("old");
    folder.getChildFile ("sub").createDirectory();
    // A relative link is resolved from the folder that holds it, so these lead to target.wav and
    // sub/new.wav in the test's folder. The second target does not exist yet, but its folder does.
    ASSERT_EQ (::symlink ("target.wav", folder.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("sub/new.wav", folder.getChildFile ("dangling.wav").getFullPathName().toRawUTF8()), 0);
    for (const auto* link : { "link.wav", "dangling.wav" })
    {
        run = sibilix ({ "render", "in.wav", link }, folder);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // Had the output been renamed over the link itself, the link would now be a regular file
        // and its target would be unchanged.
        EXPECT_TRUE (folder.getChildFile (link).isSymbolicLink()) << link;
    }
    EXPECT_EQ (readFile (folder.getChildFile ("target.wav")).frames, in.frames);
    EXPECT_EQ (readFile (folder.getChildFile ("sub/new.wav")).frames, in.frames);
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "dangling.wav", "empty.wav", "in.wav", "link.wav", "sub", "target.wav" }));
    EXPECT_EQ (namesIn (folder.getChildFile ("sub")), juce::StringArray ({ "new.wav" }));

    // A replaced file keeps its mode; a new one gets the usual mode under the umask.
    const auto existing = folder.getChildFile ("existing.wav");
    existing.replaceWithText ("old");
    // 0640 is not what a new file gets under the common umask of 022, so a mode that was not
    // carried over shows.
    ASSERT_EQ (::chmod (existing.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_EQ (sibilix ({ "render", "in.wav", "existing.wav" }, folder).exitCode, 0);
    ASSERT_EQ (::stat (existing.getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ (after.st_mode & 07777, 0640u);
    // The mask can only be read by setting it, so it is put back at once. The tool inherited the
    // same mask: with 022, a new file gets 0666 & ~022 = 0644.
    const auto mask = ::umask (0);
    ::umask (mask);
    ASSERT_EQ (::stat (folder.getChildFile ("sub/new.wav").getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ (after.st_mode & 07777, 0666u & ~mask);
}

// Root may write a read-only file: it is replaced with its mode and owner kept. A user who may not
// write it, or read an input, is refused with the system's reason and nothing changes.
TEST_F (RenderCommand, KeepsAReadOnlyFilesModeAndOwnerOrRefusesAUserWhoMayNotWriteIt)
{
    input();
    // Root is not held back by file modes, so the refusals below are checked as nobody when the
    // test runs as root, and as the test's own user otherwise.
    const auto asRoot = ::geteuid() == 0;
    const auto readOnly = folder.getChildFile ("readonly.wav");
    readOnly.replaceWithText ("keep");
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);

    if (asRoot)
    {
        // Ids that belong to neither root nor nobody, so that a replacement owned by whoever ran
        // the tool would show.
        ASSERT_EQ (::chown (readOnly.getFullPathName().toRawUTF8(), 12345, 23456), 0);
        const auto run = sibilix ({ "render", "in.wav", "readonly.wav" }, folder);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        struct stat status
        {};
        ASSERT_EQ (::stat (readOnly.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ (status.st_mode & 07777, 0444u);
        EXPECT_EQ (status.st_uid, 12345u);
        EXPECT_EQ (status.st_gid, 23456u);
        EXPECT_EQ (readFile (readOnly).frames, 4800);

        readOnly.replaceWithText ("keep"); // as root, regardless of the mode
        // Back to root's ownership and an open folder: nobody may then create files here, and the
        // refusal below comes from the file's own mode.
        ASSERT_EQ (::chown (readOnly.getFullPathName().toRawUTF8(), 0, 0), 0);
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);
    }

    const auto unreadable = folder.getChildFile ("unreadable.wav");
    unreadable.replaceWithText ("secret");
    // Set after the content is written, since a user other than root could not open the file for
    // writing afterwards.
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    for (const auto& c : { Case { { "render", "in.wav", "readonly.wav" }, "readonly.wav: permission denied" },
                           Case { { "render", "unreadable.wav", "out.wav" }, "unreadable.wav: permission denied" } })
    {
        // The last value has the tool run as nobody, which takes root to do, so it is asked for
        // only then.
        const auto run = sibilix (folder, { c.args, {}, RLIM_INFINITY, asRoot });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.err.contains (c.message)) << run.err;
    }
    EXPECT_EQ (readOnly.loadFileAsString(), "keep");
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "in.wav", "readonly.wav", "unreadable.wav" }));
}

TEST_F (RenderCommand, RemovesItsTemporaryFileWhenASignalStopsIt)
{
    // Long enough, in blocks of one frame, to be running for a while when the signal comes.
    input (20 * 48000);

    // Every signal that can be caught and ends the process by default. Under AddressSanitizer,
    // the faults are its own to report.
    std::vector<int> signals { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                               SIGXCPU, SIGIO, SIGPWR, SIGSYS, SIGSTKFLT, SIGTRAP, SIGABRT, SIGILL, SIGRTMIN, SIGRTMAX };
#if ! defined(__SANITIZE_ADDRESS__)
    signals.insert (signals.end(), { SIGSEGV, SIGBUS, SIGFPE });
#endif
    for (const auto signalNumber : signals)
    {
        // Each signal gets a new process, since the one before it was ended.
        Sibilix child (folder, { { "render", "in.wav", "out.wav", "--block", "1" } });
        // Waits up to about 5 seconds for a second name beside in.wav. That is the temporary file,
        // and its presence shows that the render has begun and there is something to clean up.
        for (int i = 0; i < 5000 && namesIn (folder).size() < 2; ++i)
            juce::Thread::sleep (1);
        ASSERT_EQ (namesIn (folder).size(), 2) << "no temporary file appeared";
        ::kill (child.id(), signalNumber);

        const auto run = child.finish();
        // The process has to end by the signal itself and not by an exit code, so that a caller
        // such as a shell sees what stopped it.
        EXPECT_EQ (run.signal, signalNumber) << run.output;
        EXPECT_EQ (namesIn (folder), juce::StringArray ({ "in.wav" })) << signalNumber;
    }
}

// A signal the caller ignores (as nohup ignores a hang-up) stays ignored: the run goes on.
TEST_F (RenderCommand, KeepsIgnoringTheSignalsItsCallerIgnores)
{
    input (5 * 48000);
    Launch launch { { "render", "in.wav", "out.wav", "--block", "1" } };
    // Set on the object, as the constructor has no parameter for it. The tool then starts with
    // both signals ignored and must not install its own handler over them.
    launch.ignoredSignals = { SIGHUP, SIGUSR1 };
    Sibilix child (folder, launch);
    // The signals have to arrive during the render: sent earlier, they would not show what the
    // tool does once it has set up its signal handling.
    for (int i = 0; i < 5000 && namesIn (folder).size() < 2; ++i)
        juce::Thread::sleep (1);
    ASSERT_EQ (namesIn (folder).size(), 2) << "no temporary file appeared";
    ::kill (child.id(), SIGHUP);
    ::kill (child.id(), SIGUSR1);

    const auto run = child.finish();
    EXPECT_EQ (run.signal, 0);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // The full 240000 frames show that the run went on to its end after both signals.
    EXPECT_EQ (readFile (folder.getChildFile ("out.wav")).frames, 5 * 48000);
}

TEST_F (RenderCommand, AcceptsEveryBoundDescribePrints)
{
    input();
    const auto described = juce::JSON::parse (sibilix ({ "describe" }, folder).out);
    // Two command lines are built up, one with each parameter at its printed minimum and one at
    // its maximum. The text goes back exactly as printed, so a bound rounded to just outside its
    // range would be refused.
    juce::StringArray minima { "render", "in.wav", "min.wav" }, maxima { "render", "in.wav", "max.wav" };
    for (const auto& parameter : *described["parameters"].getArray())
    {
        minima.add ("--" + parameter["id"].toString() + "=" + parameter["min"].toString());
        maxima.add ("--" + parameter["id"].toString() + "=" + parameter["max"].toString());
    }
    // Makes sure that the loop found parameters at all and that a minimum of 0.1 is printed as
    // such, without the digits of its nearest binary value.
    ASSERT_TRUE (minima.contains ("--bandWidth=0.1")) << minima.joinIntoString (" ");

    for (const auto& args : { minima, maxima, juce::StringArray { "render", "in.wav", "on.wav", "--monitorBand=on" },
                              juce::StringArray { "render", "in.wav", "off.wav", "--monitorBand=off" } })
    {
        const auto run = sibilix (args, folder);
        EXPECT_EQ (run.exitCode, 0) << args.joinIntoString (" ") << "\n"
                                    << run.output;
    }
}

TEST_F (RenderCommand, GivesTheSameResultUnderACommaDecimalLocale)
{
    input();
    // Values with a decimal point: a number parser that follows a comma locale would stop at the
    // point and read 2.5 as 2.
    const juce::StringArray args { "render", "in.wav", "out.wav", "--ratio=2.5", "--bandWidth=0.1", "--threshold=-30.5" };
    ASSERT_EQ (sibilix (folder, { args, {}, RLIM_INFINITY, false, { "LC_ALL=C" } }).exitCode, 0);
    const auto plain = readFile (folder.getChildFile ("out.wav")).samples;

    // The German locale the build makes into its own tree: the machine need not have one.
    const juce::File locales { SIBILIX_BINARY_DIR "/locales" };
    // Checked first because a program that cannot load its locale stays in the "C" locale, and the
    // comparison below would then pass without testing anything.
    ASSERT_TRUE (locales.getChildFile ("de_DE.UTF-8/LC_NUMERIC").existsAsFile())
        << "the build made no de_DE.UTF-8 locale in " << locales.getFullPathName() << " (is the locales package installed?)";

    // LOCPATH tells glibc where to look for the locale that LC_ALL names.
    const auto run = sibilix (folder, { args, {}, RLIM_INFINITY, false, { "LOCPATH=" + locales.getFullPathName().toStdString(), "LC_ALL=de_DE.UTF-8" } });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (readFile (folder.getChildFile ("out.wav")).samples, plain);
}

TEST_F (RenderCommand, WritesTheFormatItsExtensionNamesAndAmbisonicWavWithoutSpeakers)
{
    input();
    writeFile (folder.getChildFile ("nine.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 9, noise (9, 4800));

    // The last value joins container and sample type, as libsndfile reports them. FLAC stores
    // integers only, so it gets 24-bit PCM where the others get float.
    const std::vector<std::tuple<const char*, const char*, int>> cases {
        { "in.wav", "out.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT },
        { "nine.wav", "nine-out.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT },
        { "in.wav", "out.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT },
        { "in.wav", "out.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT },
        { "in.wav", "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT },
        { "in.wav", "out.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT },
        { "in.wav", "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
    };
    for (const auto& [from, to, expected] : cases)
    {
        const auto run = sibilix ({ "render", from, to }, folder);
        EXPECT_EQ (run.exitCode, 0) << to << "\n"
                                    << run.output;
        const auto out = readFile (folder.getChildFile (to));
        EXPECT_EQ (out.format, expected) << to;
        EXPECT_EQ (out.channels, juce::String (from) == "nine.wav" ? 9 : 4) << to;
        EXPECT_EQ (out.frames, 4800) << to;
        EXPECT_EQ (out.rate, 48000) << to;
        EXPECT_TRUE (out.finite()) << to;
    }
    // A mask of 0 assigns no channel to a speaker. The helper returns -1 for a plain format chunk,
    // so this also proves the extensible one.
    for (const auto* wav : { "out.wav", "nine-out.wav" })
        EXPECT_EQ (channelMask (folder.getChildFile (wav)), 0) << wav;

    // 9 channels are a valid input and .flac a valid extension; only the two together fail, so the
    // exit code is 1 and not the usage error's 2.
    const auto run = sibilix ({ "render", "nine.wav", "nine.flac" }, folder);
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.err.contains ("FLAC holds at most 8 channels, not 9")) << run.err;
    EXPECT_FALSE (folder.getChildFile ("nine.flac").exists());
}

TEST_F (RenderCommand, DocumentsItsExitCodesInItsHelp)
{
    const auto run = sibilix ({ "--help" }, folder);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // Looked for in standard output: help that was asked for is a result, not an error.
    EXPECT_TRUE (run.out.contains ("exit codes:\n  0  done\n  1  failed while running")) << run.out;
    EXPECT_TRUE (run.out.contains ("\n  2  usage error")) << run.out;
}

TEST_F (RenderCommand, RendersTheBuiltInDemoAndReducesItsSibilance)
{
    // Without file names the tool renders its own demo and puts both the input and the output into
    // the working folder.
    const auto run = sibilix ({ "render" }, folder);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (folder.getChildFile ("sibilix-demo-in.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("sibilix-demo-out.wav").existsAsFile());
    EXPECT_TRUE (run.output.contains ("detected order: 3")) << run.output;

    // Cuts out the number between "dB out, " and " dB less". If the first text is missing, the
    // result is empty and counts as 0, so the check below fails.
    const auto less = run.output.fromFirstOccurrenceOf ("dB out, ", false, false).upToFirstOccurrenceOf (" dB less", false, false);
    EXPECT_GT (less.getFloatValue(), 3.0f) << run.output;
}

namespace
{
std::string contentsOf (const std::string& path)
{
    const auto fd = ::open (path.c_str(), O_RDONLY);
    // This text matches no guard's content, so a guard that was deleted also counts as changed.
    if (fd < 0)
        return "(missing)";
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
        bytes.append (buffer, (size_t) n);
    ::close (fd);
    return bytes;
}

// Files placed where a wrong name resolution would write, with what they hold.
struct Guards
{
    std::vector<std::pair<std::string, std::string>> files;

    void place (const std::string& path)
    {
        const auto text = "guard " + path;
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0) << path;
        ASSERT_EQ (::write (fd, text.data(), text.size()), (ssize_t) text.size());
        ::close (fd);
        files.emplace_back (path, text);
    }

    void expectUntouched (const std::string& when) const
    {
        // Compared inside EXPECT_TRUE so that a failure prints the path and not the bytes of an
        // audio file.
        for (const auto& [path, text] : files)
            EXPECT_TRUE (contentsOf (path) == text) << path << " was changed by " << when;
    }
};

// Joins the bytes as they are: "..", "~" and bytes that are not UTF-8 stay for the kernel to
// resolve.
std::string withPath (const juce::File& folder, const std::string& name) { return folder.getFullPathName().toStdString() + "/" + name; }
} // namespace

// A FLAC as a streaming encoder writes it: its header gives 0 total samples, "length unknown".
void writeStreamingFlac (const juce::File& flac, int frames)
{
    writeFile (flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 4, noise (4, frames));
    juce::MemoryBlock data;
    ASSERT_TRUE (flac.loadFileAsData (data));
    auto* bytes = static_cast<unsigned char*> (data.getData());
    ASSERT_EQ (std::memcmp (bytes, "fLaC", 4), 0);
    // The 36-bit total in STREAMINFO, after the rate, channels and sample width.
    bytes[21] &= 0xf0;
    // STREAMINFO's data starts at byte 8, after the marker and the block header. 10 bytes of block
    // and frame sizes bring us to 18, and 28 bits of rate, channels and width to the middle of
    // byte 21. The total is thus the low half of byte 21 and bytes 22 to 25.
    std::fill (bytes + 22, bytes + 26, 0);
    ASSERT_TRUE (flac.replaceWithData (data.getData(), data.getSize()));
}

// Every name is the bytes given, resolved by the kernel: the file it names is written (or the run
// refused), and nothing where a decoded, folded or expanded name would point.
TEST_F (RenderCommand, WritesOnlyTheFileTheKernelResolves)
{
    input();
    const auto at = [&] (const std::string& name) { return withPath (folder, name); };
    ASSERT_EQ (::mkdir (at ("deep").c_str(), 0755), 0);
    ASSERT_EQ (::mkdir (at ("deep/a").c_str(), 0755), 0);
    // Through this link the kernel takes lnk/.. to deep, the parent of the link's target.
    // Shortening the text instead would give the test's folder, where a guard named victim.wav
    // lies.
    ASSERT_EQ (::symlink ("deep/a", at ("lnk").c_str()), 0);
    ASSERT_EQ (::symlink ("take_91\xb0.wav", at ("link.wav").c_str()), 0);
    // A folder really named "~". A tool that expanded the name would write to home/x.wav instead,
    // as HOME is set to that folder below.
    ASSERT_EQ (::mkdir (at ("~").c_str(), 0755), 0);
    ASSERT_EQ (::mkdir (at ("home").c_str(), 0755), 0);
    writeFile (folder.getChildFile ("deep/src.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, noise (4, 2400));

    // Where the framework's file class took each name to.
    Guards guards;
    for (const auto* name : { "take_900.wav", "take_910.wav", "victim.wav", "home/x.wav", "out.wav" })
        guards.place (at (name));
    // Differs from deep/src.wav in channels and length, so reading the wrong one shows in the
    // output: 9 channels and 1200 frames instead of 4 and 2400.
    writeFile (folder.getChildFile ("src.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 9, noise (9, 1200));
    const auto gone = at ("gone");
    // The process id keeps the name from clashing with that of another test process running at the
    // same time.
    const auto atRoot = "/sibilix-guard-" + std::to_string (::getpid()) + ".wav";
    // Removed however the test ends: it lies outside the test's folder.
    const std::unique_ptr<const std::string, void (*) (const std::string*)> removeAtRoot (&atRoot, [] (const std::string* path) {
        ::unlink (path->c_str());
    });
    if (::geteuid() == 0) // only root may write there, as the old resolution did
        guards.place (atRoot);

    // An absolute path, since the run whose working folder is gone can reach its input in no other
    // way.
    const auto inPath = at ("in.wav");
    struct Case
    {
        std::vector<std::string> args;
        std::string written; // empty: the run must be refused
        int frames = 4800;
        bool inGoneFolder = false;
    };
    // Each case names the arguments, the file that has to appear and its length. The two spellings
    // of "résumé", in Latin-1 and in UTF-8, are different bytes and so different files. The name
    // without its leading slash has no folder to lie in once the working folder is gone; taken
    // from the root it would hit the guard there.
    const std::vector<Case> cases {
        { { "render", "in.wav", "take_90\xb0.wav" }, "take_90\xb0.wav" },
        { { "render", "in.wav", "link.wav" }, "take_91\xb0.wav" },
        { { "render", "in.wav", "lnk/../victim.wav" }, "deep/victim.wav" },
        { { "render", "lnk/../src.wav", "from-deep.wav" }, "from-deep.wav", 2400 },
        { { "render", "in.wav", "~/x.wav" }, "~/x.wav" },
        { { "render", inPath, atRoot.substr (1) }, {}, 0, true },
        { { "render", "in.wav", "out.wav/" }, {} },
        { { "render", "in.wav", "r\xe9sum\xe9.wav" }, "r\xe9sum\xe9.wav" },
        { { "render", "in.wav", "r\xc3\xa9sum\xc3\xa9.wav" }, "r\xc3\xa9sum\xc3\xa9.wav" },
    };

    for (const auto& c : cases)
    {
        // For messages only; the tool gets the bytes themselves.
        const auto shown = juce::String::fromUTF8 (c.args.back().c_str());
        auto launch = withBytes (c.args);
        launch.environment = { "HOME=" + at ("home") };
        if (c.inGoneFolder)
        {
            ASSERT_EQ (::mkdir (gone.c_str(), 0755), 0);
        }
        // The child enters the folder first and then removes it, so the tool starts in a folder
        // that no longer has a path.
        launch.removeFolder = c.inGoneFolder;
        const auto run = sibilix (c.inGoneFolder ? juce::File (gone) : folder, launch);

        if (c.written.empty())
        {
            // Either code counts as a refusal, as the cases differ in whether the argument or the
            // file system is at fault. A crash, with -1, does not.
            EXPECT_TRUE (run.exitCode == 1 || run.exitCode == 2) << shown << "\n"
                                                                 << run.output;
        }
        else
        {
            EXPECT_EQ (run.exitCode, 0) << shown << "\n"
                                        << run.output;
            const auto out = readPath (at (c.written));
            EXPECT_EQ (out.frames, c.frames) << shown;
            EXPECT_EQ (out.channels, 4) << shown;
        }
        // Checked after each run, so that a failure names the argument that caused it.
        guards.expectUntouched (shown.toStdString());
    }
    EXPECT_TRUE (folder.getChildFile ("link.wav").isSymbolicLink());
}

// A closed standard stream takes /dev/null; the progress lines of a long input go nowhere and
// the run ends as it does with the streams open.
TEST_F (RenderCommand, EndsAsUsualWithAStandardStreamClosed)
{
    input (6 * 48000);
    // open() returns the lowest free descriptor. With stream 1 or 2 closed, the output file could
    // take that number and receive the progress text among its audio, which the frame count below
    // would reveal.
    for (int stream = 0; stream <= 2; ++stream)
    {
        Launch launch { { "render", "in.wav", "out.wav" } };
        launch.closedStream = stream;
        // A run that hangs is killed after 60 seconds and fails by its exit code, instead of
        // blocking the whole test program.
        const auto run = Sibilix (folder, launch).finish (60);
        EXPECT_EQ (run.exitCode, 0) << "stream " << stream << " closed\n"
                                    << run.output;
        EXPECT_EQ (readFile (folder.getChildFile ("out.wav")).frames, 6 * 48000) << stream;
        folder.getChildFile ("out.wav").deleteFile();
    }
}

// A FLAC whose header gives no length (0 total samples, as streaming encoders write) is no
// shorter than its header: every frame is rendered, with no warning.
TEST_F (RenderCommand, RendersAStreamingFlacOfUnknownLengthWhole)
{
    const auto flac = folder.getChildFile ("stream.flac");
    writeStreamingFlac (flac, 48000);
    // Checks the prepared file first: if libsndfile saw an ordinary length here, the runs below
    // would prove nothing about unknown ones.
    SF_INFO info {};
    auto* header = sf_open (flac.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (header, nullptr);
    sf_close (header);
    ASSERT_EQ (info.frames, SF_COUNT_MAX); // what libsndfile makes of a length not given

    // One format that can hold float and one that cannot, as the length is unknown to both when
    // writing starts.
    for (const auto* out : { "out.wav", "out.flac" })
    {
        const auto run = sibilix ({ "render", "stream.flac", out }, folder);
        EXPECT_EQ (run.exitCode, 0) << out << "\n"
                                    << run.output;
        EXPECT_FALSE (run.output.contains ("shorter")) << run.output;
        EXPECT_FALSE (run.err.contains ("warning")) << run.err;
        const auto written = readFile (folder.getChildFile (out));
        EXPECT_EQ (written.frames, 48000) << out;
        EXPECT_EQ (written.channels, 4) << out;
    }
    // Short enough for a plain WAV: the header is one.
    EXPECT_EQ (readFile (folder.getChildFile ("out.wav")).format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    EXPECT_EQ (channelMask (folder.getChildFile ("out.wav")), 0);
}

// A folder path longer than the library's 1,024-byte names, and a file name near the folder's
// 255-byte limit, for which the temporary name must be shortened.
TEST_F (RenderCommand, WritesUnderLongFolderPathsAndLongFileNames)
{
    input();
    std::string deep = folder.getFullPathName().toStdString();
    // Six names of 200 bytes, each with a slash, add 6 * 201 = 1206 bytes to the folder's path.
    // Each part stays below the limit for a single name.
    for (int i = 0; i < 6; ++i)
    {
        deep += "/" + std::string (200, (char) ('a' + i));
        ASSERT_EQ (::mkdir (deep.c_str(), 0755), 0);
    }
    ASSERT_GT (deep.size(), 1200u);

    // 251 + 4 = 255 bytes, so there is no room for a prefix or suffix that would make a temporary
    // name out of it.
    const auto longName = std::string (251, 'n') + ".wav";
    // A long path, a long name, and both together.
    const std::vector<std::string> targets { deep + "/out.wav", longName, deep + "/" + longName };
    for (const auto& target : targets)
    {
        const auto run = sibilix (folder, withBytes ({ "render", "in.wav", target }));
        EXPECT_EQ (run.exitCode, 0) << target.size() << " bytes\n"
                                    << run.output;
        // Targets without a leading slash were resolved by the tool from its working folder, so
        // the test has to add it for reading.
        const auto path = target.front() == '/' ? target : withPath (folder, target);
        EXPECT_EQ (readPath (path).frames, 4800) << target.size() << " bytes";
    }
    // Already in the sorted order of namesIn: the first long folder, the input, and the output
    // with the long name.
    juce::StringArray expected;
    for (const auto& name : { std::string (200, 'a'), std::string ("in.wav"), longName })
        expected.add (name);
    EXPECT_EQ (namesIn (folder), expected) << "a temporary file is left";
}

// The read-back gives its real reason; an empty input makes an empty FLAC as for other formats;
// a header without a sample rate gets the tool's own message.
TEST_F (RenderCommand, SaysWhyTheReadBackFailsAndWritesAnEmptyFlac)
{
    input();
    writeBytes (folder.getChildFile ("empty.wav"), riff (format (1, 16, 16) + chunk ("data", "")));
    auto noRate = riff (format (1, 16, 16) + chunk ("data", samples (100, pcm16)));
    // Bytes 24 to 27: 12 of file header, 8 of chunk header, then 2 each for the tag and the
    // channel count.
    std::fill (noRate.begin() + 24, noRate.begin() + 28, '\0'); // the format chunk's sample rate
    writeBytes (folder.getChildFile ("norate.wav"), noRate);

    ASSERT_EQ (sibilix ({ "render", "in.wav", "full.flac" }, folder).exitCode, 0);
    // The limit below is 10 bytes short of this, so the failure comes close to the end of the
    // file.
    const auto flacSize = (rlim_t) folder.getChildFile ("full.flac").getSize();
    folder.getChildFile ("full.flac").deleteFile();

    struct Case
    {
        const char *in, *out;
        rlim_t limit;
        int exitCode;
        const char* said;
    };
    // The second case renders a file onto itself, so the input has to be read before it is
    // replaced.
    for (const auto& c : { Case { "empty.wav", "empty.flac", RLIM_INFINITY, 0, "rendered" },
                           Case { "empty.wav", "empty.wav", RLIM_INFINITY, 0, "rendered" },
                           Case { "norate.wav", "out.wav", RLIM_INFINITY, 1, "norate.wav: its header gives no sample rate" },
                           Case { "in.wav", "out.flac", flacSize - 10, 1, "out.flac: file too large" } })
    {
        const auto run = sibilix (folder, { { "render", c.in, c.out }, {}, c.limit });
        EXPECT_EQ (run.exitCode, c.exitCode) << c.in << " " << c.out << "\n"
                                             << run.output;
        EXPECT_TRUE (run.output.contains (c.said)) << run.output;
        // Holds for each case: a missing file reads as the default Audio with 0 frames, and the
        // empty renders have none. The existence check tells the two apart.
        const auto written = readFile (folder.getChildFile (c.out));
        EXPECT_EQ (folder.getChildFile (c.out).existsAsFile(), c.exitCode == 0) << c.out;
        EXPECT_EQ (written.frames, 0) << c.out;
    }
    // A file with 0 frames could also be one that is not a FLAC, so its marker is checked.
    EXPECT_EQ (folder.getChildFile ("empty.flac").loadFileAsString().substring (0, 4), "fLaC");
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "empty.flac", "empty.wav", "in.wav", "norate.wav" }));
}

// Short of memory anywhere in the set-up or the run, the tool says so with exit 1 and leaves no
// temporary file. (Under AddressSanitizer no address-space limit lets a program start.)
TEST_F (RenderCommand, FailsCleanlyWhenMemoryRunsOut)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit and AddressSanitizer's shadow memory do not mix";
#else
    // 70000 frames are more than one block of 65536, so a second, shorter block of 4464 follows.
    // 16 channels make the buffers large enough to run into the limits.
    writeFile (folder.getChildFile ("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16, noise (16, 70000));
    auto failures = 0;
    // Steps through 27 limits so that the allocation that fails moves from the set-up into the
    // run.
    for (rlim_t megabytes = 30; megabytes <= 160; megabytes += 5)
    {
        Launch launch { { "render", "in.wav", "out.wav", "--block=65536" } };
        launch.addressSpace = megabytes << 20;
        const auto run = sibilix (folder, launch);
        // Either the limit sufficed or the failure was reported; a crash or an abort gives -1 and
        // fails here.
        EXPECT_TRUE (run.exitCode == 0 || run.exitCode == 1) << megabytes << " MB: exit " << run.exitCode << ", signal " << run.signal << "\n"
                                                             << run.output;
        if (run.exitCode == 1)
        {
            ++failures;
            EXPECT_TRUE (run.err.contains ("out of memory") || run.err.contains ("memory allocation failed")) << megabytes << " MB\n"
                                                                                                              << run.err;
        }
        EXPECT_FALSE (namesIn (folder).joinIntoString (" ").contains (".sibilix-")) << megabytes << " MB";
        folder.getChildFile ("out.wav").deleteFile();
    }
    // Without one failing run the loop would pass without having tested a shortage.
    EXPECT_GT (failures, 0) << "no limit was low enough to fail";
#endif
}

// One sample beyond what the chain can square is taken as 0 alone, like a NaN: the output is that
// of the same input with a 0 there, at any block size, and the sample is reported.
TEST_F (RenderCommand, TakesASampleTooLargeToProcessAsSilenceAlone)
{
    constexpr int frames = 48000, channels = 16;
    auto clean = noise (channels, frames);
    auto huge = clean;
    // 1e37 is a finite float, but its square, 1e74, is far beyond the largest one, about 3.4e38,
    // and would become infinity.
    huge[(size_t) (30000 * channels + 5)] = 1e37f;
    clean[(size_t) (30000 * channels + 5)] = 0.0f;
    writeFile (folder.getChildFile ("clean.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, clean);
    writeFile (folder.getChildFile ("huge.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, huge);

    // The frame falls in the middle of many small blocks or in the one large block. If the tool
    // silenced more than the sample, such as its block, the comparison would fail for at least one
    // of them.
    for (const auto* block : { "512", "65536" })
    {
        const auto run = sibilix ({ "render", "huge.wav", "huge-out.wav", "--block", block }, folder);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.err.contains ("warning: replaced 1 input samples that are not finite or too large to process")) << run.err;
        EXPECT_TRUE (run.out.contains ("the first at frame 30000 of channel 5")) << run.out;
        ASSERT_EQ (sibilix ({ "render", "clean.wav", "clean-out.wav", "--block", block }, folder).exitCode, 0);
        EXPECT_EQ (readFile (folder.getChildFile ("huge-out.wav")).samples, readFile (folder.getChildFile ("clean-out.wav")).samples) << block;
    }
}

// A rename over a file the folder will not let the user replace is refused before any work, with
// the reason: a sticky folder and a file of another user, or a folder they may not create in.
TEST_F (RenderCommand, RefusesUpFrontATargetItsFolderWillNotLetItReplace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the tool as another user";
    input (20 * 48000); // long enough that a refusal after the render would show in the time taken
    // Two folders for two reasons to refuse: in one the user may create files but not replace
    // those of others, in the other not create any.
    const auto sticky = folder.getChildFile ("sticky"), closed = folder.getChildFile ("closed");
    ASSERT_TRUE (sticky.createDirectory() && closed.createDirectory());
    ASSERT_EQ (::chmod (sticky.getFullPathName().toRawUTF8(), 01777), 0);
    ASSERT_EQ (::chmod (closed.getFullPathName().toRawUTF8(), 0755), 0);
    // Lets the other user pass through the test's folder to the two inside it and read the input.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);

    Guards guards;
    for (const auto& file : { sticky.getChildFile ("shared.wav"), closed.getChildFile ("open.wav") })
    {
        guards.place (file.getFullPathName().toStdString());
        // The file itself may be written by anyone, so a check of its mode alone would let the run
        // begin; only the folder stands in the way.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0666), 0);
    }

    for (const auto& [out, said] : { std::pair { "sticky/shared.wav", "its folder is sticky and the file belongs to another user" },
                                     std::pair { "closed/open.wav", "cannot create a file in its folder" } })
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Small blocks add to the work, so a refusal that came only after the render would be more
        // likely to exceed the time allowed below.
        const auto run = sibilix (folder, { { "render", "in.wav", out, "--block", "64" }, {}, RLIM_INFINITY, true });
        EXPECT_EQ (run.exitCode, 1) << out << "\n"
                                    << run.output;
        EXPECT_TRUE (run.err.contains (juce::String (out) + ": " + said)) << run.err;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0) << "refused only after the render";
    }
    guards.expectUntouched ("the refusals");
    EXPECT_EQ (namesIn (sticky), juce::StringArray ({ "shared.wav" }));

    // Their owner may replace it.
    ASSERT_EQ (::chown (sticky.getChildFile ("shared.wav").getFullPathName().toRawUTF8(), nobody, nobody), 0);
    // The counterpart to the refusals: the folder is still sticky, but the file now belongs to the
    // user who runs the tool.
    const auto run = sibilix (folder, { { "render", "in.wav", "sticky/shared.wav" }, {}, RLIM_INFINITY, true });
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

// "--" ends the options, so that a name may start with "--"; "--help" prints the usage.
TEST_F (RenderCommand, TakesDoubleDashAsTheEndOfTheOptionsAndAnswersHelp)
{
    input();
    // An option before the "--" still counts, and the name after it is taken as OUT although it
    // looks like an option.
    auto run = sibilix ({ "render", "--ratio=2", "--", "in.wav", "--out.wav" }, folder);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (readFile (folder.getChildFile ("--out.wav")).frames, 4800);

    // Help wins over the missing file names, which alone would not be an error either but would
    // start the demo.
    run = sibilix ({ "render", "--help" }, folder);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.out.startsWith ("usage: sibilix render IN OUT")) << run.out;
    EXPECT_TRUE (run.err.isEmpty()) << run.err;
}

// Users compare renders by checksum: the bytes follow from the input and the options alone.
TEST_F (RenderCommand, WritesTheSameBytesForTheSameInput)
{
    input();
    writeStreamingFlac (folder.getChildFile ("stream.flac"), 4800);
    // The last: a WAV of a length not known beforehand, written as RF64 that becomes a WAV again.
    const juce::StringArray outputs { "out.wav", "out.w64", "out.caf", "out.aiff", "out.flac", "stream.wav" };
    // Filled in the order of outputs during the first round, so a name's index there finds its
    // bytes here.
    std::vector<std::string> first;
    for (int round = 0; round < 2; ++round)
    {
        // Time stamps in whole seconds would be equal in two quick renders, and one written into a
        // header would go unnoticed.
        if (round == 1)
            juce::Thread::sleep (1100); // a time stamp in seconds moves on
        for (const auto& name : outputs)
        {
            const auto* in = name == "stream.wav" ? "stream.flac" : "in.wav";
            ASSERT_EQ (sibilix ({ "render", in, name }, folder).exitCode, 0) << name;
            // Compares the raw file and not the decoded samples, so a difference in a header or a
            // padding byte counts too.
            const auto bytes = contentsOf (withPath (folder, name.toStdString()));
            if (round == 0)
                first.push_back (bytes);
            else
                EXPECT_TRUE (bytes == first[(size_t) outputs.indexOf (name)]) << name << " differs between two renders";
        }
    }
}
