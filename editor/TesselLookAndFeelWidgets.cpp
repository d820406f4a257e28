#include "editor/TesselLookAndFeel.h"

// The framework's drawing serves until the family widgets are drawn here.

void TesselLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void TesselLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    LookAndFeel_V4::drawButtonText (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void TesselLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component,
                                     float x, float y, float w, float h,
                                     bool ticked, bool isEnabled,
                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    LookAndFeel_V4::drawTickBox (g, component, x, y, w, h, ticked, isEnabled,
                                 shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void TesselLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
{
    LookAndFeel_V4::drawTextEditorOutline (g, width, height, textEditor);
}

void TesselLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void TesselLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle,
                                          float rotaryEndAngle, juce::Slider& slider)
{
    LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider);
}

void TesselLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    LookAndFeel_V4::drawCornerResizer (g, w, h, isMouseOver, isMouseDragging);
}

int TesselLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    return LookAndFeel_V4::getTabButtonBestWidth (button, tabDepth);
}

void TesselLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    LookAndFeel_V4::drawTabButton (button, g, isMouseOver, isMouseDown);
}

void TesselLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    LookAndFeel_V4::drawTabAreaBehindFrontButton (bar, g, w, h);
}

void TesselLookAndFeel::createTabButtonShape (juce::TabBarButton& button, juce::Path& path, bool isMouseOver, bool isMouseDown)
{
    LookAndFeel_V4::createTabButtonShape (button, path, isMouseOver, isMouseDown);
}

void TesselLookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                                            bool isMouseOver, bool isMouseDown)
{
    LookAndFeel_V4::fillTabButtonShape (button, g, path, isMouseOver, isMouseDown);
}
