#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>

// `sibilix render IN.wav OUT.wav [--ID=VALUE ...] [--block N]`: de-esses an ambisonic file
// through the offline host, as a host would; with no arguments it renders the built-in demo.
class RenderCommand
{
public:
    struct Options
    {
        juce::File input, output;
        juce::StringPairArray parameterValues; // id -> text as given
        juce::StringArray parameterOrder;
        int blockSize = 512;
    };

    struct Summary
    {
        int detectedOrder = 0;
        double seconds = 0.0;
        float peakReductionDb = 0.0f;
        float meanReductionDb = 0.0f;
        double secondsInReduction = 0.0;
    };

    // Parses the arguments after "render"; on failure returns false with a one-line message.
    static bool parse (const juce::StringArray& args, Options& options, juce::String& error);

    // Renders one file; on failure returns false with a one-line message and leaves no output.
    static bool render (const Options& options, Summary& summary, juce::String& error, std::ostream* progress);

    static int run (const juce::StringArray& args, std::ostream& out, std::ostream& err);
};
