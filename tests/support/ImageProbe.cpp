/*
 * Draws a component or a paint routine into an image and then answers questions by scanning its
 * pixels. The queries take a predicate, usually built by isNear or differsFrom, and clip their
 * area to the image before reading. The whole-image forms of count and bounds hand on to the area
 * forms, and the row and column runs call count on one slice at a time. Nothing here changes the
 * pixels after rendering.
 */
#include "support/ImageProbe.h"

ImageProbe::ImageProbe (juce::Image rendered) : img (std::move (rendered)) {}

ImageProbe ImageProbe::render (juce::Component& component)
{
    // A component without a size still gets a 1 x 1 image, which stays transparent if nothing is
    // drawn.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    // The true makes JUCE ignore the component's own alpha level, so a faded component is drawn at
    // full strength.
    component.paintEntireComponent (g, true);
    return ImageProbe (image);
}

ImageProbe ImageProbe::render (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                               juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.fillAll (background);
    paint (g);
    return ImageProbe (image);
}

bool ImageProbe::near (juce::Colour a, juce::Colour b, int tolerance)
{
    // The tolerance is inclusive: with 2, channel values 100 and 102 match but 100 and 103 do not.
    auto close = [tolerance] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= tolerance; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed())
           && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

ImageProbe::Predicate ImageProbe::isNear (juce::Colour expected, int tolerance)
{
    // Captures by value, so the predicate may outlive this call.
    return [expected, tolerance] (juce::Colour c) { return near (c, expected, tolerance); };
}

ImageProbe::Predicate ImageProbe::differsFrom (juce::Colour background, int tolerance)
{
    // One channel outside the tolerance is enough to differ, so a change in alpha alone counts.
    return [background, tolerance] (juce::Colour c) { return ! near (c, background, tolerance); };
}

int ImageProbe::count (const Predicate& pixelMatches) const
{
    return count (pixelMatches, img.getBounds());
}

int ImageProbe::count (const Predicate& pixelMatches, juce::Rectangle<int> area) const
{
    // An area wholly outside the image becomes empty, the loops do not run and the count is 0.
    area = area.getIntersection (img.getBounds());
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelMatches (img.getPixelAt (x, y)))
                ++n;

    return n;
}

juce::Rectangle<int> ImageProbe::bounds (const Predicate& pixelMatches) const
{
    return bounds (pixelMatches, img.getBounds());
}

juce::Rectangle<int> ImageProbe::bounds (const Predicate& pixelMatches, juce::Rectangle<int> area) const
{
    area = area.getIntersection (img.getBounds());
    // Starts inside out, with left at the right edge and top at the bottom edge, so that the first
    // match sets all four sides. Without a match they stay that way, which the check after the
    // loops turns into an empty rectangle.
    int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelMatches (img.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                // Right and bottom are exclusive, hence the + 1: a single match at (3, 5) gives
                // left 3, right 4, top 5, bottom 6, a 1 x 1 rectangle.
                right = juce::jmax (right, x + 1);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y + 1);
            }

    if (right <= left || bottom <= top)
        return {};

    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}

// Runs of consecutive slices (rows or columns, each a rectangle) of which hit says true.
static std::vector<juce::Range<int>> runsOf (int start, int end, const std::function<bool (int)>& hit)
{
    std::vector<juce::Range<int>> runs;

    for (int pos = start; pos < end; ++pos)
    {
        if (! hit (pos))
            continue;

        // A hit directly after the last run lengthens it; a gap starts a new one. Hits at 2, 3, 4
        // and 7 give [2, 5) and [7, 8).
        if (! runs.empty() && runs.back().getEnd() == pos)
            runs.back().setEnd (pos + 1);
        else
            runs.push_back ({ pos, pos + 1 });
    }

    return runs;
}

std::vector<juce::Range<int>> ImageProbe::rowRuns (const Predicate& pixelMatches, juce::Rectangle<int> area) const
{
    area = area.getIntersection (img.getBounds());
    // Each slice is the clipped area cut down to one row, so matches left or right of the area do
    // not count. Capturing by reference is fine because runsOf calls the lambda only before it
    // returns.
    return runsOf (area.getY(), area.getBottom(),
                   [&] (int y) { return count (pixelMatches, area.withY (y).withHeight (1)) > 0; });
}

std::vector<juce::Range<int>> ImageProbe::columnRuns (const Predicate& pixelMatches, juce::Rectangle<int> area) const
{
    area = area.getIntersection (img.getBounds());
    return runsOf (area.getX(), area.getRight(),
                   [&] (int x) { return count (pixelMatches, area.withX (x).withWidth (1)) > 0; });
}

int ImageProbe::maxDifference (const ImageProbe& other) const
{
    // Real differences run from 0 to 255, so -1 cannot be mistaken for one. A caller that checks
    // only for an upper limit would accept it, though, and has to rule it out separately.
    if (img.getBounds() != other.img.getBounds())
        return -1;

    int worst = 0;

    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
        {
            const auto a = img.getPixelAt (x, y);
            const auto b = other.img.getPixelAt (x, y);
            // juce::jmax takes at most four values, hence the nested call for the fifth.
            worst = juce::jmax (worst,
                                std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                                std::abs ((int) a.getRed() - (int) b.getRed()),
                                juce::jmax (std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                            std::abs ((int) a.getBlue() - (int) b.getBlue())));
        }

    return worst;
}

void ImageProbe::saveIfRequested (const juce::String& name) const
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("SIBILIX_TEST_IMAGE_DIR", {});

    if (folder.isEmpty())
        return;

    const juce::File dir (folder);
    dir.createDirectory();
    auto file = dir.getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an image left by an earlier run has to go
    // first or its bytes would stay in front of the new ones.
    file.deleteFile();

    juce::FileOutputStream out (file);
    // A file that cannot be opened is passed over silently, so saving is an aid to the eye and
    // does not affect a test's result.
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (img, out);
}
