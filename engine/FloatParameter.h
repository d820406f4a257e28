#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A float parameter that keeps its current value when it is handed a value that is not a finite
// number, from the host, the editor or the parameter's own text conversion. The framework's float
// parameter stores a NaN as it comes, which then mutes the band or disables the detection and
// reaches the saved state. Every finite value takes the framework's own path.
class FloatParameter : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

private:
    void setValue (float newValue) override;

    // The framework's reading ("5000 Hz" reads as 5000); text that does not read as a finite
    // number ("nan", "inf", "1e39", "abc") converts to the current value.
    float getValueForText (const juce::String& text) const override;
};
