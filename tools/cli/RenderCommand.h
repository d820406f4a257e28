#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>

// `sibilix render IN OUT [--ID=VALUE ...] [--block N]`: de-esses an ambisonic file through the
// offline host, as a host would; with no arguments it renders the built-in demo.
class RenderCommand
{
public:
    // Exit codes: a mistake in the command line, and a failure while running.
    static constexpr int usageError = 2, runFailure = 1;

    struct Options
    {
        juce::File input, output;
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
        juce::int64 nonFiniteSamples = 0, firstNonFiniteFrame = 0;
        int firstNonFiniteChannel = 0;
    };

    // Parses and checks the arguments after "render" against the plug-in's parameters; on a
    // usage error returns false with a one-line message.
    static bool parse (const juce::StringArray& args, Options& options, juce::String& error);

    // Renders one file; on failure returns false with a one-line message and leaves no output.
    static bool render (const Options& options, Summary& summary, juce::String& error, std::ostream* progress);

    static int run (const juce::StringArray& args, std::ostream& out, std::ostream& err);
};
