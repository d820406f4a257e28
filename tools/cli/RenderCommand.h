#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>
#include <string>
#include <vector>

// `sibilix render IN OUT [--ID=VALUE ...] [--block N]`: de-esses an ambisonic file through the
// offline host, as a host would; with no arguments it renders the built-in demo.
class RenderCommand
{
public:
    // Exit codes: a mistake in the command line, and a failure while running.
    static constexpr int usageError = 2, runFailure = 1;

    struct Options
    {
        std::string input, output; // the bytes given
        bool help = false;
        std::vector<std::pair<juce::String, float>> parameters; // id, value in its own units
        int blockSize = 512;
    };

    struct Summary
    {
        int detectedOrder = 0;
        double seconds = 0.0;
        float peakReductionDb = 0.0f;
        float meanReductionDb = 0.0f;
        double secondsInReduction = 0.0;
        bool shorterThanHeader = false;
        juce::int64 frames = 0;
        juce::int64 unusableSamples = 0, firstUnusableFrame = 0; // NaN, infinity or beyond largestSample
        int firstUnusableChannel = 0;
    };

    // Parses and checks the arguments after "render" against the plug-in's parameters; on a
    // usage error returns false with a one-line message.
    static bool parse (const std::vector<std::string>& args, Options& options, juce::String& error);

    // Renders one file; on failure returns false with a one-line message and leaves no output.
    static bool render (const Options& options, Summary& summary, juce::String& error, std::ostream* progress);

    // The largest input sample the chain processes without overflowing; beyond it, as for a NaN
    // or infinity, the sample is taken as 0.
    static const float largestSample;

    static juce::String usage();
    static juce::StringArray help(); // what render does, in lines for its help

    static int run (const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};
