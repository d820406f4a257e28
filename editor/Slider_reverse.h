#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The azimuth knob: a slider whose largest value lies at the start of its travel, so that
// positive azimuths turn anticlockwise, and whose typed angles wrap into -180 to 180.
class Slider_reverse : public juce::Slider
{
public:
    Slider_reverse() = default;
    ~Slider_reverse() override;

    double getValueFromText (const juce::String& text) override;
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider_reverse)
};
