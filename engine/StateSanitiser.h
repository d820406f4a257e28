#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Guards a restored parameter tree: a "value" that is not a finite number would pass
// straight into a raw parameter value, so such children are dropped and their
// parameters keep what they had.
struct StateSanitiser
{
    static bool isFiniteNumber (const juce::var& value);
    static void removeNonFiniteValues (juce::ValueTree& tree);
};
