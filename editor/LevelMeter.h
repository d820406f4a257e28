#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A vertical bar meter with a scale of marks every few decibels. The bar rises from the bottom
// (band level) or hangs from the top (gain reduction) over the range minimumDecibels to 0 dB.
class LevelMeter : public juce::Component
{
public:
    LevelMeter();
    ~LevelMeter() override;

    // Stores both levels in dB and repaints, but only when one of them changed.
    void setLevels (float newLevelDecibels, float newPeakDecibels);
    // Bottom of the range; the proportions follow at the next changed setLevels.
    void setMinimumDecibels (float newMinimumDecibels);
    void setScaleColour (juce::Colour newColour);
    // What the bar shows: the level (with a peak line when the bar rises from the bottom),
    // the peak level, or the level alone.
    static constexpr int levelWithPeakLine = 0;
    static constexpr int peakOnly = 1;
    static constexpr int levelWithoutPeakLine = 2;

    void setMode (int newMode);
    void setBarColour (juce::Colour newColour);
    void setDrawOutline (bool shouldDrawOutline);
    void setShowScaleText (bool shouldShowScaleText);
    void setFillFromTop (bool shouldFillFromTop);
    void setLevel (float newLevelDecibels);
    void setPeak (float newPeakDecibels);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void drawScale (juce::Graphics& g, float stepDecibels);
    void rebuildGradient();
    float proportionOf (float decibels) const;

    bool useGradient = false;
    int mode = 0;
    juce::Colour greenColour { 0xff008000 };
    juce::Colour yellowColour { 0xffffff00 };
    juce::Colour redColour { 0xffff0000 };
    juce::ColourGradient gradient;
    float yellowFromDecibels = -24.0f;
    float redFromDecibels = -3.0f;
    juce::Colour scaleColour;
    juce::Colour barColour { 0xff00d6d6 };
    float scaleStepDecibels = 6.0f;
    // Below any range, so that the first level given always counts as a change.
    float levelDecibels = -std::numeric_limits<float>::infinity();
    float peakDecibels = -std::numeric_limits<float>::infinity();
    float minimumDecibels = -60.0f;
    float levelProportion = 0.0f;
    float peakProportion = 0.0f;
    bool showScaleText = false;
    bool fillFromTop = false;
    bool drawOutline = false;
    bool showTickLines = true;

    friend struct LevelMeterTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
