/*
 * Fills the colour table, fonts and shadow that the plug-in window draws with, and paints the
 * footer texts and panel shadows on its background. The constructor does the set-up once: colours
 * are stored by ID, where components find them unless they carry a colour of their own. The
 * drawing methods only read that state, so the editor can call them on each repaint, shadows
 * before panel fills. Fonts all pass through makeFont, which keeps the framework differences in
 * one place.
 */
#include "editor/TesselLookAndFeel.h"

#include "editor/TesselColours.h"
#include "host/JuceCompat.h"

#include <SibilixBinaryData.h>

namespace
{
// The version is set in "Arial". Where the system has no face of that name (Linux), the
// framework would draw nothing or a stray face, so its metric-compatible stand-in takes over.
juce::String versionTypefaceName()
{
    // Listing the installed typefaces is slow and the footer asks on each repaint, so the answer
    // is worked out once and kept.
    static const juce::String name = []() -> juce::String {
        const auto installed = juce::Font::findAllTypefaceNames();
        // With neither face installed the name stays "Arial" and the framework picks a substitute.
        return installed.contains ("Arial") || ! installed.contains ("Liberation Sans") ? "Arial" : "Liberation Sans";
    }();

    return name;
}
} // namespace

// titleFont starts as a placeholder because its typeface is only loaded in the body. labelFont
// needs no embedded data, and makeFont is static, so it can be built here already.
TesselLookAndFeel::TesselLookAndFeel()
    : titleFont (JuceCompat::defaultFont()),
      labelFont (makeFont (juce::String(), 15.0f, juce::Font::bold))
{
    // Changed in place: the colour table filled from the dark scheme keeps its values, only
    // drawing code that reads the scheme entry itself sees the new one.
    getCurrentColourScheme().setUIColour (ColourScheme::widgetBackground, juce::Colour (0x99ffffff));

    using namespace TesselColours;
    // The cast selects the 8-bit alpha overload; a plain 0 would be ambiguous between that and the
    // float one.
    const auto clearGrey = baseGrey.withAlpha ((juce::uint8) 0);

    setColour (juce::Slider::thumbColourId, accent);
    setColour (juce::Slider::trackColourId, accent);
    setColour (juce::Slider::backgroundColourId, midGrey);
    setColour (juce::Slider::rotarySliderFillColourId, rotaryFill);
    setColour (juce::Slider::rotarySliderOutlineColourId, midGrey);
    // Background, highlight and outline are fully transparent, so a slider's value appears as bare
    // text on the panel.
    setColour (juce::Slider::textBoxBackgroundColourId, clearGrey);
    setColour (juce::Slider::textBoxHighlightColourId, clearGrey);
    setColour (juce::Slider::textBoxOutlineColourId, clearGrey);
    setColour (juce::Slider::textBoxTextColourId, nearWhite);
    setColour (juce::ComboBox::outlineColourId, midGrey);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::buttonColourId, juce::Colours::black);
    setColour (juce::ComboBox::textColourId, nearWhite);
    setColour (juce::TextButton::buttonOnColourId, baseGrey.darker (0.2f));
    setColour (juce::TextButton::buttonColourId, baseGrey);
    setColour (juce::TextButton::textColourOnId, nearWhite);
    setColour (juce::TextButton::textColourOffId, nearWhite);
    setColour (juce::TabbedComponent::outlineColourId, clearGrey);
    setColour (juce::TabbedButtonBar::tabOutlineColourId, clearGrey);
    setColour (juce::TabbedButtonBar::frontOutlineColourId, accent);
    setColour (juce::ResizableWindow::backgroundColourId, baseGrey);
    setColour (juce::TextEditor::backgroundColourId, baseGrey);
    setColour (juce::TextEditor::focusedOutlineColourId, midGrey.brighter (0.4f));
    setColour (juce::TextEditor::outlineColourId, midGrey);
    setColour (juce::TextEditor::highlightColourId, accent);
    setColour (juce::ToggleButton::tickColourId, accent);
    setColour (juce::PopupMenu::backgroundColourId, baseGrey);
    // Comes out equal to midGrey: 255 - (255 - 66) / 1.4 = 120, which is 0x78.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, baseGrey.brighter (0.4f));
    setColour (juce::PopupMenu::textColourId, nearWhite);
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::black);
    setColour (juce::ToggleButton::textColourId, nearWhite);
    setColour (juce::Label::textColourId, nearWhite);
    setColour (juce::ListBox::backgroundColourId, baseGrey.darker (0.4f));

    // Loaded from memory, so the face need not be installed on the system.
    regularTypeface = juce::Typeface::createSystemTypefaceFor (SibilixBinaryData::PlayRegular_ttf,
                                                               (size_t) SibilixBinaryData::PlayRegular_ttfSize);
    defaultTypeface = regularTypeface;
    titleFont = makeFont (defaultTypeface, 36.0f);

    // Black at 0x4c / 0xff, about 30 % opacity, blurred over 15 pixels and shifted 5 down.
    panelShadow = juce::DropShadow (juce::Colour (0x4c000000), 15, { 0, 5 });
}

// Fonts hold references to their typeface, so they are replaced as well as the two pointers; after
// this body the object no longer refers to the embedded face.
TesselLookAndFeel::~TesselLookAndFeel()
{
    labelFont = JuceCompat::defaultFont();
    titleFont = JuceCompat::defaultFont();
    defaultTypeface = nullptr;
    regularTypeface = nullptr;
}

juce::Font TesselLookAndFeel::makeFont (juce::Typeface::Ptr typeface, float height)
{
    return JuceCompat::font (typeface, height);
}

juce::Font TesselLookAndFeel::makeFont (const juce::String& typefaceName, float height, int styleFlags)
{
    return JuceCompat::font (typefaceName, height, styleFlags);
}

void TesselLookAndFeel::drawFooter (juce::Graphics& g, juce::Rectangle<int> area, juce::String title)
{
    area.reduce (10, 5);

    g.setColour (TesselColours::midGrey);
    g.setFont (makeFont (versionTypefaceName(), 15.0f, juce::Font::plain));
    // Drawn before area is split, while it still spans the full width.
    g.drawText (JucePlugin_VersionString, area.toFloat(), juce::Justification::bottomRight, false);

    g.setColour (TesselColours::accent);
    g.setFont (titleFont);
    // This also shrinks area to the right half. For a window 350 wide, area runs from 10 to 340,
    // so the two words meet at 175.
    auto left = area.removeFromLeft (area.getWidth() / 2);
    // Two pixels up and four taller moves the bottom edge down by two, which lowers the
    // bottom-aligned large text against its smaller neighbour.
    g.drawText ("Zentrik", left.withY (left.getY() - 2).withHeight (left.getHeight() + 4).toFloat(),
                juce::Justification::bottomRight, false);

    g.setColour (TesselColours::midGrey);
    // Takes the typeface from the titleFont set above, so this must follow that setFont.
    g.setFont (g.getCurrentFont().withHeight (24.0f));
    g.drawText (title, area.toFloat(), juce::Justification::bottomLeft, false);
}

void TesselLookAndFeel::drawShadowForRoundedRect (juce::Graphics& g, juce::Rectangle<int> bounds, float cornerSize)
{
    juce::Path path;
    path.addRoundedRectangle (bounds.toFloat(), cornerSize);
    panelShadow.drawForPath (g, path);
}
