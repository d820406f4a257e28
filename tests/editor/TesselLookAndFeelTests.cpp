/*
 * Checks a look-and-feel by its data and by what it paints. Colours are compared as exact ARGB
 * values and fonts by name, style and height. The footer is painted into an image and compared
 * pixel for pixel with a reference built from the expected rectangles and fonts, then measured
 * again by where its ink lies, which does not depend on that reference. The shadow is judged by
 * the alpha it leaves on a transparent image. The fixture starts JUCE before it builds the
 * look-and-feel, and each test gets a fresh pair.
 */
#include "editor/TesselColours.h"
#include "editor/TesselLookAndFeel.h"

#include "support/ImageProbe.h"

#include <SibilixBinaryData.h>
#include <gtest/gtest.h>

namespace
{
class TesselLookAndFeelTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    TesselLookAndFeel laf;
};

// Builds a typeface from the font bytes compiled into the program, apart from the look-and-feel,
// so its name and style can serve as the expected ones.
juce::Typeface::Ptr embeddedRegular()
{
    return juce::Typeface::createSystemTypefaceFor (SibilixBinaryData::PlayRegular_ttf,
                                                    (size_t) SibilixBinaryData::PlayRegular_ttfSize);
}

const juce::Colour ground { 0xff424242 };

// The version's face: "Arial", or where it is not installed its metric twin Liberation Sans.
juce::String versionFace()
{
    // Liberation Sans is returned without looking for it; the test that measures the footer's ink
    // reports when no version text was drawn.
    const auto installed = juce::Font::findAllTypefaceNames();
    return installed.contains ("Arial") ? "Arial" : "Liberation Sans";
}
} // namespace

TEST (TesselColours, HoldTheFamilyValuesWithMidGreyDerivedFromBaseGrey)
{
    EXPECT_EQ (TesselColours::baseGrey.getARGB(), 0xff424242u);
    EXPECT_EQ (TesselColours::midGrey.getARGB(), 0xff787878u); // not 0xff777777
    EXPECT_EQ (TesselColours::nearWhite.getARGB(), 0xffe4e4e4u);
    EXPECT_EQ (TesselColours::accent.getARGB(), 0xff00d6d6u);
    EXPECT_EQ (TesselColours::rotaryFill.getARGB(), 0xff8ed6f3u);

    // JUCE's brighter() divides the distance to 255 by 1 + amount. From 0x42 = 66: 255 - 189 / 1.4
    // = 120 = 0x78; from there 255 - 135 / 5 = 228 = 0xe4.
    EXPECT_EQ (TesselColours::baseGrey.brighter (0.4f), TesselColours::midGrey);
    EXPECT_EQ (TesselColours::midGrey.brighter (4.0f), TesselColours::nearWhite);
}

TEST_F (TesselLookAndFeelTest, FillsTheColourTableWithThePaletteAndItsDerivedShades)
{
    struct Entry
    {
        int id;
        juce::uint32 argb;
        const char* name;
    };
    // All 32 bits are compared, so a fully transparent entry must still carry the base grey, as
    // 0x00424242. Some shades follow from the two greys: 66 / 1.2 = 55 = 0x37, 66 / 1.4 = 47.1,
    // cut to 47 = 0x2f, and 255 - 135 / 1.4 = 158.6, cut to 158 = 0x9e.
    const Entry table[] = {
        { juce::Slider::thumbColourId, 0xff00d6d6, "slider thumb" },
        { juce::Slider::trackColourId, 0xff00d6d6, "slider track" },
        { juce::Slider::backgroundColourId, 0xff787878, "slider background" },
        { juce::Slider::rotarySliderFillColourId, 0xff8ed6f3, "rotary fill" },
        { juce::Slider::rotarySliderOutlineColourId, 0xff787878, "rotary outline" },
        { juce::Slider::textBoxBackgroundColourId, 0x00424242, "text box background" },
        { juce::Slider::textBoxHighlightColourId, 0x00424242, "text box highlight" },
        { juce::Slider::textBoxOutlineColourId, 0x00424242, "text box outline" },
        { juce::Slider::textBoxTextColourId, 0xffe4e4e4, "text box text" },
        { juce::ComboBox::outlineColourId, 0xff787878, "combo outline" },
        { juce::ComboBox::backgroundColourId, 0x00000000, "combo background" },
        { juce::ComboBox::buttonColourId, 0xff000000, "combo button" },
        { juce::ComboBox::textColourId, 0xffe4e4e4, "combo text" },
        { juce::TextButton::buttonOnColourId, 0xff373737, "button on" },
        { juce::TextButton::buttonColourId, 0xff424242, "button" },
        { juce::TextButton::textColourOnId, 0xffe4e4e4, "button text on" },
        { juce::TextButton::textColourOffId, 0xffe4e4e4, "button text off" },
        { juce::TabbedComponent::outlineColourId, 0x00424242, "tabbed outline" },
        { juce::TabbedButtonBar::tabOutlineColourId, 0x00424242, "tab outline" },
        { juce::TabbedButtonBar::frontOutlineColourId, 0xff00d6d6, "front tab outline" },
        { juce::ResizableWindow::backgroundColourId, 0xff424242, "window background" },
        { juce::TextEditor::backgroundColourId, 0xff424242, "editor background" },
        { juce::TextEditor::focusedOutlineColourId, 0xff9e9e9e, "editor focused outline" },
        { juce::TextEditor::outlineColourId, 0xff787878, "editor outline" },
        { juce::TextEditor::highlightColourId, 0xff00d6d6, "editor highlight" },
        { juce::ToggleButton::tickColourId, 0xff00d6d6, "tick" },
        { juce::PopupMenu::backgroundColourId, 0xff424242, "menu background" },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff787878, "menu highlight" },
        { juce::PopupMenu::textColourId, 0xffe4e4e4, "menu text" },
        { juce::ToggleButton::tickDisabledColourId, 0xff000000, "tick disabled" },
        { juce::ToggleButton::textColourId, 0xffe4e4e4, "toggle text" },
        { juce::Label::textColourId, 0xffe4e4e4, "label text" },
        { juce::ListBox::backgroundColourId, 0xff2f2f2f, "list background" },
    };

    for (const auto& entry : table)
        EXPECT_EQ (laf.findColour (entry.id).getARGB(), entry.argb) << entry.name;
}

TEST_F (TesselLookAndFeelTest, ChangesTheSchemeWidgetBackgroundWithoutReapplyingTheScheme)
{
    using Scheme = juce::LookAndFeel_V4::ColourScheme;
    // White at 60 per cent, 0x99 = 153 of 255. Applying a whole scheme makes JUCE set its colour
    // table again, which would overwrite the family's entries; the checks below show that the
    // table has not followed this change.
    EXPECT_EQ (laf.getCurrentColourScheme().getUIColour (Scheme::widgetBackground).getARGB(), 0x99ffffffu);

    // Entries outside the family table keep what the dark scheme gave them.
    juce::LookAndFeel_V4 dark;
    EXPECT_EQ (laf.findColour (juce::TextEditor::textColourId), dark.findColour (juce::TextEditor::textColourId));
    EXPECT_EQ (laf.findColour (juce::Slider::textBoxHighlightColourId).getARGB(), 0x00424242u);
    EXPECT_NE (dark.findColour (juce::TextEditor::textColourId).getARGB(), 0x99ffffffu);
}

TEST_F (TesselLookAndFeelTest, LabelFontIsBoldAtFifteenInTheDefaultSansSerif)
{
    EXPECT_TRUE (laf.labelFont.isBold());
    EXPECT_FLOAT_EQ (laf.labelFont.getHeight(), 15.0f);

    // Either an empty name or JUCE's sans-serif placeholder leaves the choice of the real face to
    // the look-and-feel, which is asked for it below.
    const auto name = laf.labelFont.getTypefaceName();
    EXPECT_TRUE (name.isEmpty() || name == juce::Font::getDefaultSansSerifFontName()) << name;

    // Installing the look-and-feel must not make the embedded face everyone's default.
    EXPECT_NE (laf.getTypefaceForFont (laf.labelFont)->getName(), embeddedRegular()->getName());
}

TEST_F (TesselLookAndFeelTest, TitleFontIsTheEmbeddedRegularFaceAtThirtySix)
{
    const auto regular = embeddedRegular();
    EXPECT_EQ (laf.titleFont.getTypefaceName(), regular->getName());
    EXPECT_EQ (laf.titleFont.getTypefaceStyle(), regular->getStyle());
    EXPECT_FLOAT_EQ (laf.titleFont.getHeight(), 36.0f);
    EXPECT_FALSE (laf.titleFont.isBold());
    EXPECT_EQ (laf.footerHeight, 40);
}

// The footer's three texts must land in the rectangles the window's layout is made for; the
// reference draws each text straight into its expected rectangle.
TEST_F (TesselLookAndFeelTest, FooterDrawsVersionMakerAndProductInTheirRectangles)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<float> version, maker, product;
    };
    // The text area is the window less 10 px at each side and 5 px above and below: 350 x 410
    // gives (10, 5, 330, 400), split at x = 10 + 165 = 175. The maker's rectangle reaches 2 px
    // higher and lower, down to 407.
    const Case cases[] = {
        { 350, 410, { 10, 5, 330, 400 }, { 10, 3, 165, 404 }, { 175, 5, 165, 400 } },
        { 351, 410, { 10, 5, 331, 400 }, { 10, 3, 165, 404 }, { 175, 5, 166, 400 } }, // odd width: 165 | 166
    };

    const auto regular = embeddedRegular();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));

        const auto footer = ImageProbe::render (
            c.width, c.height, [&] (juce::Graphics& g) {
                laf.drawFooter (g, { 0, 0, c.width, c.height }, "Sibilix");
            },
            ground);

        const auto reference = ImageProbe::render (
            c.width, c.height, [&] (juce::Graphics& g) {
                g.setColour (juce::Colour (0xff787878));
                g.setFont (TesselLookAndFeel::makeFont (versionFace(), 15.0f, juce::Font::plain));
                // drawFooter() is given the product name alone, so the version text is its own;
                // this literal has to change together with it.
                g.drawText ("1.2.2", c.version, juce::Justification::bottomRight, false);
                g.setColour (juce::Colour (0xff00d6d6));
                g.setFont (TesselLookAndFeel::makeFont (regular, 36.0f));
                g.drawText ("Zentrik", c.maker, juce::Justification::bottomRight, false);
                g.setColour (juce::Colour (0xff787878));
                g.setFont (TesselLookAndFeel::makeFont (regular, 24.0f));
                g.drawText ("Sibilix", c.product, juce::Justification::bottomLeft, false);
            },
            ground);

        footer.saveIfRequested ("footer-" + juce::String (c.width));
        // No tolerance is needed, since both images come from the same text renderer at the same
        // size on the same ground.
        EXPECT_EQ (footer.maxDifference (reference), 0);
    }
}

TEST_F (TesselLookAndFeelTest, FooterTextsMeetAtTheMiddleOnTheBottomMargin)
{
    const auto footer = ImageProbe::render (
        350, 410, [this] (juce::Graphics& g) {
            laf.drawFooter (g, { 0, 0, 350, 410 }, "Sibilix");
        },
        ground);

    // The maker's word is the one text in the accent colour. The two grey texts are told apart by
    // where they lie, x 175 to 265 and 290 to 350.
    const auto maker = footer.bounds (ImageProbe::isNear (TesselColours::accent, 60));
    const auto greyInk = ImageProbe::differsFrom (ground, 8);
    const auto product = footer.bounds (greyInk, { 175, 0, 90, 410 });
    const auto version = footer.bounds (greyInk, { 290, 0, 60, 410 });

    ASSERT_FALSE (maker.isEmpty());
    ASSERT_FALSE (product.isEmpty());
    ASSERT_FALSE (version.isEmpty()) << "the version's face did not resolve";

    EXPECT_LE (maker.getRight(), 175);
    EXPECT_GE (maker.getRight(), 168);
    EXPECT_LE (product.getX(), 180);
    EXPECT_LE (version.getRight(), 340);
    EXPECT_GE (version.getRight(), 334);

    // All three sit in the 40-pixel strip at the bottom, on its 5-pixel margin.
    for (auto r : { maker, product, version })
    {
        // The strip starts at 410 - 40 = 370, and 407 is the bottom of the maker's rectangle, 3 +
        // 404.
        EXPECT_GE (r.getY(), 370);
        EXPECT_LE (r.getBottom(), 407);
    }

    // The product name is smaller than the maker's word: 24 against 36.
    EXPECT_LT (product.getHeight(), maker.getHeight());
}

TEST_F (TesselLookAndFeelTest, FooterInATinyAreaDrawsNothing)
{
    // Less the margins of 10 and 5, the first size leaves 0 x 0 and the others would be negative,
    // so there is no room for text.
    for (auto size : { juce::Point<int> (20, 10), juce::Point<int> (12, 4), juce::Point<int> (0, 0) })
    {
        const auto image = ImageProbe::render (30, 20, [&] (juce::Graphics& g) {
            laf.drawFooter (g, { 0, 0, size.x, size.y }, "Sibilix");
        });

        EXPECT_EQ (image.count (ImageProbe::differsFrom (juce::Colours::transparentBlack)), 0) << size.toString();
    }
}

TEST_F (TesselLookAndFeelTest, PanelShadowFallsBelowTheRoundedRectangle)
{
    // At least 40 px stay free on each side, enough for the whole shadow, so the image's edge
    // cannot cut it off.
    const juce::Rectangle<int> panel { 40, 40, 120, 80 };
    const auto image = ImageProbe::render (200, 200, [&] (juce::Graphics& g) {
        laf.drawShadowForRoundedRect (g, panel, 8.0f);
    });
    image.saveIfRequested ("panel-shadow");

    const auto alphaAt = [&] (int x, int y) { return (int) image.at (x, y).getAlpha(); };

    // Black only, offset downwards by 5, so the bottom edge carries more shadow than the top.
    EXPECT_EQ (image.count ([] (juce::Colour c) { return c.getAlpha() > 0 && (c.getRed() | c.getGreen() | c.getBlue()) != 0; }), 0);
    // Both samples lie 3 px outside the panel, at y = 123 and y = 37, so a difference comes from
    // the offset and not from the distance.
    EXPECT_GT (alphaAt (100, panel.getBottom() + 3), alphaAt (100, panel.getY() - 3));
    EXPECT_GT (alphaAt (100, panel.getBottom() + 3), 0);
    // The radius ends the shadow about 15 pixels beyond the shape.
    EXPECT_EQ (alphaAt (100, panel.getBottom() + 5 + 18), 0);
    EXPECT_EQ (alphaAt (panel.getX() - 18, 80), 0);
    // Strongest inside the shape, where the caller then paints the panel over it; at most 0x4c.
    EXPECT_LE (alphaAt (100, 85), 0x4c);
    // The panel's centre is (100, 80); 5 px lower is the middle of the shadow, where the blur has
    // taken away least. 0x4c = 76 is 30 per cent of 255.
    EXPECT_GE (alphaAt (100, 85), 0x40);
}
