/*
 * Checks a knob whose travel runs backwards, so that +180 degrees lies at its start and -180 at
 * its end. Two paths are covered: the conversion methods called directly, and the text box, whose
 * synchronous notification has changed the knob's value before type() returns. The last test
 * paints the knob and finds its thumb by colour to tell which way it turned.
 */
#include "editor/Slider_reverse.h"

#include "support/ImageProbe.h"

#include <gtest/gtest.h>

namespace
{
// The azimuth knob as the plug-in window sets it up.
class Slider_reverseTest : public ::testing::Test
{
protected:
    Slider_reverseTest()
    {
        knob.setSliderStyle (juce::Slider::Rotary);
        // JUCE measures rotary angles clockwise from twelve o'clock, so pi to 3 pi is one whole
        // turn from six o'clock round to six o'clock, with 0 degrees in the middle at the top.
        knob.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 55, 20);
        knob.setRange (-180.0, 180.0, 0.1);
        knob.setTextValueSuffix (juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));
        knob.setSize (83, 75);
    }

    juce::Label& textBox()
    {
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;

        throw std::runtime_error ("the knob has no text box");
    }

    // As when the user types into the text box and presses return.
    void type (const juce::String& text) { textBox().setText (text, juce::sendNotificationSync); }

    // Declared before the knob, so JUCE is running when the knob is built and is shut down after
    // it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    Slider_reverse knob;
};

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
} // namespace

TEST_F (Slider_reverseTest, LargestValueLiesAtTheStartOfTheTravel)
{
    struct Case
    {
        double proportion, value;
    };
    const Case cases[] = { { 0.0, 180.0 }, { 0.25, 90.0 }, { 0.5, 0.0 }, { 0.75, -90.0 }, { 1.0, -180.0 } };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (knob.proportionOfLengthToValue (c.proportion), c.value, 1e-9) << c.proportion;
        EXPECT_NEAR (knob.valueToProportionOfLength (c.value), c.proportion, 1e-12) << c.value;
    }

    // Out of range both ways is held at the ends.
    EXPECT_NEAR (knob.proportionOfLengthToValue (1.5), -180.0, 1e-9);
    EXPECT_NEAR (knob.valueToProportionOfLength (250.0), 0.0, 1e-12);
}

TEST_F (Slider_reverseTest, TypedAnglesAreReadAndWrappedIntoTheCircle)
{
    // read is what the text converts to; value is what the knob holds after its own step of 0.1
    // has been applied.
    struct Case
    {
        juce::String text;
        double read;
        double value;
    };
    // Results lie from -180 up to but not including 180: 190 - 360 = -170, -190 + 360 = 170, and
    // 180 itself becomes -180.
    const Case cases[] = {
        { "90", 90.0, 90.0 },
        { utf8 ("90\xc2\xb0"), 90.0, 90.0 }, // the suffix is removed
        { "  +45", 45.0, 45.0 },
        { "+ +12.5", 12.5, 12.5 },
        { "-30", -30.0, -30.0 },
        { "180", -180.0, -180.0 },
        { "190", -170.0, -170.0 },
        { "270", -90.0, -90.0 },
        { "360", 0.0, 0.0 },
        { "540", -180.0, -180.0 },
        { "-180", -180.0, -180.0 },
        { "-190", 170.0, 170.0 }, // negative angles wrap like positive ones
        { "-270", 90.0, 90.0 },
        { "-350", 10.0, 10.0 },
        { "-360", 0.0, 0.0 },
        { "-540", -180.0, -180.0 }, // as 540 does
        { "-720.5", -0.5, -0.5 },
        { "-179.9", -179.9, -179.9 },
        { "abc", 0.0, 0.0 },
        { "1,5", 1.0, 1.0 }, // the comma ends the number
        { "12-3", 12.0, 12.0 },
        { "33.33", 33.33, 33.3 }, // rounded to the step
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_NEAR (knob.getValueFromText (c.text), c.read, 1e-9);

        // No case expects 7, so a typed text that changed nothing would show up here.
        knob.setValue (7.0, juce::dontSendNotification);
        type (c.text);
        EXPECT_NEAR (knob.getValue(), c.value, 1e-9);
    }
}

TEST_F (Slider_reverseTest, ANumberTooLongToReadLeavesTheValueAlone)
{
    knob.setValue (42.0, juce::dontSendNotification);
    // 400 nines exceed the largest finite double, about 1.8e308; reading them must then give back
    // the knob's present value.
    const auto huge = juce::String::repeatedString ("9", 400);

    EXPECT_DOUBLE_EQ (knob.getValueFromText (huge), 42.0);
    type (huge);
    EXPECT_DOUBLE_EQ (knob.getValue(), 42.0);
    type ("-" + huge);
    EXPECT_DOUBLE_EQ (knob.getValue(), 42.0);
}

TEST_F (Slider_reverseTest, PositiveAnglesTurnTheKnobAnticlockwise)
{
    // Drawn by the framework's own knob, whose thumb marks the value's angle.
    juce::LookAndFeel_V4 plain;
    plain.setColour (juce::Slider::thumbColourId, juce::Colour (0xffff00ff));
    knob.setLookAndFeel (&plain);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setSize (100, 100);

    struct Case
    {
        double value;
        juce::Point<float> direction;
        const char* where;
    };
    // Screen y grows downwards, so up is -1. For 90 the proportion is 0.25 and the angle pi + 0.25
    // * 2 pi = 1.5 pi, which is nine o'clock.
    const Case cases[] = {
        { 0.0, { 0.0f, -1.0f }, "12 o'clock" },
        { 90.0, { -1.0f, 0.0f }, "9 o'clock" },
        { -90.0, { 1.0f, 0.0f }, "3 o'clock" },
        { 180.0, { 0.0f, 1.0f }, "6 o'clock" },
    };

    for (const auto& c : cases)
    {
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = ImageProbe::render (knob);
        image.saveIfRequested ("azimuth-" + juce::String (c.value));

        const auto thumb = image.bounds (ImageProbe::isNear (juce::Colour (0xffff00ff), 60));
        ASSERT_FALSE (thumb.isEmpty()) << c.where;
        const auto offset = thumb.toFloat().getCentre() - juce::Point<float> (50.0f, 50.0f);
        EXPECT_GT (offset.getDistanceFromOrigin(), 20.0f) << c.where;
        // The cosine of the angle between the two directions; above 0.98 means they are within
        // about 11 degrees of each other.
        EXPECT_GT ((offset / offset.getDistanceFromOrigin()).getDotProduct (c.direction), 0.98f) << c.where;
    }

    // plain is local to this test while the knob lives on in the fixture, so it is detached before
    // it is destroyed.
    knob.setLookAndFeel (nullptr);
}
