/*
 * Paints sliders, knobs, buttons, tick boxes, text editor outlines, resizers and tabs through the
 * look-and-feel and checks chosen pixels against expected colours. One global environment keeps
 * JUCE running for all tests, and the fixture makes its look-and-feel the default for the length
 * of one test. Most tests hand a drawing method to draw(), which paints it four times larger over
 * the panel colour; snapshot() paints a whole component over transparency instead. Case tables
 * give their points in the drawing's own coordinates, and Canvas converts them to pixels.
 */
#include "editor/TesselColours.h"
#include "editor/TesselLookAndFeel.h"
#include "host/JuceCompat.h"
#include "support/ImageProbe.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
#if JUCE_LINUX
// A bare X server (no window manager) lacks the window-manager atoms that the framework
// looks up without creating, and it fails to create windows then; interning them first
// lets an alert window exist in these tests.
class WindowManagerAtoms
{
public:
    // Loads libX11 at run time and interns the atoms over a connection of its own. If the library,
    // one of the three functions or the display cannot be had, display stays null, no atoms are
    // made and the destructor has nothing to close.
    WindowManagerAtoms()
    {
        if (! x11.open ("libX11.so.6"))
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        const auto openDisplay = (OpenDisplay) x11.getFunction ("XOpenDisplay");
        const auto internAtom = (InternAtom) x11.getFunction ("XInternAtom");
        closeDisplay = (CloseDisplay) x11.getFunction ("XCloseDisplay");

        if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
            return;

        // A null name makes Xlib use the DISPLAY variable. XInternAtom() waits for the server's
        // answer, and its last argument 0 tells the server to create a name it does not know, so
        // the atoms exist once this constructor returns.
        display = openDisplay (nullptr);

        if (display != nullptr)
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                "_NET_WM_STATE_HIDDEN" })
                internAtom (display, name, 0);
    }

    // The connection stays open until the framework has shut down, so that the server
    // does not reset and forget the atoms meanwhile.
    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

private:
    using CloseDisplay = int (*) (void*);

    // Keeps the library loaded for as long as closeDisplay points into it; members are destroyed
    // after the destructor's body, which makes the last call.
    juce::DynamicLibrary x11;
    CloseDisplay closeDisplay = nullptr;
    void* display = nullptr;
};
#else
struct WindowManagerAtoms
{};
#endif

// Owns what the whole test run shares. googletest calls SetUp() before the first test and
// TearDown() after the last, so JUCE is started and shut down once and not around each test.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        atoms = std::make_unique<WindowManagerAtoms>();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        // The reverse of SetUp(): JUCE closes its own connection while the one in atoms is still
        // open. Without these calls both would live until googletest deletes the environment.
        gui.reset();
        atoms.reset();
    }

private:
    std::unique_ptr<WindowManagerAtoms> atoms;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// Runs while the program's globals are initialised, so the environment is registered before the
// tests start. googletest takes ownership and deletes it; the variable exists to have the call
// made.
[[maybe_unused]] auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment);

// Drawings are rendered four times larger, so that every pixel sampled below lies wholly
// inside or wholly outside the strokes and marks it is meant to find.
constexpr int scale = 4;

const juce::Colour panel = TesselColours::baseGrey;
const juce::Colour accent = TesselColours::accent;
const juce::Colour grey = TesselColours::midGrey;
// The accent as a disabled control shows it, equal to the accent darkened by 0.4: 214 / 1.4 =
// 152.9, cut to 152 = 0x98.
const juce::Colour dimmed { 0xff009898 };
const juce::Colour nothing { 0x00000000 };

// A drawing rendered at four times its size; at() reads the pixel holding a point of the
// drawing's own coordinates.
struct Canvas
{
    juce::Colour at (float x, float y) const
    {
        // The point (15, 99.6) becomes pixel (60, 398), which covers y 99.5 to 99.75, so a probe
        // resolves a quarter of a unit. floor() keeps a slightly negative coordinate from being
        // cut to pixel 0, as a plain cast would do.
        return probe.at ((int) std::floor (x * (float) scale), (int) std::floor (y * (float) scale));
    }

    juce::Colour at (juce::Point<float> p) const { return at (p.x, p.y); }

    juce::Rectangle<int> scaled (juce::Rectangle<float> area) const
    {
        return (area * (float) scale).getSmallestIntegerContainer();
    }

    ImageProbe probe;
};

Canvas draw (int width, int height, const std::function<void (juce::Graphics&)>& paint, juce::Colour background = panel)
{
    return { ImageProbe::render (
        width * scale, height * scale, [&paint] (juce::Graphics& g) {
            // The scale is applied as a transform, so the drawing method still works with its
            // normal sizes and its strokes grow with everything else.
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            paint (g);
        },
        background) };
}

Canvas snapshot (juce::Component& component)
{
    return { ImageProbe (component.createComponentSnapshot (component.getLocalBounds(), true, (float) scale)) };
}

juce::String hex (juce::Colour c) { return "0x" + c.toDisplayString (true).toLowerCase(); }

::testing::AssertionResult looksLike (juce::Colour actual, juce::Colour expected, int tolerance = 4)
{
    // A small tolerance absorbs the rounding of blended colours. On failure the result carries
    // both colours as hex text, which EXPECT_TRUE prints.
    if (ImageProbe::near (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << hex (actual) << " where " << hex (expected) << " was expected";
}

struct Probe
{
    float x, y;
    juce::Colour expected;
    const char* what;
};

void checkProbes (const Canvas& canvas, const std::vector<Probe>& probes)
{
    for (const auto& p : probes)
        EXPECT_TRUE (looksLike (canvas.at (p.x, p.y), p.expected))
            << p.what << " at (" << p.x << ", " << p.y << ")";
}

// A property set on the component to steer its drawing. The value is part of the case because some
// cases set a hint to false and still expect its effect: its presence is what counts.
struct Hint
{
    const char* key;
    bool value;
};

void addHints (juce::Component& component, const std::vector<Hint>& hints)
{
    for (const auto& hint : hints)
        component.getProperties().set (hint.key, hint.value);
}

// Case names as test names: "plain knob at 0" becomes PlainKnobAt0.
template <typename Case>
std::string nameOf (const ::testing::TestParamInfo<Case>& info)
{
    // googletest takes only letters, digits and underscores in such names and needs them unique,
    // so two cases must differ in more than punctuation and spacing. Each other character ends a
    // word: "10 px high" becomes 10PxHigh.
    std::string name;
    bool upper = true;

    for (const char* p = info.param.name; *p != 0; ++p)
    {
        if (std::isalnum ((unsigned char) *p))
        {
            name += upper ? (char) std::toupper ((unsigned char) *p) : *p;
            upper = false;
        }
        else
        {
            upper = true;
        }
    }

    return name;
}

class TesselWidgets : public ::testing::Test
{
protected:
    // Components without a look-and-feel of their own use the default, so the widgets made in a
    // test pick this one up.
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    // Clears the default before the member it points to is destroyed with the fixture.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    TesselLookAndFeel lookAndFeel;
};

//==============================================================================
// Linear sliders. Vertical cases use the track area (5, 10, 20, 180): the axis is x = 15,
// the start S is at the bottom (y = 190), the end E at the top (y = 10) and the middle at y = 100.
struct LinearCase
{
    const char* name;
    juce::Slider::SliderStyle style;
    double minimum, maximum, value;
    std::vector<Hint> hints;
    bool enabled;
    std::vector<Probe> probes;
};

// googletest finds PrintTo() by argument type and uses it to show the parameter, which would
// otherwise be dumped as raw bytes. The case types further down do the same.
void PrintTo (const LinearCase& c, std::ostream* os) { *os << c.name; }

// The thumb of 45 in -90 to 90 lies at proportion 0.75, so y = 10 + 180 * 0.25 = 55. With a gap of
// 9 px on both sides, the value track runs from the middle at 100 to 64, and the far track from 46
// upwards. Two cases share these probes, with the hint set to true and to false.
const std::vector<Probe> elevationAtPlus45 {
    { 15.0f, 99.6f, accent, "value track leaves the middle" },
    { 15.0f, 80.0f, accent, "value track" },
    { 15.0f, 64.4f, accent, "value track ends 9 px below the thumb" },
    { 15.0f, 62.5f, panel, "gap below the thumb" },
    { 15.0f, 60.1f, accent, "thumb ring" },
    { 15.0f, 55.0f, panel, "hollow thumb" },
    { 15.0f, 47.5f, panel, "gap above the thumb" },
    { 15.0f, 45.5f, grey, "far track starts 9 px above the thumb" },
    { 15.0f, 101.0f, grey, "background track below the middle" },
    { 15.0f, 150.0f, grey, "background track near the start" },
};

// Many probes sit in pairs just inside and just outside a boundary, so a piece that is slightly
// too long or too short is found. At value 0 the thumb covers the middle and there is no value
// track; for a value below 0 the track grows from the middle downwards. StandardLinear switches to
// the framework's drawing with its filled thumb, where FromCentre has no effect; the bar style
// keeps its bar even with that hint.
const std::vector<LinearCase> linearCases {
    { "elevation control at 0", juce::Slider::LinearVertical, -90.0, 90.0, 0.0, { { "FromCentre", true } }, true, { { 15.0f, 100.1f, grey, "centre mark" }, { 15.0f, 102.0f, panel, "inside the ring beside the centre mark" }, { 15.0f, 95.1f, accent, "thumb ring above" }, { 15.0f, 104.9f, accent, "thumb ring below" }, { 15.0f, 92.5f, panel, "gap above" }, { 15.0f, 107.5f, panel, "gap below" }, { 15.0f, 90.4f, grey, "far track begins 9 px above" }, { 15.0f, 109.6f, grey, "near track begins 9 px below" }, { 15.0f, 40.0f, grey, "far track" }, { 15.0f, 160.0f, grey, "near track" }, { 15.0f, 9.6f, grey, "end mark" }, { 15.0f, 190.4f, grey, "start mark" }, { 15.0f, 9.0f, panel, "beyond the end" }, { 15.0f, 191.0f, panel, "beyond the start" } } },
    { "elevation control at plus 45", juce::Slider::LinearVertical, -90.0, 90.0, 45.0, { { "FromCentre", true } }, true, elevationAtPlus45 },
    { "elevation control at plus 45 with the hint set to false", juce::Slider::LinearVertical, -90.0, 90.0, 45.0, { { "FromCentre", false } }, true, elevationAtPlus45 },
    { "elevation control at minus 45", juce::Slider::LinearVertical, -90.0, 90.0, -45.0, { { "FromCentre", true } }, true, { { 15.0f, 100.4f, accent, "value track leaves the middle" }, { 15.0f, 120.0f, accent, "value track" }, { 15.0f, 135.6f, accent, "value track ends 9 px above the thumb" }, { 15.0f, 137.5f, panel, "gap above the thumb" }, { 15.0f, 140.1f, accent, "thumb ring" }, { 15.0f, 152.5f, panel, "gap below the thumb" }, { 15.0f, 154.5f, grey, "near track starts 9 px below the thumb" }, { 15.0f, 80.0f, grey, "background track above the middle" } } },
    { "plain vertical slider at its minimum", juce::Slider::LinearVertical, 0.0, 1.0, 0.0, {}, true, { { 15.0f, 185.1f, accent, "thumb ring centred on the start" }, { 15.0f, 188.5f, panel, "no value track" }, { 15.0f, 182.5f, panel, "gap above the thumb" }, { 15.0f, 180.5f, grey, "far track starts 9 px above the thumb" }, { 15.0f, 100.0f, grey, "far track" }, { 15.0f, 9.6f, grey, "end mark" } } },
    { "plain vertical slider at its maximum", juce::Slider::LinearVertical, 0.0, 1.0, 1.0, {}, true, { { 15.0f, 189.5f, accent, "value track starts at the start" }, { 15.0f, 100.0f, accent, "value track" }, { 15.0f, 19.6f, accent, "value track ends 9 px below the thumb" }, { 15.0f, 17.5f, panel, "gap below the thumb" }, { 15.0f, 14.9f, accent, "thumb ring centred on the end" }, { 15.0f, 12.0f, panel, "no far track inside the ring" }, { 15.0f, 3.5f, panel, "no far track beyond the ring" } } },
    { "disabled elevation control at plus 45", juce::Slider::LinearVertical, -90.0, 90.0, 45.0, { { "FromCentre", true } }, false, { { 15.0f, 80.0f, dimmed, "value track" }, { 15.0f, 60.1f, dimmed, "thumb ring" }, { 15.0f, 45.5f, grey, "far track" }, { 15.0f, 150.0f, grey, "near track" }, { 15.0f, 9.6f, grey, "end mark" } } },
    // The framework maps 0 to the nearer end of a range that lacks it, so nothing is drawn
    // beyond the track.
    { "centre hint on a range without zero", juce::Slider::LinearVertical, 10.0, 100.0, 55.0, { { "FromCentre", true } }, true, { { 15.0f, 189.6f, accent, "value track from the start" }, { 15.0f, 150.0f, accent, "value track" }, { 15.0f, 109.4f, accent, "value track ends 9 px below the thumb" }, { 15.0f, 191.5f, panel, "nothing beyond the start" }, { 15.0f, 196.0f, panel, "nothing beyond the start" } } },
    { "framework-style slider with a centre hint", juce::Slider::LinearVertical, -90.0, 90.0, 45.0, { { "StandardLinear", false }, { "FromCentre", true } }, true, { { 15.0f, 185.0f, accent, "value track from the start" }, { 15.0f, 120.0f, accent, "value track below the middle" }, { 15.0f, 55.0f, accent, "filled thumb" }, { 15.0f, 30.0f, grey, "background track" } } },
    { "bar-style slider with the framework-style hint", juce::Slider::LinearBarVertical, -90.0, 90.0, 45.0, { { "StandardLinear", true } }, true, { { 6.0f, 150.0f, accent, "bar" }, { 24.0f, 150.0f, accent, "bar" }, { 15.0f, 55.1f, accent, "bar top at the value" }, { 5.2f, 150.0f, panel, "half a pixel clear on the left" }, { 24.6f, 150.0f, panel, "half a pixel clear on the right" }, { 15.0f, 54.5f, panel, "nothing above the value" }, { 15.0f, 30.0f, panel, "no track" } } },
};

class LinearSliderDrawing : public TesselWidgets, public ::testing::WithParamInterface<LinearCase>
{};

TEST_P (LinearSliderDrawing, DrawsTheTrackPiecesAndThumbWhereTheGeometryPutsThem)
{
    const auto& c = GetParam();
    juce::Slider slider (c.style, juce::Slider::NoTextBox);
    slider.setRange (c.minimum, c.maximum);
    slider.setValue (c.value, juce::dontSendNotification);
    slider.setEnabled (c.enabled);
    addHints (slider, c.hints);

    // The y axis points down, so the proportion is turned round to get the thumb's position:
    // proportion 1 gives y = 10, the end. Taking it from the slider keeps the position passed and
    // the slider's own range and value in agreement.
    const float proportion = (float) slider.valueToProportionOfLength (c.value);
    const auto canvas = draw (30, 200, [&] (juce::Graphics& g) {
        // The two zeros are the positions of a minimum and a maximum thumb, which a slider with
        // one value does not have.
        lookAndFeel.drawLinearSlider (g, 5, 10, 20, 180, 10.0f + 180.0f * (1.0f - proportion),
                                      0.0f, 0.0f, c.style, slider);
    });
    canvas.probe.saveIfRequested (juce::String ("linear ") + c.name);

    checkProbes (canvas, c.probes);
}

INSTANTIATE_TEST_SUITE_P (Cases, LinearSliderDrawing, ::testing::ValuesIn (linearCases), nameOf<LinearCase>);

// The expected width is min(4, crossSize / 4): 12 gives 3, 16 just reaches 4, and 40 would give 10
// but is held at 4.
struct TrackWidthCase
{
    int crossSize;
    float trackWidth;
};

class LinearTrackWidth : public TesselWidgets, public ::testing::WithParamInterface<TrackWidthCase>
{};

TEST_P (LinearTrackWidth, IsAQuarterOfTheCrossSizeUpToFourWhileTheThumbStaysTen)
{
    const auto [crossSize, trackWidth] = GetParam();
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setValue (0.5, juce::dontSendNotification);

    const auto canvas = draw (crossSize + 10, 200, [&] (juce::Graphics& g) {
        lookAndFeel.drawLinearSlider (g, 5, 10, crossSize, 180, 100.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
    });

    // For a cross size of 12 the axis is 5 + 6 = 11 and the track runs from 9.5 to 12.5. The
    // probes at 9.6 and 9.4 fall in the neighbouring pixels that start at 9.5 and 9.25, one wholly
    // inside and one wholly outside.
    const float axis = 5.0f + (float) crossSize / 2.0f;
    const float edge = trackWidth / 2.0f;
    checkProbes (canvas, {
                             { axis - edge + 0.1f, 40.0f, grey, "far track's left edge" },
                             { axis - edge - 0.1f, 40.0f, panel, "left of the far track" },
                             { axis + edge - 0.1f, 40.0f, grey, "far track's right edge" },
                             { axis + edge + 0.1f, 40.0f, panel, "right of the far track" },
                             { axis - edge + 0.1f, 160.0f, accent, "value track's left edge" },
                             { axis + edge + 0.1f, 160.0f, panel, "right of the value track" },
                             { axis, 94.6f, accent, "thumb ring 5 px out" },
                             { axis, 93.6f, panel, "thumb ring ends 6 px out" },
                         });
}

INSTANTIATE_TEST_SUITE_P (Sizes, LinearTrackWidth,
                          ::testing::Values (TrackWidthCase { 12, 3.0f }, TrackWidthCase { 16, 4.0f },
                                             TrackWidthCase { 40, 4.0f }));

TEST_F (TesselWidgets, AHorizontalSliderGrowsItsValueTrackFromTheTrackPositionOfZero)
{
    // Range -50 to 150 puts 0 a quarter along: x = 60 on the track from 10 to 210.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (-50.0, 150.0);
    // 150 of 200 units along the range is x = 10 + 200 * 0.75 = 160, the position passed below;
    // the value track therefore ends at 160 - 9 = 151.
    slider.setValue (100.0, juce::dontSendNotification);
    // Even a void value makes the property present, which is enough to turn the centre mode on.
    // This spelling starts in lower case, while the vertical cases use a capital F.
    slider.getProperties().set ("fromCentre", juce::var());

    const auto canvas = draw (220, 30, [&] (juce::Graphics& g) {
        lookAndFeel.drawLinearSlider (g, 10, 5, 200, 20, 160.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    });
    canvas.probe.saveIfRequested ("linear horizontal from zero");

    checkProbes (canvas, {
                             { 60.4f, 15.0f, accent, "value track starts at zero" },
                             { 59.4f, 15.0f, grey, "near track before zero" },
                             { 150.6f, 15.0f, accent, "value track ends 9 px before the thumb" },
                             { 152.5f, 15.0f, panel, "gap before the thumb" },
                             { 155.1f, 15.0f, accent, "thumb ring" },
                             { 167.5f, 15.0f, panel, "gap after the thumb" },
                             { 169.5f, 15.0f, grey, "far track" },
                             { 10.2f, 15.0f, grey, "start mark" },
                             { 9.4f, 15.0f, panel, "beyond the start" },
                         });
}

struct MultiValueCase
{
    const char* name;
    juce::Slider::SliderStyle style;
    std::vector<Probe> probes;
};

void PrintTo (const MultiValueCase& c, std::ostream* os) { *os << c.name; }

// Both styles start the value track at the minimum marker, but with three values it stops at the
// value's thumb, x = 110, and with two it runs on to the maximum, x = 170.
class FrameworkStyleMultiValue : public TesselWidgets, public ::testing::WithParamInterface<MultiValueCase>
{};

TEST_P (FrameworkStyleMultiValue, DrawsPointerMarkersAtTheMinimumAndMaximum)
{
    // Track from x 10 to 210 on y = 15; minimum at 50, value at 110, maximum at 170.
    const auto& c = GetParam();
    juce::Slider slider (c.style, juce::Slider::NoTextBox);
    slider.getProperties().set ("StandardLinear", true);

    const auto canvas = draw (220, 30, [&] (juce::Graphics& g) {
        lookAndFeel.drawLinearSlider (g, 10, 5, 200, 20, 110.0f, 50.0f, 170.0f, c.style, slider);
    });
    canvas.probe.saveIfRequested (juce::String ("linear ") + c.name);

    checkProbes (canvas, c.probes);
}

INSTANTIATE_TEST_SUITE_P (Styles, FrameworkStyleMultiValue, ::testing::Values (MultiValueCase { "three values", juce::Slider::ThreeValueHorizontal, { { 50.0f, 9.0f, accent, "minimum marker above the track" }, { 50.0f, 6.5f, panel, "minimum marker's box starts at y 7" }, { 170.0f, 21.0f, accent, "maximum marker below the track" }, { 170.0f, 23.5f, panel, "maximum marker's box ends at y 23" }, { 80.0f, 15.0f, accent, "value track from the minimum" }, { 140.0f, 15.0f, grey, "background track past the value" }, { 110.0f, 11.0f, accent, "filled thumb at the value" } } }, MultiValueCase { "two values", juce::Slider::TwoValueHorizontal, { { 50.0f, 9.0f, accent, "minimum marker above the track" }, { 170.0f, 21.0f, accent, "maximum marker below the track" }, { 140.0f, 15.0f, accent, "value track up to the maximum" }, { 110.0f, 11.0f, panel, "no thumb" }, { 190.0f, 15.0f, grey, "background track past the maximum" } } }), nameOf<MultiValueCase>);

TEST_F (TesselWidgets, TheFrameworkStyleThumbCastsAShadowToItsLowerRight)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.getProperties().set ("StandardLinear", true);

    const auto canvas = draw (220, 40, [&] (juce::Graphics& g) {
        lookAndFeel.drawLinearSlider (g, 10, 5, 200, 30, 110.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    });

    // The two points mirror each other about the thumb's centre (110, 20), each 5.5 px off on both
    // axes. A shadow without an offset would darken both alike; here the upper left has to stay
    // panel-coloured.
    const auto lowerRight = canvas.at (115.5f, 25.5f);
    const auto upperLeft = canvas.at (104.5f, 14.5f);
    EXPECT_LT (lowerRight.getBrightness(), panel.getBrightness() - 0.05f) << hex (lowerRight);
    EXPECT_TRUE (looksLike (upperLeft, panel));
}

//==============================================================================
// Knobs. The area 83 x 62 at (0, 0) gives the box (10, 10, 63, 42), the centre (41.5, 31) and R = 21.
constexpr float pi = juce::MathConstants<float>::pi;
// The angle of the 9 px gap on an arc of radius 21, about 0.405 rad; the arcs stop this far from
// the thumb on either side.
const float gapAngle = std::atan2 (9.0f, 21.0f);
// 216 and 504 degrees clockwise from twelve o'clock. Their middle is 2 pi, the top of the knob,
// which is why so many probes are written around 2 pi.
const float plainStart = 1.2f * pi, plainEnd = 2.8f * pi;

// A point given by its angle, clockwise from the top, and its distance from the arc of radius 21:
// positive is outwards, so 5 lies on the outer side of the thumb ring and -5 on the inner.
struct ArcProbe
{
    float angle;
    float radialOffset;
    juce::Colour expected;
    const char* what;
};

struct RotaryCase
{
    const char* name;
    float startAngle, endAngle;
    float proportion;
    std::vector<Hint> hints;
    bool enabled;
    std::vector<ArcProbe> probes;
};

void PrintTo (const RotaryCase& c, std::ostream* os) { *os << c.name; }

juce::Point<float> onKnob (float angle, float radius)
{
    // Angles may pass 2 pi, as they do in JUCE's rotary parameters: 3 pi is six o'clock, here
    // (41.5, 52).
    return juce::Point<float> (41.5f, 31.0f).getPointOnCircumference (radius, angle);
}

// The value arc grows from the start, or from the middle angle when the centre hint is present.
// The plain drawing takes that hint as fromCentre; the capitalised form has an effect in the
// framework-style case and none in the plain one. With a full turn, pi to 3 pi, the ring is closed
// and has no ticks. In width mode the proportion sets the arc's length: 0.25 reaches pi / 8 to
// each side of the middle. An offset of 0.03 rad is 0.63 px on the arc, or more than two rendered
// pixels.
const std::vector<RotaryCase> rotaryCases {
    { "plain knob at 0", plainStart, plainEnd, 0.0f, {}, true, { { plainStart + gapAngle + 0.03f, 0.0f, grey, "background arc starts one gap past the thumb" }, { plainStart + gapAngle - 0.03f, 0.0f, panel, "gap after the thumb" }, { 2.0f * pi, 0.0f, grey, "background arc" }, { plainStart, 0.0f, grey, "start tick inside the ring" }, { plainStart, 5.0f, accent, "thumb ring" }, { plainEnd + 0.015f, 0.0f, grey, "end tick" }, { plainEnd + 0.06f, 0.0f, panel, "nothing beyond the end tick" } } },
    { "plain knob at 1", plainStart, plainEnd, 1.0f, {}, true, { { plainStart + 0.1f, 0.0f, accent, "value arc from the start" }, { 2.0f * pi, 0.0f, accent, "value arc" }, { plainEnd - gapAngle - 0.03f, 0.0f, accent, "value arc ends one gap before the thumb" }, { plainEnd - gapAngle + 0.03f, 0.0f, panel, "gap before the thumb" }, { plainEnd, 0.0f, grey, "end tick inside the ring" }, { plainEnd, 5.0f, accent, "thumb ring" } } },
    { "plain knob at 0.5", plainStart, plainEnd, 0.5f, {}, true, { { 2.0f * pi - gapAngle - 0.03f, 0.0f, accent, "value arc ends 0.405 rad before the thumb" }, { 2.0f * pi - gapAngle + 0.03f, 0.0f, panel, "gap before the thumb" }, { 2.0f * pi + gapAngle - 0.03f, 0.0f, panel, "gap after the thumb" }, { 2.0f * pi + gapAngle + 0.03f, 0.0f, grey, "background arc starts 0.405 rad after the thumb" }, { 2.0f * pi, -5.0f, accent, "thumb ring" }, { 2.0f * pi, 0.0f, panel, "hollow thumb" }, { plainStart - 0.015f, 0.0f, grey, "start tick" }, { plainStart - 0.06f, 0.0f, panel, "nothing before the start tick" } } },
    { "azimuth knob at 0.5", pi, 3.0f * pi, 0.5f, { { "fromCentre", true } }, true, { { 2.0f * pi + gapAngle + 0.03f, 0.0f, grey, "ring after the thumb's gap" }, { 2.0f * pi - gapAngle - 0.03f, 0.0f, grey, "ring before the thumb's gap, no value arc" }, { 2.0f * pi + gapAngle - 0.03f, 0.0f, panel, "gap after the thumb" }, { 2.0f * pi - gapAngle + 0.03f, 0.0f, panel, "gap before the thumb" }, { 2.5f * pi, 0.0f, grey, "ring at three o'clock" }, { 3.0f * pi, 0.0f, grey, "ring closed at six o'clock" }, { 3.0f * pi, 2.5f, panel, "no tick at six o'clock" }, { 1.5f * pi, 0.0f, grey, "ring at nine o'clock" }, { 2.0f * pi, 5.0f, accent, "thumb ring at twelve o'clock" } } },
    { "azimuth knob at nine o'clock", pi, 3.0f * pi, 0.25f, { { "fromCentre", true } }, true, { { 2.0f * pi - 0.05f, 0.0f, accent, "value arc leaves twelve o'clock" }, { 1.75f * pi, 0.0f, accent, "value arc runs anticlockwise" }, { 1.5f * pi + gapAngle + 0.03f, 0.0f, accent, "value arc stops one gap short of the thumb" }, { 1.5f * pi + gapAngle - 0.03f, 0.0f, panel, "gap" }, { 2.0f * pi + 0.05f, 0.0f, grey, "ring past twelve o'clock" }, { 1.5f * pi - gapAngle - 0.03f, 0.0f, grey, "ring on the thumb's other side" } } },
    { "azimuth knob at three o'clock", pi, 3.0f * pi, 0.75f, { { "fromCentre", true } }, true, { { 2.0f * pi + 0.05f, 0.0f, accent, "value arc leaves twelve o'clock" }, { 2.25f * pi, 0.0f, accent, "value arc runs clockwise" }, { 2.5f * pi - gapAngle - 0.03f, 0.0f, accent, "value arc stops one gap short of the thumb" }, { 2.5f * pi - gapAngle + 0.03f, 0.0f, panel, "gap" }, { 2.0f * pi - 0.05f, 0.0f, grey, "ring before twelve o'clock" } } },
    { "disabled plain knob", plainStart, plainEnd, 0.5f, {}, false, { { plainStart + 0.3f, 0.0f, dimmed, "value arc" }, { 2.0f * pi, -5.0f, dimmed, "thumb ring" }, { plainEnd - 0.3f, 0.0f, grey, "background arc" }, { plainEnd + 0.015f, 0.0f, grey, "end tick" } } },
    { "plain knob with the capitalised hint", plainStart, plainEnd, 0.75f, { { "FromCentre", true } }, true, { { plainStart + 0.3f, 0.0f, accent, "value arc from the start" }, { plainEnd + 0.015f, 0.0f, grey, "end tick" } } },
    { "plain knob with the centre hint set to false", plainStart, plainEnd, 0.75f, { { "fromCentre", false } }, true, { { plainStart + 0.3f, 0.0f, grey, "background before the middle" }, { 2.0f * pi - 0.05f, 0.0f, grey, "background just before the middle" }, { 2.0f * pi + 0.05f, 0.0f, accent, "value arc leaves the middle" }, { 2.4f * pi - gapAngle - 0.03f, 0.0f, accent, "value arc stops one gap short of the thumb" } } },
    { "framework-style knob with the capitalised hint", plainStart, plainEnd, 0.75f, { { "StandardRotary", true }, { "FromCentre", true } }, true, { { plainStart + 0.3f, 0.0f, grey, "background arc before the middle" }, { 2.0f * pi - 0.3f, 0.0f, grey, "background arc just before the middle" }, { 2.2f * pi, 0.0f, TesselColours::rotaryFill, "value arc from the middle" }, { 2.4f * pi, 0.0f, juce::Colour (0xff5fe5e5), "thumb's bright centre" }, { plainEnd - 0.1f, 0.0f, grey, "background arc near the end" } } },
    { "plain knob in width mode", plainStart, plainEnd, 0.25f, { { "forWidth", true } }, true, { { 2.0f * pi, 0.0f, accent, "value arc centred between the start and the end" }, { 2.0f * pi + pi / 8.0f - 0.03f, 0.0f, accent, "value arc spans a quarter of pi on this side" }, { 2.0f * pi + pi / 8.0f + 0.03f, 0.0f, grey, "background beyond it" }, { 2.0f * pi - pi / 8.0f + 0.03f, 0.0f, accent, "value arc on the other side" }, { 2.0f * pi - pi / 8.0f - 0.03f, 0.0f, grey, "background beyond it" } } },
};

class RotarySliderDrawing : public TesselWidgets, public ::testing::WithParamInterface<RotaryCase>
{};

TEST_P (RotarySliderDrawing, DrawsTheArcsTicksAndThumbAtTheirAngles)
{
    const auto& c = GetParam();
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRotaryParameters (c.startAngle, c.endAngle, true);
    slider.setEnabled (c.enabled);
    addHints (slider, c.hints);

    const auto canvas = draw (83, 62, [&] (juce::Graphics& g) {
        lookAndFeel.drawRotarySlider (g, 0, 0, 83, 62, c.proportion, c.startAngle, c.endAngle, slider);
    });
    canvas.probe.saveIfRequested (juce::String ("rotary ") + c.name);

    for (const auto& p : c.probes)
        EXPECT_TRUE (looksLike (canvas.at (onKnob (p.angle, 21.0f + p.radialOffset)), p.expected))
            << p.what << " at angle " << p.angle << ", " << p.radialOffset << " px off the arc";
}

INSTANTIATE_TEST_SUITE_P (Cases, RotarySliderDrawing, ::testing::ValuesIn (rotaryCases), nameOf<RotaryCase>);

// An area less 10 px on each side leaves no radius when either dimension is 20, so there is no
// arc, gap or tick to draw and only the thumb ring is left, at the centre.
class TinyKnob : public TesselWidgets, public ::testing::WithParamInterface<juce::Point<int>>
{};

TEST_P (TinyKnob, DrawsOnlyTheThumbRingAtTheCentre)
{
    const auto size = GetParam();
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);

    const auto canvas = draw (size.x, size.y, [&] (juce::Graphics& g) {
        lookAndFeel.drawRotarySlider (g, 0, 0, size.x, size.y, 0.3f, plainStart, plainEnd, slider);
    });

    const juce::Point<float> centre ((float) size.x / 2.0f, (float) size.y / 2.0f);
    EXPECT_TRUE (looksLike (canvas.at (centre.x + 5.0f, centre.y), accent)) << "thumb ring";

    // The ring reaches 6 px from the centre; 13 px square leaves half a pixel round it for soft
    // edges.
    const auto ringBox = canvas.scaled (juce::Rectangle<float> (13.0f, 13.0f).withCentre (centre));
    const auto drawn = ImageProbe::differsFrom (panel);
    // Guards the next check, which an empty image would pass with 0 on both sides.
    EXPECT_GT (canvas.probe.count (drawn), 0);
    EXPECT_EQ (canvas.probe.count (drawn), canvas.probe.count (drawn, ringBox)) << "something drawn outside the ring";
}

INSTANTIATE_TEST_SUITE_P (Areas, TinyKnob,
                          ::testing::Values (juce::Point<int> (20, 40), juce::Point<int> (40, 20),
                                             juce::Point<int> (20, 20)));

//==============================================================================
// Painting whole components shows that the framework reaches these drawings.
TEST_F (TesselWidgets, APaintedElevationSliderShowsTheFamilyTrackAndRing)
{
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setRange (-90.0, 90.0, 0.1);
    slider.setValue (45.0, juce::dontSendNotification);
    slider.getProperties().set ("FromCentre", true);
    slider.setBounds (0, 0, 83, 75);

    const auto canvas = snapshot (slider);
    canvas.probe.saveIfRequested ("painted elevation slider");
    // The slider is asked for its positions because JUCE decides how much of the 75 px height
    // becomes track; the gap, ring and track are then measured from them.
    const float thumb = (float) slider.getPositionOfValue (45.0);
    const float middle = (float) slider.getPositionOfValue (0.0);

    EXPECT_TRUE (looksLike (canvas.at (41.5f, thumb - 5.0f), accent)) << "thumb ring";
    EXPECT_TRUE (looksLike (canvas.at (41.5f, thumb), nothing)) << "hollow thumb";
    EXPECT_TRUE (looksLike (canvas.at (41.5f, thumb + 7.5f), nothing)) << "gap below the thumb";
    EXPECT_TRUE (looksLike (canvas.at (41.5f, (thumb + 9.0f + middle) / 2.0f), accent)) << "value track from the middle";
    EXPECT_TRUE (looksLike (canvas.at (41.5f, middle + 5.0f), grey)) << "background track below the middle";
}

TEST_F (TesselWidgets, APaintedKnobShowsTheFamilyArcAndRing)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5, juce::dontSendNotification);
    // The same size as the area the rotary cases use, so onKnob() applies: centre (41.5, 31),
    // radius 21.
    slider.setBounds (0, 0, 83, 62);

    const auto canvas = snapshot (slider);
    canvas.probe.saveIfRequested ("painted knob");

    // At 0.5 the thumb points to twelve o'clock, so nine o'clock is on the value side and three
    // o'clock is still background.
    EXPECT_TRUE (looksLike (canvas.at (onKnob (2.0f * pi, 16.0f)), accent)) << "thumb ring";
    EXPECT_TRUE (looksLike (canvas.at (onKnob (2.0f * pi, 21.0f)), nothing)) << "hollow thumb";
    EXPECT_TRUE (looksLike (canvas.at (onKnob (1.5f * pi, 21.0f)), accent)) << "value arc";
    EXPECT_TRUE (looksLike (canvas.at (onKnob (2.5f * pi, 21.0f)), grey)) << "background arc";
}

//==============================================================================
// Buttons.
// A window that lives only in memory: under a display without a window manager it still
// lets a component take keyboard focus.
class MemoryPeer : public JuceCompat::OffscreenPeer
{
public:
    // Answers the questions a component asks its window and ignores requests that need a real one.
    // Nothing painted goes through this peer: repaint requests are dropped, and the tests render
    // their images themselves.
    MemoryPeer (juce::Component& owner, int flags) : JuceCompat::OffscreenPeer (owner, flags) {}

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    // The inverse of localToGlobal(): with the window at (30, 40), local (5, 5) and global (35,
    // 45) convert into each other.
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    // The point is relative to the window, so its position is taken out first. The right and
    // bottom edges are outside: in 200 x 100, (199, 99) is in and (200, 100) is not.
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    // JUCE hands over keyboard focus only if the peer says it is focused after grabFocus(); a
    // false here would leave the component without it.
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }

private:
    juce::Rectangle<int> bounds;
};

class FocusWindow : public juce::Component
{
public:
    // The content is borrowed, not owned, and has to outlive the window; both users declare it
    // before the window.
    explicit FocusWindow (juce::Component& content)
    {
        setSize (200, 100);
        addAndMakeVisible (content);
        setVisible (true);
        // Creates the peer through createNewPeer() below. JUCE gives focus to showing components,
        // so the child must be visible and the window on the desktop before the grab at the end.
        addToDesktop (0);
        content.setWantsKeyboardFocus (true);
        content.grabKeyboardFocus();
    }

    ~FocusWindow() override { removeFromDesktop(); }

    // JUCE's Component takes ownership of the peer returned here and deletes it when it leaves the
    // desktop.
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new MemoryPeer (*this, styleFlags); }
};

const juce::Colour buttonColour { 0xff3060c0 };

// The four flags say which corners stay rounded. A connection on the left or right squares both
// corners of that side; one on the top or bottom changes nothing.
struct CornerCase
{
    const char* name;
    int connectedEdges;
    bool topLeft, topRight, bottomLeft, bottomRight;
};

void PrintTo (const CornerCase& c, std::ostream* os) { *os << c.name; }

class ButtonCorners : public TesselWidgets, public ::testing::WithParamInterface<CornerCase>
{};

TEST_P (ButtonCorners, AreSquareOnlyOnAConnectedLeftOrRightSide)
{
    const auto& c = GetParam();
    juce::TextButton button ("b");
    button.setSize (60, 30);
    button.setConnectedEdges (c.connectedEdges);

    const auto canvas = draw (60, 30, [&] (juce::Graphics& g) {
        lookAndFeel.drawButtonBackground (g, button, buttonColour, false, false);
    });

    // An unfocused button is painted with its saturation cut to 90 per cent, so the colour passed
    // in is not the colour expected.
    const auto fill = buttonColour.withMultipliedSaturation (0.9f);
    EXPECT_TRUE (looksLike (canvas.at (30.0f, 15.0f), fill)) << "fill";

    // Near a corner a rounded shape leaves the panel showing and a square one covers the point
    // with the fill, so one pixel tells them apart.
    const auto expectCorner = [&] (float x, float y, bool rounded, const char* which) {
        EXPECT_TRUE (looksLike (canvas.at (x, y), rounded ? panel : fill)) << which << (rounded ? " rounded" : " square");
    };
    expectCorner (1.5f, 1.5f, c.topLeft, "top-left");
    expectCorner (58.4f, 1.5f, c.topRight, "top-right");
    expectCorner (1.5f, 28.4f, c.bottomLeft, "bottom-left");
    expectCorner (58.4f, 28.4f, c.bottomRight, "bottom-right");
}

INSTANTIATE_TEST_SUITE_P (Edges, ButtonCorners, ::testing::Values (CornerCase { "unconnected", 0, true, true, true, true }, CornerCase { "top and bottom", juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom, true, true, true, true }, CornerCase { "top", juce::Button::ConnectedOnTop, true, true, true, true }, CornerCase { "left", juce::Button::ConnectedOnLeft, false, true, false, true }, CornerCase { "right", juce::Button::ConnectedOnRight, true, false, true, false }, CornerCase { "left and right", juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, false, false, false, false }),
                          nameOf<CornerCase>);

class TinyButton : public TesselWidgets, public ::testing::WithParamInterface<juce::Point<int>>
{};

TEST_P (TinyButton, DrawsWithoutSpillingOutsideItself)
{
    const auto size = GetParam();
    juce::TextButton button ("b");
    button.setSize (size.x, size.y);

    // Both corner shapes are tried, rounded all round and square on the left, since each has to
    // cope with a width or height of 1 or 0.
    for (int edges : { 0, (int) juce::Button::ConnectedOnLeft })
    {
        button.setConnectedEdges (edges);
        const auto canvas = draw (40, 40, [&] (juce::Graphics& g) {
            lookAndFeel.drawButtonBackground (g, button, buttonColour, true, false);
            lookAndFeel.drawButtonText (g, button, false, false);
        });

        // Equal counts mean that no changed pixel lies outside the button, with one extra pixel
        // allowed at the right and bottom.
        EXPECT_EQ (canvas.probe.count (ImageProbe::differsFrom (panel)),
                   canvas.probe.count (ImageProbe::differsFrom (panel),
                                       canvas.scaled ({ (float) size.x + 1.0f, (float) size.y + 1.0f })));
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, TinyButton,
                          ::testing::Values (juce::Point<int> (1, 1), juce::Point<int> (1, 30),
                                             juce::Point<int> (30, 1), juce::Point<int> (0, 0)));

// The brightest pixel of a drawing is the colour of its fully covered text strokes.
juce::Colour brightest (const Canvas& canvas)
{
    // Starting from the panel means that a drawing without text gives back the panel colour, which
    // then fails the comparison.
    juce::Colour best = panel;

    for (int py = 0; py < canvas.probe.getHeight(); ++py)
        for (int px = 0; px < canvas.probe.getWidth(); ++px)
            if (canvas.probe.at (px, py).getBrightness() > best.getBrightness())
                best = canvas.probe.at (px, py);

    return best;
}

TEST_F (TesselWidgets, ADisabledButtonDrawsItsFillAndTextAtHalfAlpha)
{
    juce::Component parent;
    // The wide stems of H leave pixels that the text covers completely, which brightest() relies
    // on.
    juce::TextButton button ("HH");
    parent.addAndMakeVisible (button);
    button.setSize (60, 30);
    // A component counts as enabled only if its parents are too, so this disables the button
    // without touching its own flag.
    parent.setEnabled (false);

    const auto fill = draw (60, 30, [&] (juce::Graphics& g) { lookAndFeel.drawButtonBackground (g, button, buttonColour, false, false); });
    EXPECT_TRUE (looksLike (fill.at (30.0f, 15.0f),
                            panel.overlaidWith (buttonColour.withMultipliedSaturation (0.9f).withAlpha (0.5f))));

    const auto drawText = [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); };
    const auto disabledText = draw (60, 30, drawText);
    parent.setEnabled (true);
    const auto enabledText = draw (60, 30, drawText);

    EXPECT_TRUE (looksLike (brightest (enabledText), TesselColours::nearWhite));
    // Half of near-white over the panel: (228 + 66) / 2 = 147, so the text is expected at about
    // 0xff939393.
    EXPECT_TRUE (looksLike (brightest (disabledText), panel.overlaidWith (TesselColours::nearWhite.withAlpha (0.5f))));
}

TEST_F (TesselWidgets, APressedOrHoveredButtonContrastsItsFill)
{
    juce::TextButton button ("b");
    button.setSize (60, 30);
    const auto base = buttonColour.withMultipliedSaturation (0.9f);

    // Pressing wins over hovering: with both flags set the stronger contrast of 0.2 is expected,
    // not a sum of the two.
    for (auto [highlighted, down, expected] : { std::tuple (true, false, base.contrasting (0.05f)),
                                                std::tuple (false, true, base.contrasting (0.2f)),
                                                std::tuple (true, true, base.contrasting (0.2f)) })
    {
        // A lambda cannot capture structured bindings directly in C++17, hence the copies h and d.
        const auto canvas = draw (60, 30, [&, h = highlighted, d = down] (juce::Graphics& g) {
            lookAndFeel.drawButtonBackground (g, button, buttonColour, h, d);
        });
        EXPECT_TRUE (looksLike (canvas.at (30.0f, 15.0f), expected)) << highlighted << down;
    }
}

TEST_F (TesselWidgets, AFocusedButtonIsMoreSaturatedButNeverBeyondFull)
{
    juce::TextButton button ("b");
    button.setSize (60, 30);
    // Gives the button keyboard focus through the in-memory peer. Declared after the button, so it
    // is destroyed first.
    FocusWindow window (button);
    // Without focus the saturation factor would be 0.9 and the colours below meaningless, so the
    // test stops here.
    ASSERT_TRUE (button.hasKeyboardFocus (true));

    for (float saturation : { 0.5f, 0.9f })
    {
        const auto colour = juce::Colour::fromHSV (0.6f, saturation, 0.75f, 1.0f);
        const auto canvas = draw (60, 30, [&] (juce::Graphics& g) {
            lookAndFeel.drawButtonBackground (g, button, colour, false, false);
        });

        // 0.5 * 1.3 = 0.65 is within range, while 0.9 * 1.3 = 1.17 has to be held at 1.
        const auto expected = juce::Colour::fromHSV (0.6f, juce::jmin (1.0f, saturation * 1.3f), 0.75f, 1.0f);
        EXPECT_TRUE (looksLike (canvas.at (30.0f, 15.0f), expected, 2)) << "saturation " << saturation;
    }
}

// Left and right ends of what the drawing puts over the panel.
juce::Range<float> inkedColumns (const Canvas& canvas)
{
    // Pixel columns are divided by the scale, so the ends are in the button's own units, exact to
    // a quarter.
    const auto inked = canvas.probe.bounds (ImageProbe::differsFrom (panel));
    return { (float) inked.getX() / scale, (float) inked.getRight() / scale };
}

TEST_F (TesselWidgets, TheFullTextWidthHintLetsTheTextUseAllButTwoPixelsOnEachSide)
{
    // The text is a little too long for one line, so it is squeezed to the width it is given.
    juce::TextButton button ("MMMMMMMMMMMMMMMMMMMM");
    button.setSize (100, 24);

    const auto drawText = [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); };
    const auto indented = draw (100, 24, drawText);
    // The value false still turns the hint on; its presence decides.
    button.getProperties().set ("fullTextWidth", false);
    const auto full = draw (100, 24, drawText);
    full.probe.saveIfRequested ("button full text width");

    // The font is 14.4 high: indents of min(round(14.4 * 0.6), 2 + 12 / 2) = 8 without the hint.
    const auto withHint = inkedColumns (full);
    const auto without = inkedColumns (indented);
    // With the hint the text has 100 - 2 * 2 = 96 px, without it 100 - 2 * 8 = 84. The 1.5 px
    // allowed at the ends take up the space beside the letters and the squeeze.
    EXPECT_GE (withHint.getStart(), 2.0f);
    EXPECT_LT (withHint.getStart(), 3.5f);
    EXPECT_LE (withHint.getEnd(), 98.0f);
    EXPECT_GT (withHint.getEnd(), 96.5f);
    EXPECT_GE (without.getStart(), 8.0f);
    EXPECT_LT (without.getStart(), 9.5f);
    EXPECT_LE (without.getEnd(), 92.0f);
}

TEST_F (TesselWidgets, NoTextIsDrawnWhenTheIndentsLeaveNoWidth)
{
    juce::TextButton button ("MMMM");
    button.setSize (4, 24);
    // 2 px are kept free on each side, so a width of 4 leaves 0.
    button.getProperties().set ("fullTextWidth", true);

    const auto canvas = draw (4, 24, [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });

    EXPECT_EQ (canvas.probe.count (ImageProbe::differsFrom (panel)), 0);
}

//==============================================================================
// The tick box at (4, 4), 16 px square: its centre is (12, 12).
class TickBoxDrawing : public TesselWidgets, public ::testing::WithParamInterface<bool>
{};

TEST_P (TickBoxDrawing, ShowsAWhiteOutlineOrTheAccentFillWithALighterCentreWhetherEnabledOrNot)
{
    const bool ticked = GetParam();
    juce::ToggleButton toggle ("Monitor");
    const auto drawBox = [&] (bool enabled) {
        toggle.setEnabled (enabled);
        return draw (24, 24, [&] (juce::Graphics& g) {
            lookAndFeel.drawTickBox (g, toggle, 4.0f, 4.0f, 16.0f, 16.0f, ticked, enabled, false, false);
        });
    };

    const auto canvas = drawBox (true);
    canvas.probe.saveIfRequested (ticked ? "tick box ticked" : "tick box unticked");

    const auto edge = ticked ? accent : juce::Colours::white;
    // The box spans 4 to 20, and the outline shows just outside it at 3.6 and 20.2. The ticked
    // centre is lighter than the accent; the unticked one lets the panel through.
    checkProbes (canvas, {
                             { 3.6f, 12.0f, edge, "outline outside the left edge" },
                             { 20.2f, 12.0f, edge, "outline outside the right edge" },
                             { 12.0f, 12.0f, ticked ? juce::Colour (0xff78e9e9) : panel, "centre" },
                             { 12.0f, 2.5f, panel, "above the box" },
                         });

    EXPECT_EQ (canvas.probe.maxDifference (drawBox (false).probe), 0) << "disabled looks different";
}

INSTANTIATE_TEST_SUITE_P (States, TickBoxDrawing, ::testing::Bool());

TEST_F (TesselWidgets, TheTickHighlightDependsOnTheBoxAloneNotOnWhereItSits)
{
    juce::ToggleButton toggle ("Monitor");
    // Draws the same box at a chosen height. A highlight whose centre was fixed in the canvas and
    // not taken from the box would differ between the two.
    const auto drawBoxAt = [&] (float y) {
        return draw (24, 80, [&] (juce::Graphics& g) {
            lookAndFeel.drawTickBox (g, toggle, 4.0f, y, 16.0f, 16.0f, true, true, false, false);
        });
    };
    const auto high = drawBoxAt (4.0f);
    const auto low = drawBoxAt (60.0f);

    // The offsets are taken from the box centres, y = 4 + 8 = 12 and y = 60 + 8 = 68: to the side,
    // towards a corner and above.
    for (auto [dx, dy] : { std::pair (6.0f, 0.0f), std::pair (5.0f, 5.0f), std::pair (0.0f, -7.0f) })
        EXPECT_TRUE (looksLike (low.at (12.0f + dx, 68.0f + dy), high.at (12.0f + dx, 12.0f + dy), 1))
            << dx << ", " << dy;

    // Towards its corners the highlight has faded most of the way to the accent.
    EXPECT_TRUE (looksLike (high.at (18.5f, 5.5f), accent, 24));
}

TEST_F (TesselWidgets, APaintedMonitorToggleShowsTheFamilyTickBox)
{
    juce::ToggleButton toggle ("Monitor");
    // The box size follows from this height: text of min(15, 20 * 0.75) = 15, times 1.1 is 16.5.
    toggle.setSize (125, 20);
    toggle.setToggleState (true, juce::dontSendNotification);

    // The framework puts a 16.5 px box at x 4, centred vertically.
    const auto canvas = snapshot (toggle);
    canvas.probe.saveIfRequested ("painted monitor toggle");
    EXPECT_TRUE (looksLike (canvas.at (12.25f, 10.0f), juce::Colour (0xff78e9e9)));
    EXPECT_TRUE (looksLike (canvas.at (3.6f, 10.0f), accent));
}

//==============================================================================
// Text editors.
struct OutlineCase
{
    const char* name;
    int width, height;
    // readOnly wins over focused: a focused read-only editor has the plain grey line. Disabled
    // editors and those in an alert window have none.
    bool insideAlertWindow, enabled, focused, readOnly;
    std::vector<Probe> probes;
};

void PrintTo (const OutlineCase& c, std::ostream* os) { *os << c.name; }

const juce::Colour focusedOutline { 0xff9e9e9e };

class TextEditorOutline : public TesselWidgets, public ::testing::WithParamInterface<OutlineCase>
{};

TEST_P (TextEditorOutline, IsAThinRoundedLineInTheColourOfItsState)
{
    const auto& c = GetParam();
    // Declared before both window pointers, so it outlives whichever window it is put into.
    juce::TextEditor editor;
    editor.setSize (c.width, c.height);
    editor.setReadOnly (c.readOnly);
    editor.setEnabled (c.enabled);

    std::unique_ptr<juce::AlertWindow> alert;
    std::unique_ptr<FocusWindow> focus;

    // The parent is what makes the outline disappear. No case is also focused, since FocusWindow
    // would take the editor out of the alert window again.
    if (c.insideAlertWindow)
    {
        alert = std::make_unique<juce::AlertWindow> ("Title", "Message", juce::MessageBoxIconType::NoIcon);
        alert->addChildComponent (editor);
    }

    if (c.focused)
    {
        focus = std::make_unique<FocusWindow> (editor);
        ASSERT_TRUE (editor.hasKeyboardFocus (true));
    }

    const auto canvas = draw (c.width, c.height, [&] (juce::Graphics& g) {
        lookAndFeel.drawTextEditorOutline (g, c.width, c.height, editor);
    });
    checkProbes (canvas, c.probes);
}

// y 0.1 falls in the first rendered row and 0.3 in the second, so the visible line is a quarter of
// a pixel thick. The corner radius is half the height for the two low editors: at 10 px the top
// edge is straight from x = 5, at 16 px from x = 8, where x = 5.2 is still in the curve.
INSTANTIATE_TEST_SUITE_P (States, TextEditorOutline, ::testing::Values (OutlineCase { "unfocused", 60, 20, false, true, false, false, { { 30.0f, 0.1f, grey, "top edge" }, { 30.0f, 19.9f, grey, "bottom edge" }, { 0.1f, 10.0f, grey, "left edge" }, { 30.0f, 0.3f, panel, "inside the line" } } }, OutlineCase { "focused", 60, 20, false, true, true, false, { { 30.0f, 0.1f, focusedOutline, "top edge" } } }, OutlineCase { "focused and read-only", 60, 20, false, true, true, true, { { 30.0f, 0.1f, grey, "top edge" } } }, OutlineCase { "disabled", 60, 20, false, false, false, false, { { 30.0f, 0.1f, panel, "top edge" } } }, OutlineCase { "inside an alert window", 60, 20, true, true, false, false, { { 30.0f, 0.1f, panel, "top edge" } } }, OutlineCase { "10 px high", 60, 10, false, true, false, false, { { 5.2f, 0.1f, grey, "top edge straight from x 5" }, { 2.0f, 0.1f, panel, "corner curve" } } }, OutlineCase { "16 px high", 60, 16, false, true, false, false, { { 8.3f, 0.1f, grey, "top edge straight from x 8" }, { 5.2f, 0.1f, panel, "corner curve" } } }), nameOf<OutlineCase>);

//==============================================================================
class CornerResizer : public TesselWidgets, public ::testing::WithParamInterface<bool>
{};

TEST_P (CornerResizer, ShowsFourPairsOfLinesOnlyWhileTheMouseIsOverIt)
{
    const bool mouseOver = GetParam();
    const auto canvas = draw (40, 40, [&] (juce::Graphics& g) {
        lookAndFeel.drawCornerResizer (g, 40, 40, mouseOver, false);
    });
    canvas.probe.saveIfRequested (mouseOver ? "corner resizer" : "corner resizer away");

    // In a 40 px square each pair lies on x + y = 41 + 40 i (light) and 3 px further (dark).
    const auto onDiagonal = [] (float sum) { return juce::Point<float> (sum / 2.0f - 0.3f, sum / 2.0f + 0.3f); };
    const juce::Colour light (0xffd3d3d3), dark (0xff555555);
    int pairs = 0;

    // i takes the values 0, 0.3, 0.6 and 0.9, so the pairs lie 40 * 0.3 = 12 px apart on the sum x
    // + y: at 41, 53, 65 and 77.
    for (float i = 0.0f; i < 1.0f; i += 0.3f, ++pairs)
    {
        const float sum = 41.0f + 40.0f * i;
        EXPECT_TRUE (looksLike (canvas.at (onDiagonal (sum - 1.0f)), mouseOver ? light : panel)) << "light line " << i;

        // Coordinates in the square add up to less than 80, so the last pair's dark line at 77 + 3
        // falls off the corner and is not sampled.
        if (sum + 3.0f < 79.0f)
        {
            EXPECT_TRUE (looksLike (canvas.at (onDiagonal (sum + 3.0f)), mouseOver ? dark : panel)) << "dark line " << i;
        }

        if (sum + 7.5f < 79.0f)
        {
            EXPECT_TRUE (looksLike (canvas.at (onDiagonal (sum + 7.5f)), panel)) << "space after pair " << i;
        }
    }

    // Makes sure that rounding in the repeated 0.3 has not dropped or added a pass.
    EXPECT_EQ (pairs, 4);
    EXPECT_TRUE (looksLike (canvas.at (10.0f, 10.0f), panel));
}

INSTANTIATE_TEST_SUITE_P (Mouse, CornerResizer, ::testing::Bool());

//==============================================================================
TEST_F (TesselWidgets, TabsShareTheirBarEquallyAndOtherwiseAskForFifty)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setSize (300, 30);

    // Made for the bar but not yet its child, so it has no parent to take a width from.
    juce::TabBarButton loose ("loose", bar);
    EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (loose, 30), 50) << "outside any bar";

    // Now the bar is the parent but holds 0 tabs, and dividing its width by that count must not
    // happen.
    bar.addChildComponent (loose);
    EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (loose, 30), 50) << "in a bar without tabs";
    bar.removeChildComponent (&loose);

    for (auto name : { "a", "b", "c", "d" })
        bar.addTab (name, juce::Colours::darkblue, -1);

    EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (*bar.getTabButton (0), 30), 75);
}

TEST_F (TesselWidgets, TabsAreRoundWithTheFrontTabOutlinedInTheAccent)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    const juce::Colour tabColour (0xff204080);
    bar.addTab (".", tabColour, -1);
    bar.addTab (".", tabColour, -1);
    bar.setBounds (0, 0, 120, 40);
    bar.setCurrentTabIndex (0, false);

    const auto canvas = snapshot (bar);
    canvas.probe.saveIfRequested ("round tabs");
    const auto at = [&] (juce::Point<float> p) { return canvas.at (p); };

    for (int index : { 0, 1 })
    {
        auto* tab = bar.getTabButton (index);
        // The active area is relative to the tab; adding the tab's position gives the bar's
        // coordinates, which the snapshot uses.
        const auto area = tab->getActiveArea().toFloat() + tab->getPosition().toFloat();
        // A little less than half the smaller side, so the circle stays clear of the area's edge.
        const float radius = 0.49f * juce::jmin (area.getWidth(), area.getHeight());
        const auto centre = area.getCentre();
        const bool front = index == 0;

        // Half a radius above the centre keeps the probe off the tab's text. The back tab's fill
        // is at 90 per cent alpha, which can be seen because the snapshot's background is
        // transparent.
        EXPECT_TRUE (looksLike (at (centre.translated (0.0f, -radius / 2.0f)),
                                front ? tabColour : tabColour.withMultipliedAlpha (0.9f)))
            << "fill of tab " << index;
        EXPECT_TRUE (looksLike (at (centre.translated (-radius - 0.3f, 0.0f)), front ? accent : nothing, 8))
            << "outline of tab " << index;
        // 0.8 of the radius on both axes is 0.8 * 1.414 = 1.13 radii from the centre: outside the
        // circle, though inside the square around it.
        EXPECT_TRUE (looksLike (at (centre.translated (-radius * 0.8f, -radius * 0.8f)), nothing))
            << "outside the circle of tab " << index;
    }
}
} // namespace
