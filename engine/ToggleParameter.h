#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// An on/off parameter whose normalised value always reads exactly 0 or 1. The framework's toggle
// keeps whatever raw value a host last set (0.41 reads as off), and a restore that leaves it on the
// same side keeps that stray value, so a host would read back a value no state holds. Like the
// float parameters it keeps its value when handed one that is not a finite number.
class ToggleParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    float getValue() const override { return get() ? 1.0f : 0.0f; }
    void setValue (float newValue) override;

    // The framework's words (on, off, yes, no, true, false) and numbers; other text converts to
    // the current value.
    float getValueForText (const juce::String& text) const override;
};
