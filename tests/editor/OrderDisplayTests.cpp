/*
 * Checks the order badge by rendering it into an image and reading the pixels back through
 * ImageProbe. The first two tests pin down the inputs, which are the embedded logo and the font
 * the badge starts with. The rendering test then draws reference images from the same embedded
 * data and compares the badge with them, the figure and the logo each in its own part of the
 * square. The last test changes the badge's size to see that the logo fills it without keeping its
 * proportions.
 */
#include "editor/OrderDisplay.h"
#include "editor/TesselLookAndFeel.h"

#include "support/ImageProbe.h"

#include <SibilixBinaryData.h>
#include <gtest/gtest.h>

namespace
{
class OrderDisplayTest : public ::testing::Test
{
protected:
    // A fixture member is constructed before the test body and destroyed after the body's locals,
    // so JUCE's GUI side is up for as long as a badge, font or image made in a test exists.
    juce::ScopedJuceInitialiser_GUI gui;
};

juce::Image embeddedLogo()
{
    return juce::ImageFileFormat::loadFrom (SibilixBinaryData::ZentrikPluginslogo40x40_png,
                                            (size_t) SibilixBinaryData::ZentrikPluginslogo40x40_pngSize);
}

// The wide tolerance of 40 also takes in antialiased edge pixels, which suits finding the figure's
// bounds. Stroke weight is judged with the tighter tolerance of 10 further down.
const auto isDigitInk = ImageProbe::isNear (juce::Colours::white, 40);
} // namespace

TEST_F (OrderDisplayTest, EmbeddedLogoIsFortyByFortyWithAlpha)
{
    const auto logo = embeddedLogo();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 40);
    EXPECT_EQ (logo.getHeight(), 40);
    EXPECT_TRUE (logo.hasAlphaChannel());
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (logo.getPixelAt (20, 2).getAlpha(), 255);
}

TEST_F (OrderDisplayTest, StartsAtOrderOneInTheEmbeddedBoldFaceAtTwentyFive)
{
    OrderDisplay badge;
    EXPECT_EQ (badge.order, 1);
    EXPECT_FALSE (badge.isOpaque());
    EXPECT_FLOAT_EQ (badge.font.getHeight(), 25.0f);

    const auto bold = juce::Typeface::createSystemTypefaceFor (SibilixBinaryData::PlayBold_ttf,
                                                               (size_t) SibilixBinaryData::PlayBold_ttfSize);
    EXPECT_EQ (badge.font.getTypefaceName(), bold->getName());
    EXPECT_EQ (badge.font.getTypefaceStyle(), bold->getStyle());
    EXPECT_EQ (badge.font.getTypefacePtr()->getStyle(), "Bold");
}

TEST_F (OrderDisplayTest, ShowsTheLogoAtEightyPercentWithTheOrderInWhiteInTheMiddle)
{
    OrderDisplay badge;
    badge.setSize (30, 30);
    badge.order = 3;
    const auto drawn = ImageProbe::render (badge);
    drawn.saveIfRequested ("order-badge");

    // The figure as the embedded faces set it at 25 pixels, centred in the badge.
    const auto figureIn = [] (const void* data, int size) {
        const auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        return ImageProbe::render (30, 30, [&] (juce::Graphics& g) {
            g.setColour (juce::Colours::white);
            g.setFont (TesselLookAndFeel::makeFont (face, 25.0f));
            g.drawText ("3", juce::Rectangle<float> (0, 0, 30, 30), juce::Justification::centred, false);
        });
    };
    const auto bold = figureIn (SibilixBinaryData::PlayBold_ttf, SibilixBinaryData::PlayBold_ttfSize);
    const auto regular = figureIn (SibilixBinaryData::PlayRegular_ttf, SibilixBinaryData::PlayRegular_ttfSize);
    const auto isSolidWhite = ImageProbe::isNear (juce::Colours::white, 10);

    const auto digit = drawn.bounds (isDigitInk);
    ASSERT_FALSE (digit.isEmpty());
    EXPECT_NEAR (digit.toFloat().getCentreX(), 15.0f, 1.5f);
    EXPECT_NEAR (digit.toFloat().getCentreY(), 15.0f, 1.5f);
    EXPECT_EQ (digit, bold.bounds (isDigitInk));
    EXPECT_NEAR (drawn.count (isSolidWhite), bold.count (isSolidWhite), 4);
    EXPECT_GT (drawn.count (isSolidWhite), regular.count (isSolidWhite) + 10) << "strokes of the bold face";

    // Away from the figure, the logo scaled to the badge at four fifths of its opacity.
    const auto logo = ImageProbe::render (30, 30, [] (juce::Graphics& g) {
        g.drawImage (embeddedLogo(), { 0.0f, 0.0f, 30.0f, 30.0f }, juce::RectanglePlacement::stretchToFit);
    });

    // Two extra pixels on each side keep the figure's soft edges out of the logo comparison. The
    // badge has 900 pixels and more than 600 must be compared, so a figure box grown to 300 pixels
    // or more fails the test.
    const auto figure = digit.expanded (2);
    int compared = 0;

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
        {
            if (figure.contains (x, y))
                continue;

            // A fully opaque logo pixel must come out at 0.8 * 255 = 204, give or take 2.5 for
            // rounding in the two renderings.
            const auto expectedAlpha = 0.8f * (float) logo.at (x, y).getAlpha();
            ASSERT_NEAR ((float) drawn.at (x, y).getAlpha(), expectedAlpha, 2.5f) << x << ", " << y;
            ++compared;
        }

    EXPECT_GT (compared, 600);
}

TEST_F (OrderDisplayTest, LogoIsStretchedToCoverTheWholeBadge)
{
    // The allowed margin grows with the size by integer division: 60 wide gives 1 + 3 = 4 pixels,
    // 20 wide gives 1 + 1 = 2. The unequal sizes would show a logo that kept its proportions.
    for (auto size : { juce::Point<int> (30, 30), juce::Point<int> (60, 30), juce::Point<int> (20, 50) })
    {
        OrderDisplay badge;
        badge.setSize (size.x, size.y);
        const auto visible = ImageProbe::render (badge).bounds ([] (juce::Colour c) { return c.getAlpha() > 0; });

        // The ring of the logo reaches to within a pixel or two of each edge of its 40 x 40 square.
        EXPECT_LE (visible.getX(), 1 + size.x / 20) << size.toString();
        EXPECT_LE (visible.getY(), 1 + size.y / 20) << size.toString();
        EXPECT_GE (visible.getRight(), size.x - 1 - size.x / 20) << size.toString();
        EXPECT_GE (visible.getBottom(), size.y - 1 - size.y / 20) << size.toString();
    }
}
