#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The family look of the plug-in window: dark grey panels, near-white text, a cyan accent,
// the embedded typeface in titles and the footer with the maker's word, product and version.
class TesselLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TesselLookAndFeel();
    ~TesselLookAndFeel() override;

    // Drawing hints, set as component properties whose presence alone counts: both start the
    // value track in the middle of the range. The knob honours only the first spelling, the
    // linear slider either.
    static constexpr const char* fromCentreHint = "fromCentre";
    static constexpr const char* capitalisedFromCentreHint = "FromCentre";

    // Draws the footer texts, bottom-aligned in area: the version on the right, the maker's
    // word ending at the middle and the product name starting there.
    void drawFooter (juce::Graphics& g, juce::Rectangle<int> area, juce::String title);

    // Draws the panel shadow of a rounded rectangle; the caller fills the panel itself.
    void drawShadowForRoundedRect (juce::Graphics& g, juce::Rectangle<int> bounds, float cornerSize);

    // A font of the given typeface and height, built the same way on JUCE 7 and JUCE 8.
    static juce::Font makeFont (juce::Typeface::Ptr typeface, float height);
    // A font by name (empty: the framework's default sans-serif), height and style flags.
    static juce::Font makeFont (const juce::String& typefaceName, float height, int styleFlags);

    //==============================================================================
    // Widget drawing (TesselLookAndFeelWidgets.cpp)
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component,
                      float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           const juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    int getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth) override;
    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h) override;
    void createTabButtonShape (juce::TabBarButton& button, juce::Path& path, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                             bool isMouseOver, bool isMouseDown) override;
    //==============================================================================

private:
    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr defaultTypeface;

public:
    juce::Font titleFont;
    juce::Font labelFont;
    int footerHeight = 40;

private:
    juce::DropShadow panelShadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesselLookAndFeel)
};
