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
    int exitCode = -1;
    int signal = 0;
    juce::String out, err, output; // output: both, as one text
};

// How the tool is started: the arguments, where its standard output goes (captured when empty),
// a file size limit, and whether it runs as the unprivileged user "nobody".
struct Launch
{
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
};

constexpr uid_t nobody = 65534;

class Sibilix
{
public:
    Sibilix (const juce::File& folder, const Launch& launch)
    {
        logs.getFile().createDirectory();
        std::vector<std::string> argv { SIBILIX_BINARY_DIR "/bin/sibilix" };
        for (const auto& a : launch.args)
            argv.push_back (a.toStdString());
        std::vector<char*> pointers;
        for (auto& a : argv)
            pointers.push_back (a.data());
        pointers.push_back (nullptr);

        auto environment = launch.environment;
        for (auto** variable = environ; *variable != nullptr; ++variable)
            environment.emplace_back (*variable);
        std::vector<char*> variables;
        for (auto& v : environment)
            variables.push_back (v.data());
        variables.push_back (nullptr);

        const auto outPath = launch.standardOutput.empty() ? logs.getFile().getChildFile ("out").getFullPathName().toStdString()
                                                           : launch.standardOutput;
        const auto errPath = logs.getFile().getChildFile ("err").getFullPathName().toStdString();
        const auto directory = folder.getFullPathName().toStdString();

        // Only async-signal-safe calls between fork and exec: the test runs threads.
        pid = ::fork();
        if (pid == 0)
        {
            const auto out = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const auto err = ::open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2 (out, STDOUT_FILENO);
            ::dup2 (err, STDERR_FILENO);
            const rlimit limit { launch.fileSizeLimit, launch.fileSizeLimit };
            const auto ok = ::chdir (directory.c_str()) == 0 && ::setrlimit (RLIMIT_FSIZE, &limit) == 0
                            && (! launch.asNobody || (::setgroups (0, nullptr) == 0 && ::setgid (nobody) == 0 && ::setuid (nobody) == 0));
            if (ok)
                ::execve (pointers[0], pointers.data(), variables.data());
            ::_exit (127);
        }
    }

    pid_t id() const { return pid; }

    Run finish()
    {
        int status = 0;
        ::waitpid (pid, &status, 0);
        Run run;
        if (WIFEXITED (status))
            run.exitCode = WEXITSTATUS (status);
        if (WIFSIGNALED (status))
            run.signal = WTERMSIG (status);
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

Run sibilix (const juce::File& folder, const Launch& launch) { return Sibilix (folder, launch).finish(); }
Run sibilix (const juce::StringArray& args, const juce::File& folder) { return sibilix (folder, Launch { args }); }

void writeWav (const juce::File& file, int channels, int numSamples, double rate = 48000.0)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    juce::Random random (5);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f / (float) (ch + 1));

    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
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
    for (auto& s : samples)
        s = (random.nextFloat() - 0.5f) * 0.5f;
    return samples;
}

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
    bool opened = false;
    int format = 0, channels = 0, rate = 0;
    sf_count_t frames = 0;
    std::vector<float> samples;

    bool finite() const
    {
        return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
    }
    double rms() const
    {
        double sum = 0.0;
        for (auto s : samples)
            sum += (double) s * s;
        return std::sqrt (sum / (double) std::max<size_t> (1, samples.size()));
    }
};

Audio readFile (const juce::File& file)
{
    Audio audio;
    SF_INFO info {};
    auto* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (f == nullptr)
        return audio;
    audio = { true, info.format, info.channels, info.samplerate, info.frames, std::vector<float> ((size_t) (info.frames * info.channels)) };
    audio.samples.resize ((size_t) (sf_readf_float (f, audio.samples.data(), info.frames) * info.channels));
    sf_close (f);
    return audio;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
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

std::string be (juce::uint64 value, int bytes)
{
    auto s = le (value, bytes);
    return { s.rbegin(), s.rend() };
}

std::string chunk (const std::string& id, const std::string& data, juce::int64 claimed = -1)
{
    return id + le ((juce::uint64) (claimed < 0 ? (juce::int64) data.size() : claimed), 4) + data + (data.size() % 2 ? std::string (1, '\0') : "");
}

const std::string pcmGuid ("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
const std::string bFormatPcmGuid ("\x01\x00\x00\x00\x21\x07\xd3\x11\x86\x44\xc8\xc1\xca\x00\x00\x00", 16);
const std::string bFormatFloatGuid ("\x03\x00\x00\x00\x21\x07\xd3\x11\x86\x44\xc8\xc1\xca\x00\x00\x00", 16);

// A format chunk for 4 channels at 48 kHz; an extensible one when a sub-format is given.
std::string format (int tag, int bits, int container, const std::string& subFormat = {})
{
    const auto blockAlign = 4 * container / 8;
    auto data = le ((juce::uint64) tag, 2) + le (4, 2) + le (48000, 4) + le ((juce::uint64) (48000 * blockAlign), 4)
                + le ((juce::uint64) blockAlign, 2) + le ((juce::uint64) container, 2);
    if (! subFormat.empty())
        data += le (22, 2) + le ((juce::uint64) bits, 2) + le (0, 4) + subFormat;
    return chunk ("fmt ", data);
}

std::string riff (const std::string& chunks) { return "RIFF" + le (4 + chunks.size(), 4) + "WAVE" + chunks; }

// frames of 4 channels with the given sample bytes.
std::string samples (int frames, const std::string& sample)
{
    std::string s;
    for (int i = 0; i < 4 * frames; ++i)
        s += sample;
    return s;
}

const std::string pcm16 = le (0x1001, 2);

std::string aiff (juce::uint64 claimedFrames, int frames)
{
    const auto rate48k = std::string ("\x40\x0e\xbb\x80\x00\x00\x00\x00\x00\x00", 10);
    const auto comm = "COMM" + be (18, 4) + be (4, 2) + be (claimedFrames, 4) + be (16, 2) + rate48k;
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
    for (size_t at = 12; at + 8 <= data.getSize();)
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (b + at + 4);
        if (std::memcmp (b + at, "fmt ", 4) == 0)
            return juce::ByteOrder::littleEndianShort (b + at + 8) == 0xfffe ? (juce::int64) juce::ByteOrder::littleEndianInt (b + at + 28) : -1;
        at += 8 + size + (size & 1);
    }
    return -1;
}
} // namespace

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
        writeFile (file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, noise (4, frames));
        return file;
    }
};

TEST_F (RenderCommand, RendersAFileWithTheSameChannelsAndRateAsFloat)
{
    writeWav (folder.getChildFile ("in.wav"), 9, 20000, 44100.0);
    const auto run = sibilix ({ "render", "in.wav", "out.wav", "--bandCentre=6500", "--monitorBand=1", "--block", "256" }, folder);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("detected order: 2")) << run.output;
    EXPECT_TRUE (run.output.contains ("gain reduction: peak")) << run.output;

    juce::WavAudioFormat wav;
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
    writeBytes (folder.getChildFile ("hugeUnknownChunk.wav"), riff (format (1, 16, 16) + chunk ("junk", std::string (100, '\0'), 1 << 30) + chunk ("data", data)));
    writeBytes (folder.getChildFile ("twoDataChunks.wav"), riff (format (1, 16, 16) + chunk ("data", samples (2400, pcm16)) + chunk ("data", samples (2400, pcm16))));
    writeBytes (folder.getChildFile ("float16.wav"), riff (format (3, 16, 16) + chunk ("data", data)));
    writeBytes (folder.getChildFile ("float24.wav"), riff (format (0xfffe, 24, 24, bFormatFloatGuid) + chunk ("data", samples (4800, le (0, 3)))));

    constexpr int usage = 2, failure = 1;
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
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
        { { "rendr" }, usage, "unknown command \"rendr\"" },
        { { "describe", "now" }, usage, "describe takes no arguments" },
    };

    for (const auto& c : cases)
    {
        const auto run = sibilix (c.args, folder);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n"
                                             << run.output;
        EXPECT_TRUE (run.err.contains (c.message)) << run.err;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << run.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists()) << c.args.joinIntoString (" ");
        EXPECT_FALSE (folder.getChildFile ("out.mp3").exists()) << c.args.joinIntoString (" ");
    }
}

TEST_F (RenderCommand, DecodesEverySampleFormatLibsndfileReads)
{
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
        folder.getChildFile ("out.wav").deleteFile();
    }
}

TEST_F (RenderCommand, RendersOnlyTheFramesAShortFileHoldsAndSaysSo)
{
    const auto present = samples (1000, pcm16);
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
    const std::vector<std::pair<int, float>> bad { { 40000 * 4 + 0, INFINITY }, { 30000 * 4 + 2, NAN }, { 30001 * 4 + 3, -INFINITY } };
    auto dirty = clean;
    for (const auto& [at, value] : bad)
    {
        dirty[(size_t) at] = value;
        clean[(size_t) at] = 0.0f;
    }
    writeFile (folder.getChildFile ("clean.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, clean);
    writeFile (folder.getChildFile ("dirty.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, dirty);

    // One block holds the whole file: a NaN once silenced all of it.
    const auto run = sibilix ({ "render", "dirty.wav", "dirty-out.wav", "--block", "65536" }, folder);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const juce::String said ("replaced 3 non-finite input samples (NaN or infinity) by 0, the first at frame 30000 of channel 2");
    EXPECT_TRUE (run.err.contains ("warning: " + said)) << run.err;
    EXPECT_TRUE (run.out.contains (said)) << run.out;
    ASSERT_EQ (sibilix ({ "render", "clean.wav", "clean-out.wav", "--block", "65536" }, folder).exitCode, 0);

    const auto out = readFile (folder.getChildFile ("dirty-out.wav"));
    EXPECT_TRUE (out.finite());
    EXPECT_EQ (out.frames, frames);
    EXPECT_EQ (out.samples, readFile (folder.getChildFile ("clean-out.wav")).samples);
}

TEST_F (RenderCommand, FailsWhenTheDiskFillsAndLeavesTheTargetAsItWas)
{
    input (48000);
    ASSERT_EQ (sibilix ({ "render", "in.wav", "full.wav" }, folder).exitCode, 0);
    const auto fullSize = (rlim_t) folder.getChildFile ("full.wav").getSize();
    folder.getChildFile ("full.wav").deleteFile();
    folder.getChildFile ("out.wav").replaceWithText ("the previous output");

    // Early, and so near the end that only the last write or the header at the close fails.
    for (const auto limit : { (rlim_t) 100000, fullSize - 16 })
    {
        const auto run = sibilix (folder, { { "render", "in.wav", "out.wav" }, {}, limit });
        EXPECT_EQ (run.exitCode, 1) << limit << "\n"
                                    << run.output;
        EXPECT_TRUE (run.err.contains ("cannot write " + folder.getChildFile ("out.wav").getFullPathName() + ": file too large")) << run.err;
        EXPECT_EQ (run.err.trim().indexOfChar ('\n'), -1) << run.err;
        EXPECT_FALSE (run.out.contains ("rendered")) << run.out;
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
        const auto run = sibilix (folder, { args, "/dev/full" });
        EXPECT_EQ (run.exitCode, 1) << args.joinIntoString (" ") << "\n"
                                    << run.output;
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
    EXPECT_EQ (after.st_rdev, before.st_rdev);
    EXPECT_FALSE (namesIn (juce::File ("/dev")).joinIntoString ("/").contains (".null.")); // no temporary file left beside it

    folder.getChildFile ("empty.wav").createDirectory();
    run = sibilix ({ "render", "in.wav", "empty.wav" }, folder);
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.err.contains ("empty.wav: is a folder")) << run.err;
    EXPECT_TRUE (folder.getChildFile ("empty.wav").isDirectory());

    // Links, to an existing file and to a new name in another folder, are written through.
    folder.getChildFile ("target.wav").replaceWithText ("old");
    folder.getChildFile ("sub").createDirectory();
    ASSERT_EQ (::symlink ("target.wav", folder.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("sub/new.wav", folder.getChildFile ("dangling.wav").getFullPathName().toRawUTF8()), 0);
    for (const auto* link : { "link.wav", "dangling.wav" })
    {
        run = sibilix ({ "render", "in.wav", link }, folder);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (folder.getChildFile (link).isSymbolicLink()) << link;
    }
    EXPECT_EQ (readFile (folder.getChildFile ("target.wav")).frames, in.frames);
    EXPECT_EQ (readFile (folder.getChildFile ("sub/new.wav")).frames, in.frames);
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "dangling.wav", "empty.wav", "in.wav", "link.wav", "sub", "target.wav" }));
    EXPECT_EQ (namesIn (folder.getChildFile ("sub")), juce::StringArray ({ "new.wav" }));

    // A replaced file keeps its mode; a new one gets the usual mode under the umask.
    const auto existing = folder.getChildFile ("existing.wav");
    existing.replaceWithText ("old");
    ASSERT_EQ (::chmod (existing.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_EQ (sibilix ({ "render", "in.wav", "existing.wav" }, folder).exitCode, 0);
    ASSERT_EQ (::stat (existing.getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ (after.st_mode & 07777, 0640u);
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
    const auto asRoot = ::geteuid() == 0;
    const auto readOnly = folder.getChildFile ("readonly.wav");
    readOnly.replaceWithText ("keep");
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);

    if (asRoot)
    {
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
        ASSERT_EQ (::chown (readOnly.getFullPathName().toRawUTF8(), 0, 0), 0);
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);
    }

    const auto unreadable = folder.getChildFile ("unreadable.wav");
    unreadable.replaceWithText ("secret");
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    for (const auto& c : { Case { { "render", "in.wav", "readonly.wav" }, "readonly.wav: permission denied" },
                           Case { { "render", "unreadable.wav", "out.wav" }, "unreadable.wav: permission denied" } })
    {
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

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        Sibilix child (folder, { { "render", "in.wav", "out.wav", "--block", "1" } });
        for (int i = 0; i < 5000 && namesIn (folder).size() < 2; ++i)
            juce::Thread::sleep (1);
        ASSERT_EQ (namesIn (folder).size(), 2) << "no temporary file appeared";
        ::kill (child.id(), signalNumber);

        const auto run = child.finish();
        EXPECT_EQ (run.signal, signalNumber) << run.output;
        EXPECT_EQ (namesIn (folder), juce::StringArray ({ "in.wav" })) << signalNumber;
    }
}

TEST_F (RenderCommand, AcceptsEveryBoundDescribePrints)
{
    input();
    const auto described = juce::JSON::parse (sibilix ({ "describe" }, folder).out);
    juce::StringArray minima { "render", "in.wav", "min.wav" }, maxima { "render", "in.wav", "max.wav" };
    for (const auto& parameter : *described["parameters"].getArray())
    {
        minima.add ("--" + parameter["id"].toString() + "=" + parameter["min"].toString());
        maxima.add ("--" + parameter["id"].toString() + "=" + parameter["max"].toString());
    }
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
    const juce::StringArray args { "render", "in.wav", "out.wav", "--ratio=2.5", "--bandWidth=0.1", "--threshold=-30.5" };
    ASSERT_EQ (sibilix (folder, { args, {}, RLIM_INFINITY, false, { "LC_ALL=C" } }).exitCode, 0);
    const auto plain = readFile (folder.getChildFile ("out.wav")).samples;

    // The German locale the build makes into its own tree: the machine need not have one.
    const juce::File locales { SIBILIX_BINARY_DIR "/locales" };
    ASSERT_TRUE (locales.getChildFile ("de_DE.UTF-8/LC_NUMERIC").existsAsFile())
        << "the build made no de_DE.UTF-8 locale in " << locales.getFullPathName() << " (is the locales package installed?)";

    const auto run = sibilix (folder, { args, {}, RLIM_INFINITY, false, { "LOCPATH=" + locales.getFullPathName().toStdString(), "LC_ALL=de_DE.UTF-8" } });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (readFile (folder.getChildFile ("out.wav")).samples, plain);
}

TEST_F (RenderCommand, WritesTheFormatItsExtensionNamesAndAmbisonicWavWithoutSpeakers)
{
    input();
    writeFile (folder.getChildFile ("nine.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 9, noise (9, 4800));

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
    for (const auto* wav : { "out.wav", "nine-out.wav" })
        EXPECT_EQ (channelMask (folder.getChildFile (wav)), 0) << wav;

    const auto run = sibilix ({ "render", "nine.wav", "nine.flac" }, folder);
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.err.contains ("FLAC holds at most 8 channels, not 9")) << run.err;
    EXPECT_FALSE (folder.getChildFile ("nine.flac").exists());
}

TEST_F (RenderCommand, DocumentsItsExitCodesInItsHelp)
{
    const auto run = sibilix ({ "--help" }, folder);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.out.contains ("exit codes:\n  0  done\n  1  failed while running")) << run.out;
    EXPECT_TRUE (run.out.contains ("\n  2  usage error")) << run.out;
}

TEST_F (RenderCommand, RendersTheBuiltInDemoAndReducesItsSibilance)
{
    const auto run = sibilix ({ "render" }, folder);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (folder.getChildFile ("sibilix-demo-in.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("sibilix-demo-out.wav").existsAsFile());
    EXPECT_TRUE (run.output.contains ("detected order: 3")) << run.output;

    const auto less = run.output.fromFirstOccurrenceOf ("dB out, ", false, false).upToFirstOccurrenceOf (" dB less", false, false);
    EXPECT_GT (less.getFloatValue(), 3.0f) << run.output;
}
