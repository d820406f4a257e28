#pragma once

#include <juce_graphics/juce_graphics.h>

// The family palette. midGrey is baseGrey.brighter (0.4f) and nearWhite midGrey.brighter (4.0f);
// they are written out so that every file sees the same numbers from the first moment.
namespace TesselColours
{
const juce::Colour baseGrey { 0xff424242 };
const juce::Colour midGrey { 0xff787878 };
const juce::Colour nearWhite { 0xffe4e4e4 };
const juce::Colour accent { 0xff00d6d6 };
const juce::Colour rotaryFill { 0xff8ed6f3 };
} // namespace TesselColours
