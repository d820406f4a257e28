#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

using SNDFILE = struct sf_private_tag;

// Audio files for the command line through libsndfile, read and written in blocks so that a
// file of any length passes through a small, fixed amount of memory. A path is the bytes the
// user gave, handed to the kernel as they are; it is decoded only to be shown.
namespace AudioFiles
{
// A path for messages: made absolute from the working folder when that still exists, with
// bytes that are no UTF-8 shown as \xNN.
juce::String displayPath (const std::string& path);
juce::String displayName (const std::string& path); // its last part alone

// The libsndfile format written for an output name's extension, 0 when the tool writes none.
int outputFormatFor (const std::string& path);
juce::String outputExtensions();

class Reader
{
public:
    ~Reader();

    // Opens a file for reading; null with a one-line reason when it cannot be read.
    static std::unique_ptr<Reader> open (const std::string& path, juce::String& error);

    int channels() const noexcept { return numChannels; }
    double sampleRate() const noexcept { return rate; }

    // The frames the header gives; -1 when it gives no length (as a streaming FLAC encoder writes).
    juce::int64 frames() const noexcept { return numFrames; }

    // True when the header announced more audio than the file holds: only what is there is read.
    bool isShorterThanItsHeader() const noexcept { return shorterThanHeader; }

    // Reads up to maxFrames interleaved frames; returns the count (0 at the end), or -1 with a reason.
    juce::int64 read (float* interleaved, int maxFrames, juce::String& error);

private:
    Reader() = default;
    SNDFILE* file = nullptr;
    int descriptor = -1;
    int numChannels = 0;
    double rate = 0.0;
    juce::int64 numFrames = 0;
    bool shorterThanHeader = false;
};

// An output written to a temporary file beside its target and renamed over it only when every
// write, the flush and the close succeeded; a failed or interrupted run leaves the target as it was.
class Writer
{
public:
    ~Writer();

    // Checks the target (a regular file the user may write and replace, or a new name in a folder
    // where they may create one; links are followed) and opens its temporary file; null with a
    // one-line reason. expectedFrames is -1 when the length is not known.
    static std::unique_ptr<Writer> create (const std::string& target, double sampleRate, int channels,
                                           juce::int64 expectedFrames, juce::String& error);

    bool write (const float* interleaved, int frames, juce::String& error);

    // Closes, checks and renames the file over its target.
    bool commit (juce::String& error);

private:
    Writer() = default;
    void discard();
    juce::String readBack (int flushError);

    std::string targetName; // in the folder
    juce::String displayName;
    int folder = -1, descriptor = -1;
    SNDFILE* file = nullptr;
    int format = 0, numChannels = 0;
    juce::int64 framesWritten = 0;
};
} // namespace AudioFiles
