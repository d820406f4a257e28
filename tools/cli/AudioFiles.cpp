#include "tools/cli/AudioFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace AudioFiles
{
namespace
{
juce::String systemReason (int error)
{
    const juce::String reason (std::strerror (error));
    return reason.substring (0, 1).toLowerCase() + reason.substring (1);
}

juce::String libraryReason (SNDFILE* file)
{
    return juce::String (sf_strerror (file)).trimCharactersAtEnd (".");
}

bool isWaveFamily (int format)
{
    const auto major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

// libsndfile reports a header that promises more audio than the file holds only in its log,
// after cutting the length to what is there.
bool logSaysShorterThanHeader (SNDFILE* file)
{
    std::array<char, 16384> log {};
    sf_command (file, SFC_GET_LOG_INFO, log.data(), (int) log.size());

    for (auto line : juce::StringArray::fromLines (juce::String (log.data())))
    {
        line = line.trim();
        if (line.contains ("does not match value from 'ds64'") || line.contains ("not equal to frame count"))
            return true;
        if (line.startsWith ("data") && line.contains ("(should be"))
        {
            const auto claimed = line.fromFirstOccurrenceOf (":", false, false).getLargeIntValue();
            const auto present = line.fromFirstOccurrenceOf ("(should be", false, false).getLargeIntValue();
            if (claimed > present)
                return true;
        }
    }
    return false;
}

// The temporary file of the output being written, removed if a signal ends the run: its name
// in the folder the descriptor holds. Fixed storage, because the handler may only call
// async-signal-safe functions.
char pendingName[NAME_MAX + 1];
volatile std::sig_atomic_t pendingFolder = -1;
volatile std::sig_atomic_t pendingExists = 0;

extern "C" void removePendingFileAndStop (int signalNumber)
{
    if (pendingExists != 0)
        ::unlinkat (pendingFolder, pendingName, 0);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void removePendingFile()
{
    ::unlinkat (pendingFolder, pendingName, 0);
    pendingExists = 0;
}

// Every signal that can be caught and whose default action ends the process. A file size
// limit is not among them: the tool ignores it, to report the failed write instead.
sigset_t terminatingSignals()
{
    sigset_t set;
    sigemptyset (&set);
    for (auto signalNumber : { SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
                               SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS })
        sigaddset (&set, signalNumber);
    for (auto signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaddset (&set, signalNumber);
    return set;
}

// Only where the default action holds: a signal the caller ignores (as under nohup) stays
// ignored, and a handler someone else installed stays theirs.
void removePendingFileOnSignals()
{
    static const bool installed = [] {
        const auto set = terminatingSignals();
        struct sigaction action
        {};
        action.sa_handler = removePendingFileAndStop;
        action.sa_mask = set;
        for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
        {
            struct sigaction current
            {};
            if (sigismember (&set, signalNumber) == 1 && sigaction (signalNumber, nullptr, &current) == 0
                && current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0)
                sigaction (signalNumber, &action, nullptr);
        }
        return true;
    }();
    juce::ignoreUnused (installed);
}

// The folder part of a path, to open, and its last part; "" names the working folder.
std::pair<std::string, std::string> splitPath (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return { {}, path };
    return { path.substr (0, slash + 1), path.substr (slash + 1) };
}

int openFolder (const std::string& folder)
{
    return ::open (folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

struct Target
{
    int folder = -1;  // the folder that holds the file, open
    std::string name; // the file's name in it
    bool exists = false;
    struct stat status
    {};
};

// Follows links to the file they name and accepts only a regular file the user may write, or a
// new name: a device, folder or pipe given as output is never replaced. The kernel resolves
// every name, from the bytes given and the links' own bytes.
bool resolveTarget (const std::string& given, Target& target, juce::String& reason)
{
    auto path = given;

    for (int links = 0;; ++links)
    {
        const auto [folderPath, name] = splitPath (path);
        if (target.folder >= 0)
            ::close (target.folder);
        target.folder = openFolder (folderPath);
        if (target.folder < 0)
        {
            reason = systemReason (errno);
            return false;
        }
        target.name = name;

        // A name that ends in a slash names a folder, never a file to write.
        if (name.empty() || name == "." || name == "..")
        {
            reason = "is a folder";
            return false;
        }

        if (::fstatat (target.folder, name.c_str(), &target.status, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT)
            {
                reason = systemReason (errno);
                return false;
            }
            target.exists = false;
            return true;
        }

        if (! S_ISLNK (target.status.st_mode))
            break;

        if (links == 40)
        {
            reason = systemReason (ELOOP);
            return false;
        }

        std::array<char, PATH_MAX> link {};
        const auto length = ::readlinkat (target.folder, name.c_str(), link.data(), link.size());
        if (length < 0 || (size_t) length >= link.size())
        {
            reason = systemReason (length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        const std::string destination (link.data(), (size_t) length);
        path = destination.front() == '/' ? destination : folderPath + destination;
    }

    if (S_ISDIR (target.status.st_mode))
    {
        reason = "is a folder";
        return false;
    }
    if (! S_ISREG (target.status.st_mode))
    {
        reason = "is not a regular file (a device, pipe or socket); only regular files are written";
        return false;
    }
    if (::faccessat (target.folder, target.name.c_str(), W_OK, AT_EACCESS) != 0)
    {
        reason = systemReason (errno);
        return false;
    }

    target.exists = true;
    return true;
}

// The file is replaced by a rename in its folder, which the kernel allows only where the user
// may create files and, in a sticky folder, only over a file of their own (or in a folder of
// theirs). Checked before any work, so that a refusal does not come after the whole render.
bool mayReplaceInFolder (const Target& target, juce::String& reason)
{
    if (::faccessat (target.folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
    {
        reason = "cannot create a file in its folder: " + systemReason (errno);
        return false;
    }

    struct stat folder
    {};
    const auto user = ::geteuid();
    if (target.exists && user != 0 && ::fstat (target.folder, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0
        && target.status.st_uid != user && folder.st_uid != user)
    {
        reason = "its folder is sticky and the file belongs to another user";
        return false;
    }
    return true;
}

// A hidden name beside the target, cut to the folder's name limit where the target's name is
// long; the random ending keeps it unique.
std::string temporaryNameFor (const std::string& name, int folder)
{
    static const std::string ending = ".sibilix-";
    constexpr size_t randomLength = 6;
    const auto limit = ::fpathconf (folder, _PC_NAME_MAX);
    const auto maximum = (size_t) (limit > 0 ? std::min (limit, (long) NAME_MAX) : 255);
    const auto overhead = 1 + ending.size() + randomLength;
    const auto kept = maximum > overhead ? std::min (name.size(), maximum - overhead) : size_t { 0 };

    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static juce::Random random;
    auto temporary = "." + name.substr (0, kept) + ending;
    for (size_t i = 0; i < randomLength; ++i)
        temporary += letters[random.nextInt ((int) sizeof (letters) - 1)];
    return temporary;
}

mode_t newFileMode()
{
    const auto mask = ::umask (0);
    ::umask (mask);
    return 0666 & ~mask;
}

// Where the data of a WAV (or RF64) file's format chunk starts within its first bytes; 0 when
// they hold none.
size_t findFormatChunk (const unsigned char* header, size_t length, size_t& size)
{
    if (length < 12 || (std::memcmp (header, "RIFF", 4) != 0 && std::memcmp (header, "RF64", 4) != 0)
        || std::memcmp (header + 8, "WAVE", 4) != 0)
        return 0;

    for (size_t at = 12; at + 8 <= length;)
    {
        size = (size_t) juce::ByteOrder::littleEndianInt (header + at + 4);
        if (std::memcmp (header + at, "fmt ", 4) == 0)
            return at + 8 + 16 <= length ? at + 8 : 0;
        at += 8 + size + (size & 1);
    }
    return 0;
}

// libsndfile labels 4 channels as front and back left/right; ambisonic channels are no
// speakers, so the extensible format's channel mask is cleared.
bool clearChannelMask (int descriptor)
{
    std::array<unsigned char, 4096> header {};
    const auto length = ::pread (descriptor, header.data(), header.size(), 0);
    size_t size = 0;
    const auto format = findFormatChunk (header.data(), (size_t) juce::jmax ((ssize_t) 0, length), size);
    if (format == 0)
        return false;
    if (juce::ByteOrder::littleEndianShort (header.data() + format) != 0xfffe)
        return true;
    if (size < 40 || format + 24 > (size_t) length)
        return false;

    const unsigned char zero[4] {};
    return ::pwrite (descriptor, zero, sizeof (zero), (off_t) (format + 20)) == (ssize_t) sizeof (zero);
}

// libsndfile gives no useful reason for a header without a sample rate or channels, nor for a
// float width it does not decode: the header's own fields name them.
juce::String headerProblem (int descriptor)
{
    std::array<unsigned char, 65536> header {};
    const auto read = ::pread (descriptor, header.data(), header.size(), 0);
    const auto length = (size_t) juce::jmax ((ssize_t) 0, read);
    static const juce::String noRate ("its header gives no sample rate or channels");

    // AIFF: the COMM chunk holds the channels and an 80-bit sample rate, big-endian.
    if (length >= 12 && std::memcmp (header.data(), "FORM", 4) == 0
        && (std::memcmp (header.data() + 8, "AIFF", 4) == 0 || std::memcmp (header.data() + 8, "AIFC", 4) == 0))
    {
        for (size_t at = 12; at + 8 <= length;)
        {
            const auto size = (size_t) juce::ByteOrder::bigEndianInt (header.data() + at + 4);
            if (std::memcmp (header.data() + at, "COMM", 4) == 0)
            {
                if (at + 8 + 18 > length)
                    return {};
                const auto* comm = header.data() + at + 8;
                const auto noRateBytes = std::all_of (comm + 8, comm + 18, [] (unsigned char b) { return b == 0; });
                return juce::ByteOrder::bigEndianShort (comm) == 0 || noRateBytes ? noRate : juce::String();
            }
            at += 8 + size + (size & 1);
        }
        return {};
    }

    size_t size = 0;
    const auto format = findFormatChunk (header.data(), length, size);
    if (format == 0)
        return {};

    if (juce::ByteOrder::littleEndianShort (header.data() + format + 2) == 0 || juce::ByteOrder::littleEndianInt (header.data() + format + 4) == 0)
        return noRate;

    auto tag = juce::ByteOrder::littleEndianShort (header.data() + format);
    const auto bits = juce::ByteOrder::littleEndianShort (header.data() + format + 14);
    if (tag == 0xfffe && size >= 40 && format + 26 <= length)
        tag = juce::ByteOrder::littleEndianShort (header.data() + format + 24); // the sub-format's tag

    if (tag == 3 && bits != 32 && bits != 64)
        return "its sample format, " + juce::String (bits) + "-bit float, is not one this tool reads";
    return {};
}

juce::String showBytes (const std::string& bytes)
{
    juce::String shown;
    const auto* b = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto size = bytes.size();

    for (size_t i = 0; i < size;)
    {
        const auto lead = b[i];
        const size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2
                                            : lead >= 0xe0 && lead <= 0xef   ? 3
                                            : lead >= 0xf0 && lead <= 0xf4   ? 4
                                                                             : 0;
        auto valid = length > 0 && i + length <= size;
        for (size_t k = 1; valid && k < length; ++k)
            valid = (b[i + k] & 0xc0) == 0x80;
        // Overlong forms, surrogates and values beyond U+10FFFF are no UTF-8 either.
        if (valid && length >= 3)
        {
            const auto second = b[i + 1];
            valid = ! (lead == 0xe0 && second < 0xa0) && ! (lead == 0xed && second >= 0xa0) && ! (lead == 0xf0 && second < 0x90)
                    && ! (lead == 0xf4 && second >= 0x90);
        }

        if (valid)
        {
            shown += juce::String::fromUTF8 (bytes.data() + i, (int) length);
            i += length;
        }
        else
        {
            shown += "\\x" + juce::String::toHexString ((int) lead).paddedLeft ('0', 2).toUpperCase();
            ++i;
        }
    }
    return shown;
}

juce::String lowerFirst (const juce::String& text) { return text.substring (0, 1).toLowerCase() + text.substring (1); }
} // namespace

juce::String displayPath (const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return showBytes (path);

    // The working folder as the kernel has it; a deleted one has no name, and the path is shown as given.
    std::array<char, PATH_MAX> folder {};
    if (::getcwd (folder.data(), folder.size()) == nullptr)
        return showBytes (path);
    std::string absolute (folder.data());
    if (absolute.back() != '/')
        absolute += '/';
    return showBytes (absolute + path);
}

juce::String displayName (const std::string& path)
{
    const auto name = splitPath (path).second;
    return showBytes (name.empty() ? path : name);
}

int outputFormatFor (const std::string& path)
{
    // Compared on the bytes: a name need not be UTF-8, and only ASCII letters fold.
    const auto name = splitPath (path).second;
    const auto dot = name.find_last_of ('.');
    if (dot == std::string::npos)
        return 0;
    auto extension = name.substr (dot);
    for (auto& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    if (extension == ".wav")
        return SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    if (extension == ".w64")
        return SF_FORMAT_W64 | SF_FORMAT_FLOAT;
    if (extension == ".caf")
        return SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    if (extension == ".aif" || extension == ".aiff")
        return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    if (extension == ".flac")
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    return 0;
}

juce::String outputExtensions() { return ".wav, .w64, .caf, .aif, .aiff or .flac"; }

//==============================================================================
Reader::~Reader()
{
    if (file != nullptr)
        sf_close (file);
    if (descriptor >= 0)
        ::close (descriptor);
}

std::unique_ptr<Reader> Reader::open (const std::string& path, juce::String& error)
{
    const auto fail = [&] (const juce::String& reason) {
        error = "cannot read " + displayPath (path) + ": " + reason;
        return std::unique_ptr<Reader>();
    };

    // Opened without waiting, so that a pipe or device is refused rather than waited on.
    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return fail (errno == ENOENT ? juce::String ("no such file") : systemReason (errno));

    struct stat status
    {};
    const auto closeAndFail = [&] (const juce::String& reason) {
        ::close (descriptor);
        return fail (reason);
    };
    if (::fstat (descriptor, &status) != 0)
        return closeAndFail (systemReason (errno));
    if (S_ISDIR (status.st_mode))
        return closeAndFail ("is a folder");
    if (! S_ISREG (status.st_mode))
        return closeAndFail ("is not a regular file");
    ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);

    const auto problem = headerProblem (descriptor);

    SF_INFO info {};
    auto* file = sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE);
    if (file == nullptr) // the library closed the descriptor
    {
        const auto unrecognised = sf_error (nullptr) == SF_ERR_UNRECOGNISED_FORMAT;
        if (problem.isNotEmpty())
            return fail (problem);
        return fail (unrecognised ? juce::String ("not an audio file this tool reads (format not recognised)")
                                  : "libsndfile refuses it: " + lowerFirst (libraryReason (nullptr)));
    }

    std::unique_ptr<Reader> reader (new Reader());
    reader->file = file;
    reader->descriptor = descriptor;
    reader->numChannels = info.channels;
    reader->rate = (double) info.samplerate;
    // libsndfile gives the largest count for a header that gives no length.
    reader->numFrames = info.frames == SF_COUNT_MAX ? -1 : (juce::int64) info.frames;
    reader->shorterThanHeader = logSaysShorterThanHeader (file);

    if (info.samplerate <= 0 || info.channels <= 0)
        return fail ("its header gives no sample rate or channels");
    return reader;
}

juce::int64 Reader::read (float* interleaved, int maxFrames, juce::String& error)
{
    const auto n = (juce::int64) sf_readf_float (file, interleaved, maxFrames);
    if (n < maxFrames && sf_error (file) != SF_ERR_NO_ERROR)
    {
        error = libraryReason (file);
        return -1;
    }
    return n;
}

//==============================================================================
Writer::~Writer()
{
    discard();
    if (folder >= 0)
        ::close (folder);
}

void Writer::discard()
{
    if (file != nullptr)
        sf_close (file);
    file = nullptr;

    if (descriptor >= 0)
    {
        ::close (descriptor);
        removePendingFile();
    }
    descriptor = -1;
}

std::unique_ptr<Writer> Writer::create (const std::string& output, double sampleRate, int channels,
                                        juce::int64 expectedFrames, juce::String& error)
{
    const auto fail = [&] (const juce::String& reason) {
        error = "cannot write " + displayPath (output) + ": " + reason;
        return std::unique_ptr<Writer>();
    };

    std::unique_ptr<Writer> writer (new Writer());
    Target target;
    juce::String reason;
    const auto resolved = resolveTarget (output, target, reason);
    writer->folder = target.folder; // closed with the writer
    if (! resolved || ! mayReplaceInFolder (target, reason))
        return fail (reason);

    auto format = outputFormatFor (output);
    if (format == 0)
        return fail ("the tool writes only " + outputExtensions() + " files");
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && channels > 8)
        return fail ("FLAC holds at most 8 channels, not " + juce::String (channels));

    // A WAV file's sizes are 32-bit; RF64 carries longer ones. Of a length not known, RF64 is
    // written, which becomes a plain WAV again when it ends up short enough for one.
    const auto wavFrames = (0xffffffffLL - 65536) / ((juce::int64) channels * 4);
    const auto mayOutgrowWav = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX && (expectedFrames < 0 || expectedFrames > wavFrames);
    if (mayOutgrowWav)
        format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;

    removePendingFileOnSignals();

    // Marked only once it exists, with the signals held back meanwhile: a handler must neither
    // miss the file nor remove one of the same name that another run made first.
    const auto signals = terminatingSignals();
    auto creationError = EEXIST;
    for (int attempt = 0; attempt < 100 && writer->descriptor < 0 && creationError == EEXIST; ++attempt)
    {
        const auto temporaryName = temporaryNameFor (target.name, target.folder);
        sigset_t previous;
        pthread_sigmask (SIG_BLOCK, &signals, &previous);
        std::memcpy (pendingName, temporaryName.c_str(), temporaryName.size() + 1);
        pendingFolder = target.folder;
        writer->descriptor = ::openat (target.folder, temporaryName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        creationError = errno;
        if (writer->descriptor >= 0)
            pendingExists = 1;
        pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    }
    if (writer->descriptor < 0)
        return fail ("cannot create a file in its folder: " + systemReason (creationError));

    // The replacement keeps the existing file's mode and, where the user may set them, its owner and group.
    if (target.exists)
    {
        if (::fchown (writer->descriptor, target.status.st_uid, target.status.st_gid) != 0)
            juce::ignoreUnused (::fchown (writer->descriptor, (uid_t) -1, target.status.st_gid));
    }
    if (::fchmod (writer->descriptor, target.exists ? (target.status.st_mode & 07777) : newFileMode()) != 0)
        return fail (systemReason (errno));

    SF_INFO info {};
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = channels;
    info.format = format;
    writer->file = sf_open_fd (writer->descriptor, SFM_WRITE, &info, SF_FALSE);
    if (writer->file == nullptr)
    {
        writer->descriptor = -1; // libsndfile closes it when it refuses
        removePendingFile();
        return fail (libraryReason (nullptr));
    }

    if (mayOutgrowWav)
        sf_command (writer->file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    else
        // The peak chunk holds the time of writing: without it, the same input and options
        // give the same bytes.
        sf_command (writer->file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    // Integer formats clip what lies beyond full scale instead of wrapping it round.
    sf_command (writer->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    writer->targetName = target.name;
    writer->displayName = displayPath (output);
    writer->format = format;
    writer->numChannels = channels;
    return writer;
}

bool Writer::write (const float* interleaved, int frames, juce::String& error)
{
    errno = 0;
    if (sf_writef_float (file, interleaved, frames) == frames)
    {
        framesWritten += frames;
        return true;
    }

    error = "cannot write " + displayName + ": " + (errno != 0 ? systemReason (errno) : libraryReason (file));
    discard();
    return false;
}

// Reads the header back through the descriptor held, not by name, so that a path of any
// length the system allows reads back; returns why the file is not as written, or nothing.
juce::String Writer::readBack (int flushError)
{
    const auto cannot = [] (const juce::String& reason) { return "cannot read it back: " + reason; };
    if (::lseek (descriptor, 0, SEEK_SET) != 0)
        return cannot (systemReason (errno));

    // A copy for the library, which closes a descriptor it refuses.
    const auto copy = ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return cannot (systemReason (errno));

    SF_INFO info {};
    errno = 0;
    auto* check = sf_open_fd (copy, SFM_READ, &info, SF_TRUE);
    const auto openError = errno;
    if (check == nullptr)
    {
        if (flushError != 0)
            return systemReason (flushError);
        return cannot (sf_error (nullptr) == SF_ERR_SYSTEM && openError != 0 ? systemReason (openError)
                                                                             : lowerFirst (libraryReason (nullptr)));
    }

    auto frames = (juce::int64) info.frames;

    // A FLAC's header gives no length when it holds none: its frames are counted.
    if (info.frames == SF_COUNT_MAX)
    {
        std::vector<float> block ((size_t) info.channels * 4096);
        frames = 0;
        for (sf_count_t n; (n = sf_readf_float (check, block.data(), 4096)) > 0;)
            frames += n;
    }
    sf_close (check);
    // The library does not report every write that fails as it flushes (FLAC's final header among
    // them); the system's reason for that write is the cause.
    if ((info.channels != numChannels || frames != framesWritten) && flushError != 0)
        return systemReason (flushError);
    if (info.channels != numChannels)
        return "the written file does not hold the " + juce::String (numChannels) + " channels written";
    if (frames != framesWritten)
        return "the written file holds " + juce::String (frames) + " of the " + juce::String (framesWritten) + " frames written";
    return {};
}

bool Writer::commit (juce::String& error)
{
    const auto fail = [&] (const juce::String& reason) {
        error = "cannot write " + displayName + ": " + reason;
        discard();
        return false;
    };

    // libsndfile writes a FLAC header only with the first write: an empty one is asked for.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && framesWritten == 0)
    {
        const float none[1] {};
        sf_writef_float (file, none, 0);
        sf_command (file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }

    errno = 0;
    const auto closed = sf_close (file);
    const auto flushError = errno;
    file = nullptr;
    if (closed != 0)
        return fail (flushError != 0 ? systemReason (flushError) : juce::String (sf_error_number (closed)));

    if (isWaveFamily (format) && ! clearChannelMask (descriptor))
        return fail ("cannot mark its channels as ambisonic: " + systemReason (errno != 0 ? errno : EIO));

    if (::fsync (descriptor) != 0)
        return fail (systemReason (errno));

    // A file that does not hold every frame written is never renamed.
    const auto problem = readBack (flushError);
    if (problem.isNotEmpty())
        return fail (problem);

    const auto result = ::close (descriptor);
    descriptor = -1;
    if (result != 0)
    {
        const auto reason = systemReason (errno);
        removePendingFile();
        return fail (reason);
    }

    if (::renameat (folder, pendingName, folder, targetName.c_str()) != 0)
    {
        const auto reason = systemReason (errno);
        removePendingFile();
        return fail (reason);
    }
    pendingExists = 0;
    return true;
}
} // namespace AudioFiles
