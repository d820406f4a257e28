#include "tools/cli/AudioFiles.h"

#include <sndfile.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The temporary file of the output being written, removed if a signal ends the run. Fixed
// storage, because the handler may only call async-signal-safe functions.
char pendingPath[4096];
volatile std::sig_atomic_t pendingExists = 0;

extern "C" void removePendingFileAndStop (int signalNumber)
{
    if (pendingExists != 0)
        ::unlink (pendingPath);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void removePendingFile()
{
    ::unlink (pendingPath);
    pendingExists = 0;
}

void removePendingFileOnSignals()
{
    static const bool installed = [] {
        struct sigaction action
        {};
        action.sa_handler = removePendingFileAndStop;
        sigemptyset (&action.sa_mask);
        for (auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE })
            sigaction (signalNumber, &action, nullptr);
        return true;
    }();
    juce::ignoreUnused (installed);
}

struct Target
{
    std::string path; // links followed
    bool exists = false;
    struct stat status
    {};
};

// Follows links to the file they name and accepts only a regular file the user may write, or a
// new name: a device, folder or pipe given as output is never replaced.
bool resolveTarget (const std::string& given, Target& target, juce::String& reason)
{
    auto path = given;

    for (int links = 0;; ++links)
    {
        if (::lstat (path.c_str(), &target.status) != 0)
        {
            if (errno != ENOENT)
            {
                reason = systemReason (errno);
                return false;
            }
            target.path = path;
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

        std::array<char, 4096> link {};
        const auto length = ::readlink (path.c_str(), link.data(), link.size() - 1);
        if (length < 0)
        {
            reason = systemReason (errno);
            return false;
        }
        const std::string destination (link.data(), (size_t) length);
        path = destination.front() == '/' ? destination : path.substr (0, path.find_last_of ('/') + 1) + destination;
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
    if (::faccessat (AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    {
        reason = systemReason (errno);
        return false;
    }

    target.path = path;
    target.exists = true;
    return true;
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

// libsndfile gives no useful reason for a float width it does not decode; the format chunk names it.
juce::String undecodableSampleFormat (const std::string& path)
{
    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    std::array<unsigned char, 65536> header {};
    const auto length = ::pread (descriptor, header.data(), header.size(), 0);
    ::close (descriptor);
    size_t size = 0;
    const auto format = findFormatChunk (header.data(), (size_t) juce::jmax ((ssize_t) 0, length), size);
    if (format == 0)
        return {};

    auto tag = juce::ByteOrder::littleEndianShort (header.data() + format);
    const auto bits = juce::ByteOrder::littleEndianShort (header.data() + format + 14);
    if (tag == 0xfffe && size >= 40 && format + 26 <= (size_t) length)
        tag = juce::ByteOrder::littleEndianShort (header.data() + format + 24); // the sub-format's tag

    if (tag == 3 && bits != 32 && bits != 64)
        return "its sample format, " + juce::String (bits) + "-bit float, is not one this tool reads";
    return {};
}
} // namespace

int outputFormatFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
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

std::unique_ptr<Reader> Reader::open (const juce::File& source, juce::String& error)
{
    const auto path = source.getFullPathName().toStdString();
    const auto fail = [&] (const juce::String& reason) {
        error = "cannot read " + source.getFullPathName() + ": " + reason;
        return std::unique_ptr<Reader>();
    };

    struct stat status
    {};
    if (::stat (path.c_str(), &status) != 0)
        return fail (errno == ENOENT ? juce::String ("no such file") : systemReason (errno));
    if (S_ISDIR (status.st_mode))
        return fail ("is a folder");
    if (! S_ISREG (status.st_mode))
        return fail ("is not a regular file");

    // Opened here, so that a refusal gives the system's reason rather than the library's guess.
    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return fail (systemReason (errno));

    SF_INFO info {};
    auto* file = sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE);
    if (file == nullptr)
    {
        const auto unrecognised = sf_error (nullptr) == SF_ERR_UNRECOGNISED_FORMAT;
        const auto reason = libraryReason (nullptr);
        const auto sampleFormat = undecodableSampleFormat (path); // the library closed the descriptor
        if (sampleFormat.isNotEmpty())
            return fail (sampleFormat);
        return fail (unrecognised ? juce::String ("not an audio file this tool reads (format not recognised)")
                                  : "libsndfile refuses it: " + reason.substring (0, 1).toLowerCase() + reason.substring (1));
    }

    std::unique_ptr<Reader> reader (new Reader());
    reader->file = file;
    reader->descriptor = descriptor;
    reader->numChannels = info.channels;
    reader->rate = (double) info.samplerate;
    reader->numFrames = (juce::int64) info.frames;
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
Writer::~Writer() { discard(); }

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

std::unique_ptr<Writer> Writer::create (const juce::File& output, double sampleRate, int channels,
                                        juce::int64 expectedFrames, juce::String& error)
{
    const auto fail = [&] (const juce::String& reason) {
        error = "cannot write " + output.getFullPathName() + ": " + reason;
        return std::unique_ptr<Writer>();
    };

    Target target;
    juce::String reason;
    if (! resolveTarget (output.getFullPathName().toStdString(), target, reason))
        return fail (reason);

    auto format = outputFormatFor (output);
    if (format == 0)
        return fail ("the tool writes only " + outputExtensions() + " files");
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && channels > 8)
        return fail ("FLAC holds at most 8 channels, not " + juce::String (channels));

    // A WAV file's sizes are 32-bit; RF64 carries longer ones.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX && expectedFrames * channels * 4 > 0xffffffffLL - 65536)
        format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;

    const auto slash = target.path.find_last_of ('/');
    const auto temporaryPath = target.path.substr (0, slash + 1) + "." + target.path.substr (slash + 1) + ".sibilix-XXXXXX";
    if (temporaryPath.size() >= sizeof (pendingPath))
        return fail (systemReason (ENAMETOOLONG));

    removePendingFileOnSignals();
    std::memcpy (pendingPath, temporaryPath.c_str(), temporaryPath.size() + 1);

    // Marked before it exists: a signal that comes while mkostemp creates the file must remove it.
    std::unique_ptr<Writer> writer (new Writer());
    pendingExists = 1;
    writer->descriptor = ::mkostemp (pendingPath, O_CLOEXEC);
    if (writer->descriptor < 0)
    {
        pendingExists = 0;
        return fail ("cannot create a file in its folder: " + systemReason (errno));
    }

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

    // Integer formats clip what lies beyond full scale instead of wrapping it round.
    sf_command (writer->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    writer->targetPath = target.path;
    writer->displayName = output.getFullPathName();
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

bool Writer::commit (juce::String& error)
{
    const auto fail = [&] (const juce::String& reason) {
        error = "cannot write " + displayName + ": " + reason;
        discard();
        return false;
    };

    errno = 0;
    const auto closed = sf_close (file);
    file = nullptr;
    if (closed != 0)
        return fail (errno != 0 ? systemReason (errno) : juce::String (sf_error_number (closed)));

    if (isWaveFamily (format) && ! clearChannelMask (descriptor))
        return fail ("cannot mark its channels as ambisonic: " + systemReason (errno != 0 ? errno : EIO));

    if (::fsync (descriptor) != 0)
        return fail (systemReason (errno));

    const auto result = ::close (descriptor);
    descriptor = -1;
    if (result != 0)
    {
        const auto reason = systemReason (errno);
        removePendingFile();
        return fail (reason);
    }

    // Read the header back: a file that does not hold every frame written is never renamed.
    {
        SF_INFO info {};
        auto* check = sf_open (pendingPath, SFM_READ, &info);
        const auto complete = check != nullptr && info.frames == framesWritten && info.channels == numChannels;
        if (check != nullptr)
            sf_close (check);
        if (! complete)
        {
            removePendingFile();
            return fail ("the written file does not hold the " + juce::String (framesWritten) + " frames written");
        }
    }

    if (::rename (pendingPath, targetPath.toRawUTF8()) != 0)
    {
        const auto reason = systemReason (errno);
        removePendingFile();
        return fail (reason);
    }
    pendingExists = 0;
    return true;
}
} // namespace AudioFiles
