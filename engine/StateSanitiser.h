#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Readies a restored parameter tree before it replaces the parameter state: a parameter the
// tree does not name keeps its current value (the framework would otherwise reset it to its
// default), a parameter named more than once keeps only its last entry, and a "value" that is
// not a finite number never reaches a raw parameter value.
struct StateSanitiser
{
    static bool isFiniteNumber (const juce::var& value);

    // Reads text that is, apart from surrounding spaces, one finite decimal number with a point
    // (never hex, whatever the number locale) and nothing else.
    static bool parseFiniteNumber (const juce::String& text, double& number);
    static void prepare (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
};
