#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The order badge: the maker's logo at 80 % opacity with the detected ambisonic order over it.
class OrderDisplay : public juce::Component
{
public:
    OrderDisplay();
    ~OrderDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Image logo;
    // The order shown; the window writes it and repaints the badge.
    int order = 1;
    juce::Font font;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrderDisplay)
};
