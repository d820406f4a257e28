/*
 * Decodes the embedded logo and typeface once, on construction, and draws the order number over
 * the logo at every repaint.
 */
#include "editor/OrderDisplay.h"

#include "editor/TesselLookAndFeel.h"

#include <SibilixBinaryData.h>

OrderDisplay::OrderDisplay()
    : logo (juce::ImageFileFormat::loadFrom (SibilixBinaryData::ZentrikPluginslogo40x40_png,
                                             (size_t) SibilixBinaryData::ZentrikPluginslogo40x40_pngSize)),
      font (TesselLookAndFeel::makeFont (juce::Typeface::createSystemTypefaceFor (SibilixBinaryData::PlayBold_ttf,
                                                                                  (size_t) SibilixBinaryData::PlayBold_ttfSize),
                                         25.0f))
{
    // A failed decode leaves an invalid image, which is skipped here and in paint, so the number
    // still shows on its own.
    if (logo.isValid())
        logo.multiplyAllAlphas (0.8f);
}

OrderDisplay::~OrderDisplay() = default;

void OrderDisplay::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    // The logo goes first because the number has to land on top of it.
    if (logo.isValid())
        g.drawImage (logo, area, juce::RectanglePlacement::stretchToFit);

    g.setFont (font);
    g.setColour (juce::Colours::white);
    g.drawText (juce::String (order), area, juce::Justification::centred, false);
}

void OrderDisplay::resized() {}
