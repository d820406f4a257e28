#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Readies a restored parameter tree before it replaces the parameter state: a parameter the
// tree does not name keeps its current value (the framework would otherwise reset it to its
// default), a parameter named more than once keeps only its last entry, and a "value" that is
// not a finite number never reaches a raw parameter value.
struct StateSanitiser
{
    // The plug-in writes about 460 bytes: one element, two levels deep, with ten PARAM children
    // of two attributes each. Each bound is 30 times that or more, and far below the states that
    // crash or stall the framework's parser and every later save (10,000 levels, 40,000
    // attributes, megabytes).
    static constexpr int maxStateBytes = 256 * 1024, maxDepth = 64, maxElements = 1024, maxAttributes = 2048;

    // A cheap scan of a saved state's bytes before anything parses them: false when the state
    // exceeds a bound, or holds markup the scan cannot follow as the framework's parser would
    // (a document type, whose entities expand out of sight, a malformed tag or entity, or a
    // character that is not well-formed UTF-8).
    static bool isWithinBounds (const void* data, int sizeInBytes);

    static bool isFiniteNumber (const juce::var& value);

    // Reads text that is, apart from surrounding spaces, one finite decimal number with a point
    // (never hex, whatever the number locale) and nothing else.
    static bool parseFiniteNumber (const juce::String& text, double& number);
    static void prepare (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
};
