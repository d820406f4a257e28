#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Reads what a component or a drawing routine puts on screen: renders into an ARGB image at
// scale 1 and answers questions about its pixels. Colours are compared unpremultiplied.
class ImageProbe
{
public:
    using Predicate = std::function<bool (juce::Colour)>;

    explicit ImageProbe (juce::Image rendered);

    // The component with its children at its own size, over a transparent ground.
    static ImageProbe render (juce::Component& component);
    // Whatever paint draws into a w x h image first filled with background.
    static ImageProbe render (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                              juce::Colour background = juce::Colours::transparentBlack);

    const juce::Image& image() const noexcept { return img; }
    int getWidth() const noexcept { return img.getWidth(); }
    int getHeight() const noexcept { return img.getHeight(); }
    juce::Colour at (int x, int y) const { return img.getPixelAt (x, y); }

    // Every channel, alpha included, within tolerance of the other colour.
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 0);
    static Predicate isNear (juce::Colour expected, int tolerance = 0);
    static Predicate differsFrom (juce::Colour background, int tolerance = 0);

    int count (const Predicate& pixelMatches) const;
    int count (const Predicate& pixelMatches, juce::Rectangle<int> area) const;
    // Smallest rectangle holding every matching pixel; empty when none matches.
    juce::Rectangle<int> bounds (const Predicate& pixelMatches) const;
    juce::Rectangle<int> bounds (const Predicate& pixelMatches, juce::Rectangle<int> area) const;
    // Runs of consecutive rows (or columns) of the area that hold at least one matching pixel,
    // from top to bottom (left to right).
    std::vector<juce::Range<int>> rowRuns (const Predicate& pixelMatches, juce::Rectangle<int> area) const;
    std::vector<juce::Range<int>> columnRuns (const Predicate& pixelMatches, juce::Rectangle<int> area) const;
    // Largest difference of any channel between the two images at any pixel; -1 when the sizes differ.
    int maxDifference (const ImageProbe& other) const;

    // Writes the image as <name>.png into the folder named by SIBILIX_TEST_IMAGE_DIR, when set,
    // so that a person can look at what a test saw.
    void saveIfRequested (const juce::String& name) const;

private:
    juce::Image img;
};
