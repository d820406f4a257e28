/*
 * Renders level meters off screen and checks their scale marks, bar, peak line, gradient, outline
 * and repaint counts against exact rows, colours and numbers. Most tests build a meter through
 * makeMeter or makeBareMeter, set levels, then turn the image into runs of matching rows with
 * rowsWhere and compare those with positions worked out from the meter's height and decibel floor.
 * Image rows count from the top, and a run leaves out its end row. Order matters: a changed floor
 * reaches the bar at the next call of setLevels that brings new values, so floors are set before
 * levels.
 */
#include "editor/LevelMeter.h"
#include "editor/TesselColours.h"

#include "support/ImageProbe.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

// Reaches into the meter's own members. The two flag setters assign directly, so no repaint or
// recalculation follows; tests set these flags before the render that depends on them.
struct LevelMeterTestAccess
{
    static float levelProportion (const LevelMeter& m) { return m.levelProportion; }
    static float peakProportion (const LevelMeter& m) { return m.peakProportion; }
    static void setShowTickLines (LevelMeter& m, bool show) { m.showTickLines = show; }
    static void setUseGradient (LevelMeter& m, bool use) { m.useGradient = use; }
    static const juce::ColourGradient& gradient (const LevelMeter& m) { return m.gradient; }
};

namespace
{
// Stands for "nothing drawn" in the difference checks, and is the ground beneath the hand-drawn
// reference labels, so it must match the rendered background exactly.
const juce::Colour meterGround { 0xff171717 };
const juce::Colour levelGreen { 0xff005b00 };
const juce::Colour gainRed { 0xffb60000 };

enum class Kind
{
    level,
    gain
};

// A 30 x 360 meter set up as the plug-in window sets up its band-level or gain meter.
std::unique_ptr<LevelMeter> makeMeter (Kind kind)
{
    auto meter = std::make_unique<LevelMeter>();
    meter->setSize (30, 360);
    meter->setShowScaleText (true);

    if (kind == Kind::gain)
    {
        meter->setFillFromTop (true);
        meter->setMinimumDecibels (-20.0f);
        // A bar hanging from the top is empty at 0 dB and grows downwards as the level falls, so
        // this starts the gain meter with no bar. It follows the new floor because the proportions
        // are worked out when levels change.
        meter->setLevels (0.0f, 0.0f);
    }
    else
    {
        meter->setMinimumDecibels (-60.0f);
    }

    meter->setBarColour (kind == Kind::gain ? gainRed : levelGreen);
    meter->setDrawOutline (false);
    meter->setMode (2);
    meter->setScaleColour (TesselColours::midGrey);
    return meter;
}

// A meter that draws its bar alone, so that the bar can be measured in any column.
std::unique_ptr<LevelMeter> makeBareMeter (Kind kind)
{
    auto meter = makeMeter (kind);
    meter->setShowScaleText (false);
    // With the text off, tick lines would take its place and cut across the bar, so both have to
    // go.
    LevelMeterTestAccess::setShowTickLines (*meter, false);
    return meter;
}

// Returns the vertical runs of rows that match the predicate over the meter's full area. The image
// name only concerns saving a picture and has no effect on the runs.
std::vector<juce::Range<int>> rowsWhere (LevelMeter& meter, const ImageProbe::Predicate& predicate, juce::String imageName = {})
{
    const auto image = ImageProbe::render (meter);
    if (imageName.isNotEmpty())
        image.saveIfRequested (imageName);
    return image.rowRuns (predicate, { 0, 0, meter.getWidth(), meter.getHeight() });
}

// Halves in whole numbers, so a one-row line at 36, held as 36 to 37, gives 36, and a two-row line
// from 35 to 37 gives 36 as well.
std::vector<int> centresOf (const std::vector<juce::Range<int>>& runs)
{
    std::vector<int> centres;
    for (auto r : runs)
        centres.push_back ((r.getStart() + r.getEnd()) / 2);
    return centres;
}

void expectCentresNear (const std::vector<juce::Range<int>>& runs, const std::vector<int>& expected, int tolerance)
{
    const auto centres = centresOf (runs);
    // Stops before the loop could index past the shorter list. A fatal assertion leaves just this
    // helper, so the calling test carries on after a failure here.
    ASSERT_EQ (centres.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (centres[i], expected[i], tolerance) << "mark " << i;
}

// Rows follow from 360 pixels over the range: 60 dB puts 6 dB at 36 pixels, while 20 dB puts 6 dB
// at 108. Changing the size or floors in makeMeter means working these out again.
const std::vector<int> levelMarks { 36, 72, 108, 144, 180, 216, 252, 288, 324 }; // 6 to 54 dB; none at 360
const std::vector<int> gainMarks { 108, 216, 324 };                              // 6, 12 and 18 dB

class LevelMeterTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so JUCE's GUI side is up before the test body
    // runs and goes down after the meters local to that body are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (LevelMeterTest, ScaleLabelsStandEverySixDecibelsAboveTheFloor)
{
    struct Case
    {
        Kind kind;
        const std::vector<int>& marks;
        const char* name;
    };
    const Case cases[] = { { Kind::level, levelMarks, "level-meter" }, { Kind::gain, gainMarks, "gain-meter" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto meter = makeMeter (c.kind);

        // Both bars start empty, so everything but the ground is the scale.
        const auto runs = rowsWhere (*meter, ImageProbe::differsFrom (meterGround), c.name);
        expectCentresNear (runs, c.marks, 2);

        for (auto r : runs)
            EXPECT_LE (r.getLength(), 11) << "one line of 11-pixel text";
    }
}

TEST_F (LevelMeterTest, ScaleLabelsReadTheDecibelsBelowZero)
{
    auto meter = makeMeter (Kind::level);
    const auto drawn = ImageProbe::render (*meter);

    const auto expected = ImageProbe::render (
        30, 360, [] (juce::Graphics& g) {
            g.setColour (TesselColours::midGrey);
            g.setFont (g.getCurrentFont().withHeight (11.0f));
            for (int k = 1; k <= 9; ++k)
                g.drawText ("- " + juce::String (6 * k) + " -", juce::Rectangle<int> (0, 36 * k - 7, 30, 15),
                            juce::Justification::centred, true);
        },
        meterGround);

    EXPECT_EQ (drawn.maxDifference (expected), 0);
}

TEST_F (LevelMeterTest, TickLinesTakeThePlaceOfLabelsWhenTheTextIsOff)
{
    for (auto kind : { Kind::level, Kind::gain })
    {
        auto meter = makeMeter (kind);
        // Nothing here has touched the tick line flag yet, so the lines found next also show that
        // it is on by default.
        meter->setShowScaleText (false);

        const auto runs = rowsWhere (*meter, ImageProbe::differsFrom (meterGround));
        expectCentresNear (runs, kind == Kind::gain ? gainMarks : levelMarks, 1);

        for (auto r : runs)
            EXPECT_LE (r.getLength(), 2) << "a one-pixel line";

        LevelMeterTestAccess::setShowTickLines (*meter, false);
        EXPECT_TRUE (rowsWhere (*meter, ImageProbe::differsFrom (meterGround)).empty());
    }
}

TEST_F (LevelMeterTest, BarLengthFollowsTheLevelOverTheRange)
{
    struct Case
    {
        Kind kind;
        float decibels;
        juce::Range<int> bar;
    };
    // A level bar covers (dB - floor) / -floor of the height from the bottom, so -30 over 60 dB is
    // half, rows 180 to 359. A gain bar covers dB / floor from the top, so -6 over 20 dB is 0.3,
    // rows 0 to 107. Both are held between empty and full.
    const Case cases[] = {
        { Kind::level, -30.0f, { 180, 360 } }, // half
        { Kind::level, -60.0f, {} },
        { Kind::level, -100.0f, {} },      // below the floor: no bar
        { Kind::level, 6.0f, { 0, 360 } }, // above 0 dB: full height
        { Kind::gain, -6.0f, { 0, 108 } }, // 0.3 of the height, down to the mark of 6
        { Kind::gain, 0.0f, {} },
        { Kind::gain, -20.0f, { 0, 360 } },
        { Kind::gain, -35.0f, { 0, 360 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.kind == Kind::gain ? "gain " : "level ") + juce::String (c.decibels) + " dB");
        auto meter = makeBareMeter (c.kind);
        meter->setLevels (c.decibels, c.decibels);

        const auto runs = rowsWhere (*meter, ImageProbe::isNear (c.kind == Kind::gain ? gainRed : levelGreen),
                                     (c.kind == Kind::gain ? "gain-bar" : "level-bar") + juce::String (c.decibels));

        // An empty expected range means no bar at all, so there is no first run to look at and the
        // case ends here.
        if (c.bar.isEmpty())
        {
            EXPECT_TRUE (runs.empty());
            continue;
        }

        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0], c.bar);
    }
}

TEST_F (LevelMeterTest, PeakLineInModeZeroTurnsRedAboveMinusThreeDecibels)
{
    struct Case
    {
        float peak;
        juce::Colour colour;
        int y;
    };
    // The colour changes strictly above -3 dB: -3 itself is still white. Its row is 360 - 360 *
    // 57/60 = 18.
    const Case cases[] = {
        { -2.0f, juce::Colour (0xffff0000), 12 }, // 360 - 360 * 58/60
        { -3.0f, juce::Colour (0xffffffff), 18 },
        { -30.0f, juce::Colour (0xffffffff), 180 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.peak) + " dB");
        auto meter = makeBareMeter (Kind::level);
        meter->setMode (0);
        // The level sits on the floor, so the bar is empty and the peak line is the one thing that
        // differs from the ground.
        meter->setLevels (-60.0f, c.peak);

        const auto image = ImageProbe::render (*meter);
        const auto runs = image.rowRuns (ImageProbe::differsFrom (meterGround), { 0, 0, 30, 360 });
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_NEAR ((runs[0].getStart() + runs[0].getEnd()) / 2.0, c.y, 1.0);
        EXPECT_LE (runs[0].getLength(), 4) << "3 pixels thick";
        EXPECT_EQ (image.at (15, c.y), c.colour);
        // The far left column, one row above the centre, shows that the line spans to the edge and
        // is thicker than a single row.
        EXPECT_EQ (image.at (0, c.y - 1), c.colour);
    }

    // No peak line in the window's mode 2, nor for a bar hanging from the top.
    auto meter = makeBareMeter (Kind::level);
    meter->setLevels (-60.0f, -2.0f);
    EXPECT_TRUE (rowsWhere (*meter, ImageProbe::differsFrom (meterGround)).empty());

    meter->setMode (0);
    meter->setFillFromTop (true);
    // At 0 dB the hanging bar is empty, and a peak of -2 is above the red threshold, so any peak
    // line drawn would show up as red.
    meter->setLevels (0.0f, -2.0f);
    EXPECT_TRUE (rowsWhere (*meter, ImageProbe::isNear (juce::Colour (0xffff0000))).empty());
}

TEST_F (LevelMeterTest, RepaintsOnlyWhenSomethingShownChanges)
{
    auto meter = makeMeter (Kind::level);
    auto& repaints = RepaintCounter::attachTo (*meter);
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int repaints;
    };
    // All steps act on one meter, so each starts from the state left by those before it and their
    // order matters. "Same mode" and "same scale colour" repeat what makeMeter set.
    const Step steps[] = {
        { "first levels", [&] { meter->setLevels (-30.0f, -20.0f); }, 1 },
        { "same levels again", [&] { meter->setLevels (-30.0f, -20.0f); }, 0 },
        { "new peak only", [&] { meter->setLevels (-30.0f, -21.0f); }, 1 },
        { "not a number", [&] { meter->setLevels (nan, nan); }, 1 },
        { "not a number again", [&] { meter->setLevels (nan, nan); }, 1 },
        { "same scale colour", [&] { meter->setScaleColour (TesselColours::midGrey); }, 0 },
        { "new scale colour", [&] { meter->setScaleColour (juce::Colours::white); }, 1 },
        { "same mode", [&] { meter->setMode (2); }, 0 },
        { "new mode", [&] { meter->setMode (0); }, 1 },
        { "bar colour", [&] { meter->setBarColour (juce::Colours::blue); }, 0 },
        { "floor", [&] { meter->setMinimumDecibels (-40.0f); }, 0 },
    };

    for (const auto& step : steps)
    {
        repaints.reset();
        step.act();
        EXPECT_EQ (repaints.total(), step.repaints) << step.what;
    }
}

TEST_F (LevelMeterTest, NewFloorTakesEffectAtTheNextChangedLevels)
{
    auto meter = makeBareMeter (Kind::level);
    meter->setLevels (-30.0f, -30.0f);
    meter->setMinimumDecibels (-20.0f);

    // Against the new floor of -20 a level of -30 would be an empty bar, yet the half worked out
    // against -60 stays.
    EXPECT_FLOAT_EQ (LevelMeterTestAccess::levelProportion (*meter), 0.5f);
    EXPECT_FLOAT_EQ (LevelMeterTestAccess::peakProportion (*meter), 0.5f);
    EXPECT_EQ (rowsWhere (*meter, ImageProbe::isNear (levelGreen)).front(), juce::Range<int> (180, 360));

    meter->setLevels (-30.0f, -30.0f); // unchanged: still the old proportions
    EXPECT_FLOAT_EQ (LevelMeterTestAccess::levelProportion (*meter), 0.5f);

    // New values bring the floor into play: (-15 + 20) / 20 = 0.25, which is 90 of 360 rows, from
    // 270 down.
    meter->setLevels (-15.0f, -15.0f);
    EXPECT_FLOAT_EQ (LevelMeterTestAccess::levelProportion (*meter), 0.25f);
    EXPECT_EQ (rowsWhere (*meter, ImageProbe::isNear (levelGreen)).front(), juce::Range<int> (270, 360));
}

TEST_F (LevelMeterTest, GradientRunsGreenYellowRedUpTheMeter)
{
    struct Stop
    {
        double position;
        juce::uint32 argb;
    };
    struct Case
    {
        float floor;
        std::vector<Stop> stops;
    };
    // Positions are (dB - floor) / -floor, so with a floor of -60 the inner stops lie at -30, -24,
    // -6 and -3 dB. With -20, the one at -24 lands at -0.2, below the bottom, and its yellow
    // becomes the colour at 0, while -6 moves to 0.7 and -3 to 0.85.
    const Case cases[] = {
        { -60.0f, { { 0.0, 0xff008000 }, { 0.5, 0xff008000 }, { 0.6, 0xffffff00 }, { 0.9, 0xffffff00 }, { 0.95, 0xffff0000 }, { 1.0, 0xffff0000 } } },
        // Stops that fall below the bottom replace the first one.
        { -20.0f, { { 0.0, 0xffffff00 }, { 0.7, 0xffffff00 }, { 0.85, 0xffff0000 }, { 1.0, 0xffff0000 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.floor) + " dB");
        LevelMeter meter;
        meter.setMinimumDecibels (c.floor);
        const auto& gradient = LevelMeterTestAccess::gradient (meter);

        ASSERT_EQ (gradient.getNumColours(), (int) c.stops.size());
        for (int i = 0; i < gradient.getNumColours(); ++i)
        {
            // The tolerance is finer than float precision, so the positions have to be worked out
            // in double: 0.6 as a float is already off by about 2e-8.
            EXPECT_NEAR (gradient.getColourPosition (i), c.stops[(size_t) i].position, 1e-12) << "stop " << i;
            EXPECT_EQ (gradient.getColour (i).getARGB(), c.stops[(size_t) i].argb) << "stop " << i;
        }
    }

    // Placed on the meter's own area, bottom to top, wherever the meter stands in its parent.
    LevelMeter meter;
    meter.setBounds (5, 10, 30, 360);
    // These are the meter's own coordinates. In the parent's, the foot would be at (5, 370) and
    // the colours would shift with the position.
    EXPECT_EQ (LevelMeterTestAccess::gradient (meter).point1, juce::Point<float> (0.0f, 360.0f));
    EXPECT_EQ (LevelMeterTestAccess::gradient (meter).point2, juce::Point<float> (0.0f, 0.0f));

    // Switched on, a full bar shows it: green at the foot, red at the head.
    LevelMeterTestAccess::setUseGradient (meter, true);
    LevelMeterTestAccess::setShowTickLines (meter, false);
    meter.setLevels (0.0f, 0.0f);
    const auto image = ImageProbe::render (meter);
    EXPECT_EQ (image.at (15, 359).getGreen(), 0x80);
    EXPECT_EQ (image.at (15, 0).getRed(), 0xff);
    EXPECT_EQ (image.at (15, 0).getGreen(), 0);
}

TEST_F (LevelMeterTest, GradientStopsStandAtTheSameHeightsWhereverTheMeterIsPlaced)
{
    const auto fullGradientBar = [] (juce::Point<int> topLeft) {
        auto meter = std::make_unique<LevelMeter>();
        meter->setBounds ({ topLeft.x, topLeft.y, 30, 200 });
        LevelMeterTestAccess::setUseGradient (*meter, true);
        LevelMeterTestAccess::setShowTickLines (*meter, false);
        meter->setLevels (0.0f, 0.0f);
        return meter;
    };

    // Pure green fills the lower half of the meter: rows 100 to 199 at a height of 200.
    const auto pureGreen = [] (LevelMeter& m) { return rowsWhere (m, ImageProbe::isNear (juce::Colour (0xff008000))); };
    auto atOrigin = fullGradientBar ({ 0, 0 });
    ASSERT_EQ (pureGreen (*atOrigin), (std::vector<juce::Range<int>> { { 100, 200 } }));
    const auto reference = ImageProbe::render (*atOrigin);

    auto placed = fullGradientBar ({ 10, 10 });
    EXPECT_EQ (ImageProbe::render (*placed).maxDifference (reference), 0);

    // Moved without a change of size.
    placed->setTopLeftPosition (40, 75);
    EXPECT_EQ (ImageProbe::render (*placed).maxDifference (reference), 0);
    EXPECT_EQ (pureGreen (*placed), pureGreen (*atOrigin));
}

TEST_F (LevelMeterTest, OutlineIsOnePixelOfAccentRoundTheMeter)
{
    auto meter = makeBareMeter (Kind::level);
    meter->setDrawOutline (true);
    const auto image = ImageProbe::render (*meter);

    // One point in the middle region of each edge, on the outermost pixel; the check at x = 1
    // afterwards shows that the left line is no thicker than that.
    for (auto p : { juce::Point<int> (0, 100), juce::Point<int> (29, 100), juce::Point<int> (15, 0), juce::Point<int> (15, 359) })
        EXPECT_EQ (image.at (p.x, p.y).getARGB(), 0xff00d6d6u) << p.toString();

    EXPECT_EQ (image.at (1, 100), meterGround);
}

TEST_F (LevelMeterTest, AnAbsurdlyWideRangeStillPaintsPromptly)
{
    // Marks closer than a pixel would otherwise keep the scale loop going for ever.
    auto meter = makeMeter (Kind::level);
    // Over 360 pixels, 6 dB is then about 2e-27 of a pixel, too small a step to change a float row
    // position. A scale loop that relied on such steps would hang this test instead of failing it.
    meter->setMinimumDecibels (-1.0e30f);
    meter->setLevels (-10.0f, -10.0f);

    const auto image = ImageProbe::render (*meter);
    // Measured against so low a floor, -10 dB rounds to a proportion of 1, so the bar fills the
    // meter and no pixel of the ground is left.
    EXPECT_EQ (image.count (ImageProbe::differsFrom (meterGround)), 30 * 360);
}
