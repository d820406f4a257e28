/*
 * Opens the plug-in's editor on a desktop and checks its layout, painting, parameter links,
 * meters, look and feel, and screenshot export. One fixture owns a processor and its editor, and a
 * derived one adds a temporary home folder and a logger that keeps its lines. Tests act as the
 * host, the user or the engine would, then read component state or the pixels of a snapshot.
 * Nothing reaches the editor through the message loop unless a test runs it, so meter refreshes
 * are triggered by calling the timer callback directly. Access structs hand out references to the
 * live components.
 */
#include "editor/SibilixAudioProcessorEditor.h"
#include "editor/TesselColours.h"
#include "engine/ParameterTable.h"
#include "engine/SibilixAudioProcessor.h"
#include "host/PluginFactory.h"

#include "support/ImageProbe.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <limits>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <thread>
#include <unistd.h>

// Gathers the editor's internals in one place, so that a renamed member needs a change here and
// not in each test. Components come back as references to the live objects, while the two panel
// rectangles are copies and have to be fetched again after a resize.
struct SibilixAudioProcessorEditorTestAccess
{
    using E = SibilixAudioProcessorEditor;

    static TesselLookAndFeel& lookAndFeel (E& e) { return e.lookAndFeel; }
    static LevelMeter& gainMeter (E& e) { return e.gainMeter; }
    static LevelMeter& levelMeter (E& e) { return e.levelMeter; }
    static OrderDisplay& orderDisplay (E& e) { return e.orderDisplay; }
    static juce::ToggleButton& monitorButton (E& e) { return e.monitorButton; }
    static juce::Label& virtualMicTitle (E& e) { return e.virtualMicTitle; }
    static juce::Label& deesserTitle (E& e) { return e.deesserTitle; }
    static juce::Rectangle<int> virtualMicPanel (E& e) { return e.virtualMicPanel; }
    static juce::Rectangle<int> deesserPanel (E& e) { return e.deesserPanel; }

    // The references point into the editor, so a list of groups must not be used once that editor
    // has been destroyed.
    struct Group
    {
        juce::Slider& slider;
        juce::Label& label;
        const char* name;
    };

    // The nine control groups in their declaration order.
    static std::vector<Group> groups (E& e)
    {
        // Tests index this list by position, for instance 0 for azimuth, 3 for frequency and 5 for
        // threshold. They also pair it row by row with their own tables and with parameterTable,
        // and expect the position to equal the parameter index the editor reports. Changing the
        // order here breaks all of these together.
        return { { e.azimuthSlider, e.azimuthLabel, "azimuth" },
                 { e.elevationSlider, e.elevationLabel, "elevation" },
                 { e.focusSlider, e.focusLabel, "focus" },
                 { e.frequencySlider, e.frequencyLabel, "frequency" },
                 { e.bandwidthSlider, e.bandwidthLabel, "bandwidth" },
                 { e.thresholdSlider, e.thresholdLabel, ParameterIds::threshold },
                 { e.ratioSlider, e.ratioLabel, ParameterIds::ratio },
                 { e.attackSlider, e.attackLabel, "attack" },
                 { e.releaseSlider, e.releaseLabel, "release" } };
    }
};

struct LevelMeterTestAccess
{
    static float levelDecibels (const LevelMeter& m) { return m.levelDecibels; }
    static float peakDecibels (const LevelMeter& m) { return m.peakDecibels; }
};

namespace
{
using Access = SibilixAudioProcessorEditorTestAccess;

// Outside a GUI application the framework leaves Xlib's default error handler in place, which
// ends the program; a bare X server without a window manager lacks some of the atoms the
// framework sets on its windows, so those harmless errors are ignored here.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    // Looking the function up at run time spares the test a link dependency on X11, and on a
    // system without the library nothing happens. If the library is already loaded, dlopen gives
    // the same instance, so the handler applies to the connection the framework uses. The handle
    // is not closed, which keeps the library in place for the rest of the run.
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

// Keeps the GUI side of JUCE alive across the whole test run rather than one test. The plain TEST
// further down, which has no fixture, depends on it as well.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        ignoreXErrors();
    }

    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// The call runs during static initialisation, before the tests start, and the variable exists only
// to make that happen. GoogleTest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment);

const juce::Colour windowGround { 0xff323232 };
const juce::Colour panelGrey { 0xff424242 };
const juce::Colour gainRed { 0xffb60000 };
const juce::Colour levelGreen { 0xff005b00 };

// Ownership passes from the factory's pointer to the returned one through release(), because a
// dynamic_cast works on the raw pointer. A processor of another type gives null, which the fixture
// asserts against before using it.
std::unique_ptr<SibilixAudioProcessor> makeProcessor()
{
    auto created = createProcessorAsPluginWrapper();
    return std::unique_ptr<SibilixAudioProcessor> (dynamic_cast<SibilixAudioProcessor*> (created.release()));
}

// A processor with its window open on the (virtual) screen, the way a host shows it.
class EditorOnScreen : public ::testing::Test
{
protected:
    // The editor comes from createEditorIfNeeded, so the processor knows it as its active editor
    // while the fixture owns it. The assertions stop the set-up at the first null, and GoogleTest
    // then skips the test body.
    void SetUp() override
    {
        processor = makeProcessor();
        ASSERT_NE (processor, nullptr);
        editor.reset (dynamic_cast<SibilixAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        // Putting the editor on the desktop gives it a native peer. Without one isShowing() would
        // be false, and the screenshot tests could not send key presses through the window.
        editor->addToDesktop (0);
    }

    void TearDown() override
    {
        // The editor goes first because it works on the processor's parameters and levels and must
        // not outlive them. The member order below gives the same sequence if the fixture is
        // destroyed without this call.
        editor.reset();
        processor.reset();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->parameters.getParameter (id); }

    // Reads the parameter in its own units, such as Hz or dB, and not in the 0 to 1 form that
    // hosts use. The stored value is atomic, hence the load().
    float plainValue (const juce::String& id) { return processor->parameters.getRawParameterValue (id)->load(); }

    // Takes a value in the parameter's own units and normalises it, since the host side speaks 0
    // to 1. Called on the message thread, the controls are expected to have followed by the time
    // it returns; from another thread they follow only once the message loop runs.
    void setFromHost (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // A scale of 1 makes one image pixel equal one editor coordinate, so component bounds can be
    // used directly as areas of the image.
    ImageProbe snapshot (const juce::String& name)
    {
        ImageProbe probe (editor->createComponentSnapshot (editor->getLocalBounds(), false, 1.0f));
        probe.saveIfRequested (name);
        return probe;
    }

    // JUCE keeps a slider's text box as a child Label, and the first one found is returned. The
    // slider still owns it. A slider without a text box gives null, so callers assert before using
    // the result.
    static juce::Label* textBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    std::unique_ptr<SibilixAudioProcessor> processor;
    std::unique_ptr<SibilixAudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (EditorOnScreen, IsTheFixedSizeWindowThatCreateEditorReturns)
{
    EXPECT_EQ (editor->getWidth(), 350);
    EXPECT_EQ (editor->getHeight(), 410);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_NE (editor->getPeer(), nullptr);
    EXPECT_TRUE (editor->isShowing());
    EXPECT_EQ (processor->getActiveEditor(), editor.get());
    EXPECT_TRUE (editor->isTimerRunning());
    // An interval of 33 ms refreshes the window about 30 times a second.
    EXPECT_EQ (editor->getTimerInterval(), 33);
}

TEST_F (EditorOnScreen, LaysEveryComponentOutAtTheBoundsOfTheTable)
{
    auto& e = *editor;
    const auto g = Access::groups (e);
    auto slider = [&] (int i) -> juce::Component& { return g[(size_t) i].slider; };
    auto label = [&] (int i) -> juce::Component& { return g[(size_t) i].label; };

    struct Case
    {
        const char* name;
        juce::Rectangle<int> actual, expected;
    };
    // The numbers follow from margins of 5 inside each panel. In the upper one 35 + 77 + 20 = 132,
    // a gap of 5 leads to the second row at 137, and 137 + 77 + 16 = 230 leaves 5 below, up to the
    // panel's bottom at 235. Three columns of 83 make 249 of the 250 pixels available; the lower
    // row gives the spare pixel to focus, which is why that column alone is 84 wide.
    const Case cases[] = {
        { "levelMeter", Access::levelMeter (e).getBounds(), { 10, 10, 30, 360 } },
        { "gainMeter", Access::gainMeter (e).getBounds(), { 310, 10, 30, 360 } },
        { "deesserPanel", Access::deesserPanel (e), { 45, 10, 260, 225 } },
        { "deesserTitle", Access::deesserTitle (e).getBounds(), { 45, 10, 125, 20 } },
        { "monitorButton", Access::monitorButton (e).getBounds(), { 175, 15, 125, 20 } },
        { "frequencySlider", slider (3).getBounds(), { 50, 35, 83, 77 } },
        { "bandwidthSlider", slider (4).getBounds(), { 133, 35, 83, 77 } },
        { "thresholdSlider", slider (5).getBounds(), { 216, 35, 83, 77 } },
        { "frequencyLabel", label (3).getBounds(), { 50, 112, 83, 20 } },
        { "bandwidthLabel", label (4).getBounds(), { 133, 112, 83, 20 } },
        { "thresholdLabel", label (5).getBounds(), { 216, 112, 83, 20 } },
        { "ratioSlider", slider (6).getBounds(), { 50, 137, 83, 77 } },
        { "attackSlider", slider (7).getBounds(), { 133, 137, 83, 77 } },
        { "releaseSlider", slider (8).getBounds(), { 216, 137, 83, 77 } },
        { "ratioLabel", label (6).getBounds(), { 50, 214, 83, 16 } },
        { "attackLabel", label (7).getBounds(), { 133, 214, 83, 16 } },
        { "releaseLabel", label (8).getBounds(), { 216, 214, 83, 16 } },
        { "virtualMicPanel", Access::virtualMicPanel (e), { 45, 245, 260, 125 } },
        { "virtualMicTitle", Access::virtualMicTitle (e).getBounds(), { 45, 245, 260, 20 } },
        { "azimuthSlider", slider (0).getBounds(), { 50, 270, 83, 75 } },
        { "elevationSlider", slider (1).getBounds(), { 133, 270, 83, 75 } },
        { "focusSlider", slider (2).getBounds(), { 216, 270, 84, 75 } },
        { "azimuthLabel", label (0).getBounds(), { 50, 345, 83, 20 } },
        { "elevationLabel", label (1).getBounds(), { 133, 345, 83, 20 } },
        { "focusLabel", label (2).getBounds(), { 216, 345, 84, 20 } },
        { "orderDisplay", Access::orderDisplay (e).getBounds(), { 10, 375, 30, 30 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.name << " is at " << c.actual.toString();
}

TEST_F (EditorOnScreen, KeepsTheContentAreaAndMovesTheBadgeWhenTheFooterIsTaller)
{
    Access::lookAndFeel (*editor).footerHeight = 60;
    // Writing footerHeight lays nothing out by itself; the size change is what makes the editor
    // recalculate. With 430 - 60 = 370 the content height matches that of the normal window, 410
    // less a footer of 40, so the same bounds are expected. The badge too is expected at its usual
    // place, 5 pixels below the content, and not centred in the taller footer.
    editor->setSize (350, 430);

    EXPECT_EQ (Access::levelMeter (*editor).getBounds(), juce::Rectangle<int> (10, 10, 30, 360));
    EXPECT_EQ (Access::virtualMicPanel (*editor), juce::Rectangle<int> (45, 245, 260, 125));
    EXPECT_EQ (Access::orderDisplay (*editor).getBounds(), juce::Rectangle<int> (10, 375, 30, 30));
}

TEST_F (EditorOnScreen, HasTheControlsTheMetersAndTheBadgeAsChildrenButNotTheTitles)
{
    auto& e = *editor;
    // Child order is also the order in which the components are painted and stacked, so the test
    // compares positions and not just membership. The meters come first, then each slider followed
    // by its label, then the button and the badge.
    std::vector<juce::Component*> expected { &Access::gainMeter (e), &Access::levelMeter (e) };

    for (auto& group : Access::groups (e))
    {
        expected.push_back (&group.slider);
        expected.push_back (&group.label);
    }

    expected.push_back (&Access::monitorButton (e));
    expected.push_back (&Access::orderDisplay (e));

    const auto& children = e.getChildren();
    // This has to stop the test on a mismatch, because the loop below indexes the children by the
    // expected count.
    ASSERT_EQ (children.size(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (children[(int) i], expected[i]) << "child " << i;

    // The titles are labels without a parent, so JUCE does not paint them as children. Their text
    // reaches the window through the editor's own painting, which the title tests check pixel by
    // pixel.
    EXPECT_EQ (Access::virtualMicTitle (e).getParentComponent(), nullptr);
    EXPECT_EQ (Access::deesserTitle (e).getParentComponent(), nullptr);
    EXPECT_EQ (Access::monitorButton (e).getButtonText(), "Monitor");
}

TEST_F (EditorOnScreen, DrawsEveryComponentThroughTheFamilyLookAsTheDefault)
{
    auto& laf = Access::lookAndFeel (*editor);
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &laf);

    for (auto* child : editor->getChildren())
        EXPECT_EQ (&child->getLookAndFeel(), &laf) << child->getName();

    // The text boxes are made after the family look became the default.
    for (auto& group : Access::groups (*editor))
    {
        auto* box = textBoxOf (group.slider);
        ASSERT_NE (box, nullptr) << group.name;
        EXPECT_EQ (box->findColour (juce::Label::textColourId), TesselColours::nearWhite) << group.name;
    }
}

TEST_F (EditorOnScreen, ConfiguresEachControlGroupWithItsStyleTextBoxSuffixAndLabel)
{
    struct Expected
    {
        juce::Slider::SliderStyle style;
        int textBoxWidth;
        const char* suffix;
        const char* label;
    };
    // Rows stand in the order of Access::groups. The two-byte sequence is the degree sign in
    // UTF-8, so the suffixes have to be read with fromUTF8 when they are compared.
    const Expected table[] = {
        { juce::Slider::Rotary, 55, "\xc2\xb0", "Azimuth" },
        { juce::Slider::LinearVertical, 70, "\xc2\xb0", "Elevation" },
        { juce::Slider::RotaryVerticalDrag, 70, "%", "Focus" },
        { juce::Slider::RotaryVerticalDrag, 70, " Hz", "Frequency" },
        { juce::Slider::RotaryVerticalDrag, 70, " Oct.", "Bandwidth" },
        { juce::Slider::RotaryVerticalDrag, 70, " dB", "Threshold" },
        { juce::Slider::RotaryVerticalDrag, 70, " : 1", "Ratio" },
        { juce::Slider::RotaryVerticalDrag, 70, " ms", "Attack" },
        { juce::Slider::RotaryVerticalDrag, 70, " ms", "Release" },
    };

    const auto groups = Access::groups (*editor);
    const auto& labelFont = Access::lookAndFeel (*editor).labelFont;

    for (size_t i = 0; i < groups.size(); ++i)
    {
        auto& [slider, label, name] = groups[i];
        const auto& x = table[i];

        EXPECT_EQ (slider.getSliderStyle(), x.style) << name;
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow) << name;
        EXPECT_EQ (slider.getTextBoxWidth(), x.textBoxWidth) << name;
        EXPECT_EQ (slider.getTextBoxHeight(), 15) << name;
        EXPECT_TRUE (slider.isTextBoxEditable()) << name;
        EXPECT_EQ (slider.getTextValueSuffix(), juce::String::fromUTF8 (x.suffix)) << name;
        EXPECT_EQ (label.getText(), x.label) << name;
        EXPECT_TRUE (label.getName().isEmpty()) << name;
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred)) << name;
        EXPECT_EQ (label.getFont(), labelFont) << name;
        // The two property names differ only in the case of their first letter, and property
        // lookup is case-sensitive. Azimuth carries one and elevation the other, and neither
        // slider has both, so making the spelling uniform on one side would lose the marking.
        EXPECT_EQ (slider.getProperties().contains ("fromCentre"), i == 0) << name;
        EXPECT_EQ (slider.getProperties().contains ("FromCentre"), i == 1) << name;
    }

    const auto rotary = groups[0].slider.getRotaryParameters();
    // JUCE measures rotary angles clockwise from the top, so the range runs from pi, at the
    // bottom, once round to 3 pi, at the bottom again. Its middle, 2 pi, lies at the top. Since
    // stopAtEnd is false, a drag can pass through the bottom from one end of the range to the
    // other.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 3.0f * juce::MathConstants<float>::pi);
    EXPECT_FALSE (rotary.stopAtEnd);
    EXPECT_NE (dynamic_cast<Slider_reverse*> (&groups[0].slider), nullptr);
}

//==============================================================================
TEST_F (EditorOnScreen, CarriesSliderMovesToTheParametersAndHostChangesBackToTheSliders)
{
    struct Case
    {
        const char* id;
        double fromSlider, fromHost;
    };
    // The two values in each row differ, so a slider that ignored the host would still show the
    // first one and fail.
    const Case cases[] = {
        { ParameterIds::virtualMicAzimuth, 45.5, -120.0 },
        { ParameterIds::virtualMicElevation, -30.0, 60.5 },
        { ParameterIds::virtualMicFocus, 75.0, 20.0 },
        { ParameterIds::bandCentre, 7000.0, 2500.0 },
        { ParameterIds::bandWidth, 2.5, 0.5 },
        { ParameterIds::threshold, -40.0, -12.5 },
        { ParameterIds::ratio, 10.0, 2.0 },
        { ParameterIds::attackTime, 100.0, 12.5 },
        { ParameterIds::releaseTime, 200.0, 80.0 },
    };

    const auto groups = Access::groups (*editor);

    for (size_t i = 0; i < groups.size(); ++i)
    {
        auto& slider = groups[i].slider;
        const auto& c = cases[i];

        // Synchronous notification means the parameter has been written when setValue returns,
        // with no message loop needed. The small tolerance allows for the trip through a
        // normalised float and back.
        slider.setValue (c.fromSlider, juce::sendNotificationSync);
        EXPECT_NEAR (plainValue (c.id), c.fromSlider, 1.0e-3) << c.id;

        setFromHost (c.id, (float) c.fromHost);
        EXPECT_NEAR (slider.getValue(), c.fromHost, 1.0e-3) << c.id;
    }

    auto& monitor = Access::monitorButton (*editor);
    monitor.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (ParameterIds::monitorBand), 1.0f);
    setFromHost (ParameterIds::monitorBand, 0.0f);
    EXPECT_FALSE (monitor.getToggleState());
}

TEST_F (EditorOnScreen, FollowsAutomationFromAnotherThreadOnceTheMessageLoopRuns)
{
    // Joining the thread before the loop runs makes the order certain: both changes have been
    // made, and the controls can only learn of them from the messages dispatched below.
    std::thread automation ([this] { setFromHost (ParameterIds::bandCentre, 9000.0f); setFromHost (ParameterIds::monitorBand, 1.0f); });
    automation.join();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_DOUBLE_EQ (Access::groups (*editor)[3].slider.getValue(), 9000.0);
    EXPECT_TRUE (Access::monitorButton (*editor).getToggleState());
}

// Runs the message loop for a while; ends the program with a failure when the loop does not
// come back, rather than leaving the test to hang.
void dispatchMessagesOrFail (int milliseconds)
{
    std::mutex mutex;
    std::condition_variable cv;
    // This flag is shared with the watchdog and is read and written only under the mutex.
    auto back = false;
    std::thread watchdog ([&] {
        std::unique_lock<std::mutex> lock (mutex);
        // The predicate makes the wait safe against spurious wake-ups, and against a loop that
        // returns before the watchdog has begun to wait: the flag is then already true and the
        // wait ends at once. Only ten seconds without the flag lead to the failure branch.
        if (! cv.wait_for (lock, std::chrono::seconds (10), [&] { return back; }))
        {
            std::fprintf (stderr, "FAILED: the message loop did not return within 10 s\n");
            // _Exit ends the process without running destructors or exit handlers. The message
            // thread is still stuck in its loop at this point, so an orderly shutdown could hang
            // or touch objects in use.
            std::_Exit (1);
        }
    });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        back = true;
    }
    cv.notify_one();
    // The thread refers to locals of this function, and destroying a joinable std::thread
    // terminates the program, so the join is needed on the normal path.
    watchdog.join();
}

// Counts change messages from a slider's value. JUCE delivers these through the message loop, so
// the count can move only while the loop is being run.
struct ValueChangeCounter : juce::Value::Listener
{
    void valueChanged (juce::Value&) override { ++count; }
    int count = 0;
};

// A NaN never equals itself: a slider handed one would chase it through its value's change
// messages for as long as it lasts, with the message thread at full load. The parameter keeps
// its value, and the slider must show that value and let the message loop rest.
TEST_F (EditorOnScreen, KeepsEverySliderOnItsValueWhenTheHostSendsANaN)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto groups = Access::groups (*editor);

    for (size_t i = 0; i < groups.size(); ++i)
    {
        // Relies on parameterTable having its first nine rows in the same order as the control
        // groups.
        const auto& row = parameterTable[i];
        auto& slider = groups[i].slider;
        // The value a quarter of the way along the parameter's normalised range, in its own units.
        // It is what both the parameter and the slider must still hold after the NaN.
        const auto kept = parameter (row.id).convertFrom0to1 (0.25f);

        // A change made on the message thread and one made elsewhere reach the slider by different
        // routes, the second only when messages are dispatched, so both are tried.
        for (const bool fromAnotherThread : { false, true })
        {
            setFromHost (row.id, kept);
            dispatchMessagesOrFail (20);
            const auto looks = slider.createComponentSnapshot (slider.getLocalBounds());
            // The NaN is sent as the normalised value itself. Going through setFromHost would pass
            // it through the range conversion first and test something else.
            if (fromAnotherThread)
                std::thread ([&] { parameter (row.id).setValueNotifyingHost (nan); }).join();
            else
                parameter (row.id).setValueNotifyingHost (nan);

            // Once the change has arrived, the slider's value must not change again by itself.
            dispatchMessagesOrFail (20);
            // The counter is attached only after the loop has run once, so changes caused by the
            // arrival of the NaN are not counted. What it sees in the next 20 ms can only be the
            // slider changing its own value again.
            ValueChangeCounter changes;
            slider.getValueObject().addListener (&changes);
            dispatchMessagesOrFail (20);
            // The counter is a local of this pass, so it has to be taken off the slider's value
            // before it goes out of scope.
            slider.getValueObject().removeListener (&changes);
            EXPECT_EQ (changes.count, 0) << row.id;

            EXPECT_NEAR (plainValue (row.id), kept, 1.0e-3) << row.id;
            EXPECT_NEAR (slider.getValue(), kept, 1.0e-3) << row.id << (fromAnotherThread ? " from another thread" : "");

            // It is drawn as it was, from the value it kept.
            const auto after = slider.createComponentSnapshot (slider.getLocalBounds());
            auto changedPixels = 0;
            for (int y = 0; y < looks.getHeight(); ++y)
                for (int x = 0; x < looks.getWidth(); ++x)
                    changedPixels += looks.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
            // Not a single pixel may differ, which catches a pointer or text drawn from the NaN
            // even where getValue() already reports the kept number.
            EXPECT_EQ (changedPixels, 0) << row.id;
        }
    }
}

TEST_F (EditorOnScreen, MovesTheControlsWhenTheHostRestoresAState)
{
    // The state is made by a second processor, so the one with the open window has not seen these
    // values before they are restored.
    auto other = makeProcessor();
    auto& p = *other->parameters.getParameter (ParameterIds::threshold);
    p.setValueNotifyingHost (p.convertTo0to1 (-60.0f));
    auto& m = *other->parameters.getParameter (ParameterIds::monitorBand);
    m.setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    other->getStateInformation (state);
    // No message loop runs after this, so the slider and the button must have moved by the time
    // the call returns.
    processor->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_DOUBLE_EQ (Access::groups (*editor)[5].slider.getValue(), -60.0);
    EXPECT_TRUE (Access::monitorButton (*editor).getToggleState());
}

TEST_F (EditorOnScreen, ShowsEachValueTextWithItsSuffixInTheTextBox)
{
    struct Case
    {
        size_t group;
        const char* text;
    };
    // Nothing has moved the controls, so these are the texts of the parameters' initial values.
    // Focus and frequency show no decimals, the other rows one.
    const Case cases[] = {
        { 0, "0.0\xc2\xb0" },
        { 1, "0.0\xc2\xb0" },
        { 2, "0%" },
        { 3, "5000 Hz" },
        { 4, "1.0 Oct." },
        { 5, "-25.0 dB" },
        { 6, "4.0 : 1" },
        { 7, "40.0 ms" },
    };

    const auto groups = Access::groups (*editor);

    for (const auto& c : cases)
    {
        auto* box = textBoxOf (groups[c.group].slider);
        ASSERT_NE (box, nullptr) << groups[c.group].name;
        EXPECT_EQ (box->getText(), juce::String::fromUTF8 (c.text)) << groups[c.group].name;
    }
}

TEST_F (EditorOnScreen, WrapsAnglesTypedIntoTheAzimuthBox)
{
    struct Case
    {
        const char* typed;
        float expected;
    };
    // Angles are brought into the range from -180 up to but not including 180 by adding or taking
    // away whole turns. Thus 190 - 360 = -170 and -190 + 360 = 170, while 540 - 360 = 180 lands on
    // the excluded end and becomes -180. The second row shows that a typed degree sign does no
    // harm.
    const Case cases[] = {
        { "90", 90.0f },
        { "90\xc2\xb0", 90.0f },
        { "190", -170.0f },
        { "270", -90.0f },
        { "540", -180.0f },
        { "-190", 170.0f },
        { "-360", 0.0f },
        { "-540", -180.0f },
    };

    auto& azimuth = Access::groups (*editor)[0].slider;
    auto* box = textBoxOf (azimuth);
    ASSERT_NE (box, nullptr);

    for (const auto& c : cases)
    {
        // Starting from 10 each time means a typed text that was ignored would show, as no row
        // expects 10 and none can pass on the previous row's result.
        setFromHost (ParameterIds::virtualMicAzimuth, 10.0f);
        box->showEditor();
        auto* typing = box->getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        typing->setText (juce::String::fromUTF8 (c.typed));
        // Passing false keeps the typed text and commits it, as pressing return would. The text
        // editor is removed by this, so the pointer to it is of no use afterwards and the next
        // pass fetches a new one.
        box->hideEditor (false);

        EXPECT_NEAR (plainValue (ParameterIds::virtualMicAzimuth), c.expected, 1.0e-3) << c.typed;
    }
}

//==============================================================================
TEST_F (EditorOnScreen, ShowsSilenceAtMinusOneHundredDecibelsAndNoGainReductionAsAnEmptyBar)
{
    processor->bandLevel = 0.0f;
    processor->gainLevel = 1.0f;
    // Called directly so that the test need not wait for the timer. The callback reads the levels
    // the engine has left in the processor and passes them to the meters in decibels.
    editor->timerCallback();

    auto& level = Access::levelMeter (*editor);
    auto& gain = Access::gainMeter (*editor);
    EXPECT_EQ (LevelMeterTestAccess::levelDecibels (level), -100.0f);
    EXPECT_EQ (LevelMeterTestAccess::peakDecibels (level), -100.0f);
    EXPECT_EQ (LevelMeterTestAccess::levelDecibels (gain), 0.0f);
    // The gain meter's peak is expected to stay on the floor of -100 although its level stands at
    // 0 dB.
    EXPECT_EQ (LevelMeterTestAccess::peakDecibels (gain), -100.0f);

    const auto window = snapshot ("editor-silence");
    EXPECT_EQ (window.count (ImageProbe::isNear (levelGreen, 2), level.getBounds()), 0);
    EXPECT_EQ (window.count (ImageProbe::isNear (gainRed, 2), gain.getBounds()), 0);
}

TEST_F (EditorOnScreen, ShowsTheGainAndBandLevelsInDecibels)
{
    struct Case
    {
        float linear, decibels;
    };
    // The engine's levels are linear: 20 * log10 (0.5) is -6.02 dB. A level of 1.0e-6 would be
    // -120 dB and is held at the floor of -100, where negative values and NaN also end up. A gain
    // above 1 is not cut off at 0 dB.
    const Case cases[] = {
        { 0.5f, -6.0206f },
        { 2.0f, 6.0206f },
        { 1.0e-6f, -100.0f },
        { -0.5f, -100.0f },
        { std::numeric_limits<float>::quiet_NaN(), -100.0f },
    };

    for (const auto& c : cases)
    {
        processor->gainLevel = c.linear;
        processor->bandLevel = c.linear;
        editor->timerCallback();

        EXPECT_NEAR (LevelMeterTestAccess::levelDecibels (Access::gainMeter (*editor)), c.decibels, 1.0e-3) << c.linear;
        EXPECT_NEAR (LevelMeterTestAccess::levelDecibels (Access::levelMeter (*editor)), c.decibels, 1.0e-3) << c.linear;
    }
}

TEST_F (EditorOnScreen, HangsTheGainBarDownToTheSixDecibelMarkForAGainOfOneHalf)
{
    processor->gainLevel = 0.5f;
    processor->bandLevel = 0.5f;
    editor->timerCallback();

    const auto window = snapshot ("editor-half-gain");
    const auto gain = Access::gainMeter (*editor).getBounds();
    const auto redRows = window.rowRuns (ImageProbe::isNear (gainRed, 2), gain);
    // A single run means that the red bar is not broken between its top and its lower end.
    ASSERT_EQ (redRows.size(), 1u);
    EXPECT_EQ (redRows[0].getStart(), gain.getY());
    // -6.02 dB over a 20 dB range: 0.301 of the 360 pixels, about 108.
    EXPECT_NEAR (redRows[0].getEnd() - gain.getY(), 108, 1);

    // The band meter: -6 dB of 60 rises nine tenths of the way up.
    const auto level = Access::levelMeter (*editor).getBounds();
    const auto greenRows = window.rowRuns (ImageProbe::isNear (levelGreen, 2), level);
    ASSERT_FALSE (greenRows.empty());
    // The bar is measured from its top edge: 6.02 of 60 dB are missing, a tenth of 360 pixels, so
    // the green starts 36 rows below the meter's top. Only the first and the last run are looked
    // at, so gaps within the bar are allowed.
    EXPECT_NEAR (greenRows.front().getStart() - level.getY(), 36, 1);
    EXPECT_EQ (greenRows.back().getEnd(), level.getBottom());
}

TEST_F (EditorOnScreen, RepaintsOnlyWhatAnEngineValueChanged)
{
    auto& badge = Access::orderDisplay (*editor);
    // This first refresh brings all the displays to known values before anything is counted; the
    // counters attached below then start from a settled window.
    processor->activeOrder = 3;
    processor->bandLevel = 0.25f;
    processor->gainLevel = 0.75f;
    editor->timerCallback();
    ASSERT_EQ (badge.order, 3);

    auto& gainRepaints = RepaintCounter::attachTo (Access::gainMeter (*editor));
    auto& levelRepaints = RepaintCounter::attachTo (Access::levelMeter (*editor));
    auto& badgeRepaints = RepaintCounter::attachTo (badge);
    auto& windowRepaints = RepaintCounter::attachTo (*editor);

    // With unchanged engine values two more refreshes must cause no repaint at all, which keeps an
    // idle window cheap at 30 refreshes a second.
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_EQ (gainRepaints.total() + levelRepaints.total() + badgeRepaints.total() + windowRepaints.total(), 0);

    // Two refreshes follow one change of order, and only the first may repaint. The badge has to
    // be redrawn whole, since its figure is painted over the logo.
    processor->activeOrder = 1;
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_EQ (badge.order, 1);
    EXPECT_EQ (badgeRepaints.wholeRepaints(), 1);
    EXPECT_EQ (badgeRepaints.partRepaints(), 0);
    EXPECT_EQ (gainRepaints.total() + levelRepaints.total() + windowRepaints.total(), 0);

    processor->gainLevel = 0.5f;
    editor->timerCallback();
    EXPECT_EQ (gainRepaints.total(), 1);
    EXPECT_EQ (levelRepaints.total(), 0);
}

//==============================================================================
TEST_F (EditorOnScreen, PaintsTheGroundTheRoundedPanelsTheWhiteTitlesAndTheFooter)
{
    // The message loop has not run since the window opened, so the timer has not fired yet and the
    // picture shows the state the editor was constructed with.
    const auto window = snapshot ("editor-window");
    auto& e = *editor;

    // Before the first refresh both meters start empty: no gain reduction, no band level.
    EXPECT_EQ (window.count (ImageProbe::isNear (gainRed, 2), Access::gainMeter (e).getBounds()), 0);
    EXPECT_EQ (window.count (ImageProbe::isNear (levelGreen, 2), Access::levelMeter (e).getBounds()), 0);

    // Ground, beside the meters and below the panels' shadows.
    for (auto p : { juce::Point<int> (4, 200), juce::Point<int> (345, 200), juce::Point<int> (345, 380), juce::Point<int> (4, 372) })
        EXPECT_EQ (window.at (p.x, p.y), windowGround) << p.toString();

    for (auto panel : { Access::deesserPanel (e), Access::virtualMicPanel (e) })
    {
        // The margins inside each panel are panel grey; its very corners are rounded off.
        EXPECT_EQ (window.at (panel.getX() + 2, panel.getCentreY()), panelGrey) << panel.toString();
        EXPECT_EQ (window.at (panel.getRight() - 3, panel.getCentreY()), panelGrey) << panel.toString();
        EXPECT_EQ (window.at (panel.getX() + 8, panel.getBottom() - 1), panelGrey) << panel.toString();

        for (auto corner : { panel.getTopLeft(), panel.getTopRight().translated (-1, 0),
                             panel.getBottomLeft().translated (0, -1), panel.getBottomRight().translated (-1, -1) })
            EXPECT_NE (window.at (corner.x, corner.y), panelGrey) << "corner " << corner.toString();
    }

    // Pure white is used by the two titles (and the badge's number) alone.
    const auto white = ImageProbe::isNear (juce::Colours::white, 0);
    // The titles are painted 5 pixels to the right of their labels' bounds, so the search areas
    // are moved along. The upper one then spans 50 to 175 and ends where the monitor button
    // begins.
    const auto upperTitle = Access::deesserTitle (e).getBounds().translated (5, 0);
    const auto lowerTitle = Access::virtualMicTitle (e).getBounds().translated (5, 0);
    EXPECT_GT (window.count (white, upperTitle), 20);
    EXPECT_GT (window.count (white, lowerTitle), 20);
    // The two areas cover the window above the footer except its top right part, 175 to 350 across
    // and 0 to 35 down, where the monitor button lies. If they hold as many pure white pixels as
    // the title areas, there is none elsewhere in them.
    EXPECT_EQ (window.count (white, { 0, 0, 175, 370 }) + window.count (white, { 175, 35, 175, 335 }),
               window.count (white, upperTitle) + window.count (white, lowerTitle));

    // "Sibilix" starts at the middle of the footer; "Zentrik" ends there, in the accent colour.
    const juce::Rectangle<int> footer { 0, 370, 350, 40 };
    const auto accent = window.bounds (ImageProbe::isNear (TesselColours::accent, 8), footer);
    EXPECT_FALSE (accent.isEmpty());
    // The middle is at 350 / 2 = 175, and one more pixel is allowed for antialiasing. The lower
    // limit of 40 on the other side is the right edge of the badge.
    EXPECT_LE (accent.getRight(), 176);
    EXPECT_GE (accent.getX(), 40);
    const auto grey = window.bounds (ImageProbe::isNear (TesselColours::midGrey, 8), footer.withTrimmedLeft (175));
    EXPECT_FALSE (grey.isEmpty());
    EXPECT_LE (grey.getBottom(), 405);
    EXPECT_LE (grey.getRight(), 340);
}

//==============================================================================
TEST_F (EditorOnScreen, CastsBothPanelShadowsOnTheGroundButNeitherOnAPanel)
{
    const auto window = snapshot ("editor-shadows");
    auto& e = *editor;
    // The upper shadow can reach down to about 235 + 5 + 15 = 255, past the lower panel's top at
    // 245. For that panel to keep its plain grey, both shadows have to be painted before either
    // panel is filled.
    const auto upper = Access::deesserPanel (e), lower = Access::virtualMicPanel (e);
    // A pixel counts as shaded only when all three channels are darker than the ground, so a mere
    // change of tint is not taken for a shadow. The probes beside the panels sit in the 5-pixel
    // strips between the panels and the meters, at x = 42 and x = 307.
    const auto shaded = [&] (int x, int y) {
        const auto c = window.at (x, y);
        return c.getRed() < windowGround.getRed() && c.getGreen() < windowGround.getGreen() && c.getBlue() < windowGround.getBlue();
    };

    // The shadows fall 5 pixels down and blur over 15: into the gap between the panels, beside
    // them, and below the lower one.
    for (auto p : { juce::Point<int> (upper.getCentreX(), upper.getBottom() + 3), juce::Point<int> (upper.getX() - 3, upper.getCentreY()),
                    juce::Point<int> (upper.getRight() + 2, upper.getCentreY()), juce::Point<int> (lower.getX() - 3, lower.getCentreY()) })
        EXPECT_TRUE (shaded (p.x, p.y)) << p.toString() << " is " << window.at (p.x, p.y).toDisplayString (true);

    // The upper panel's shadow reaches over the lower panel's top rows, which stay panel grey
    // (right of the title).
    for (int y = lower.getY(); y < lower.getY() + 8; ++y)
        for (int x = lower.getRight() - 40; x < lower.getRight() - 8; x += 4)
            ASSERT_EQ (window.at (x, y), panelGrey) << x << ", " << y;
}

TEST_F (EditorOnScreen, TitlesThePanelsDeEsserAndVirtualMicrophoneInTheTitleFontTwentyPixelsHigh)
{
    const auto window = snapshot ("editor-titles");
    auto& e = *editor;
    const auto white = ImageProbe::isNear (juce::Colours::white, 0);

    struct Title
    {
        const char* text;
        juce::Rectangle<int> area;
    };
    for (const auto& title : { Title { "De-esser", Access::deesserTitle (e).getBounds().translated (5, 0) },
                               Title { "Virtual Microphone", Access::virtualMicTitle (e).getBounds().translated (5, 0) } })
    {
        // The reference is drawn on panel grey because the soft edges of the letters mix with what
        // lies behind them. With the same font, colour and background, the counts and bounds of
        // pure white pixels can be required to match exactly.
        const auto expected = ImageProbe::render (
            title.area.getWidth(), title.area.getHeight(), [&] (juce::Graphics& g) {
                g.setFont (Access::lookAndFeel (e).titleFont.withHeight (20.0f));
                g.setColour (juce::Colours::white);
                g.drawText (title.text, 0, 0, title.area.getWidth(), title.area.getHeight(), juce::Justification::topLeft, true);
            },
            panelGrey);

        // Makes sure the reference itself contains text; otherwise an empty picture on both sides
        // would pass as equal.
        ASSERT_GT (expected.count (white), 20) << title.text;
        EXPECT_EQ (window.count (white, title.area), expected.count (white)) << title.text;
        EXPECT_EQ (window.bounds (white, title.area).translated (-title.area.getX(), -title.area.getY()), expected.bounds (white))
            << title.text;
    }
}

TEST_F (EditorOnScreen, LabelsBothMeterScalesInMidGreyTextRatherThanTickLines)
{
    const auto window = snapshot ("editor-meter-scales");
    auto& e = *editor;
    // The small text is antialiased: its strongest pixels come close to the scale colour.
    const auto grey = ImageProbe::isNear (TesselColours::midGrey, 24);
    // The small margin absorbs rounding in the colour conversion. Apart from that no pixel in a
    // meter may be brighter than the scale colour, which rules out white labels.
    const auto brighter = [] (juce::Colour c) { return c.getBrightness() > TesselColours::midGrey.getBrightness() + 0.01f; };

    for (auto* meter : { &Access::levelMeter (e), &Access::gainMeter (e) })
    {
        const auto area = meter->getBounds();
        EXPECT_GT (window.count (grey, area), 20) << area.toString();
        EXPECT_EQ (window.count (brighter, area), 0) << area.toString();

        // A tick line would be one row of scale colour across the whole meter.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            ASSERT_LT (window.count (grey, area.withY (y).withHeight (1)), area.getWidth()) << "row " << y;
    }
}

//==============================================================================
TEST_F (EditorOnScreen, NamesTheParameterOfEachSliderAndNoneForAnythingElse)
{
    auto& e = *editor;
    const auto groups = Access::groups (e);

    // Parameter indices follow the order of the control groups, from 0 for azimuth to 8 for
    // release.
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ (e.getControlParameterIndex (groups[i].slider), (int) i) << groups[i].name;

    // The monitor button is among those that must answer -1, although it does drive a parameter:
    // only the sliders are reported. The same holds for a slider's own text box, which is a
    // separate component.
    std::vector<juce::Component*> others { &Access::monitorButton (e), &Access::gainMeter (e), &Access::levelMeter (e),
                                           &Access::orderDisplay (e), &e };

    for (auto& group : groups)
    {
        others.push_back (&group.label);
        others.push_back (textBoxOf (group.slider));
    }

    for (auto* other : others)
    {
        ASSERT_NE (other, nullptr);
        EXPECT_EQ (e.getControlParameterIndex (*other), -1) << typeid (*other).name();
    }
}

//==============================================================================
TEST (EditorWindows, KeepTheFamilyLookWhenTheNewestOfTwoIsClosed)
{
    // The processors are declared before the editors, so that the editors are destroyed first even
    // if the test ends early.
    auto first = makeProcessor();
    auto second = makeProcessor();
    std::unique_ptr<SibilixAudioProcessorEditor> older (dynamic_cast<SibilixAudioProcessorEditor*> (first->createEditorIfNeeded()));
    std::unique_ptr<SibilixAudioProcessorEditor> newer (dynamic_cast<SibilixAudioProcessorEditor*> (second->createEditorIfNeeded()));

    auto& desktop = juce::Desktop::getInstance();
    EXPECT_EQ (&desktop.getDefaultLookAndFeel(), &Access::lookAndFeel (*newer));

    // The default look is shared by the whole process and belonged to the window being closed. It
    // has to pass back to the window still open, or that one would lose the family look while in
    // use.
    newer.reset();
    EXPECT_EQ (&desktop.getDefaultLookAndFeel(), &Access::lookAndFeel (*older));
    EXPECT_EQ (&Access::monitorButton (*older).getLookAndFeel(), &Access::lookAndFeel (*older));

    // Closing the last window leaves the framework its own default.
    older.reset();
    // The cast gives null when the default is no longer the family look, which shows that the
    // closed window left nothing of its own behind.
    EXPECT_EQ (dynamic_cast<TesselLookAndFeel*> (&desktop.getDefaultLookAndFeel()), nullptr);
}

//==============================================================================
// Captures the framework logger's lines.
class CapturingLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// A window whose user's home (and with it the desktop) is a temporary folder.
class ScreenshotExport : public EditorOnScreen
{
protected:
    // The home folder and the logger are in place before the base class opens the window, so an
    // editor that consulted either while being constructed would already see the replacements.
    void SetUp() override
    {
        // createTempFile only picks an unused name and creates nothing, so the directory has to be
        // made separately.
        home = juce::File::createTempFile ("home");
        ASSERT_TRUE (home.createDirectory().wasOk());

        // The text is copied because the pointer from getenv may become invalid once setenv
        // changes the variable. The optional keeps an unset HOME apart from an empty one, so that
        // the exact former state can be restored.
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        juce::Logger::setCurrentLogger (&logger);
        EditorOnScreen::SetUp();
    }

    void TearDown() override
    {
        EditorOnScreen::TearDown();
        // The framework keeps only a plain pointer to the logger, which is a member of this
        // fixture, so it is taken away before the fixture is destroyed. The window is closed first
        // and can still log while closing.
        juce::Logger::setCurrentLogger (nullptr);

        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");

        home.deleteRecursively();
    }

    juce::File desktop() const { return home.getChildFile ("Desktop"); }
    juce::File folder() const { return desktop().getChildFile ("PluginScreenshots"); }
    // Builds a path without touching the disk. With scale 2 it gives
    // Desktop/PluginScreenshots/Sibilix_2.png below the temporary home.
    juce::File shot (int scale) const { return folder().getChildFile ("Sibilix_" + juce::String (scale) + ".png"); }

    // Sends the key through the window's peer, the way a real key press arrives, so the test also
    // covers its delivery to the editor. The result tells whether something consumed the key.
    bool press (const juce::KeyPress& key) { return editor->getPeer()->handleKeyPress (key); }
    bool pressAltS() { return press (juce::KeyPress ('s', juce::ModifierKeys::altModifier, 0)); }

    static juce::StringArray linesOf (std::initializer_list<juce::String> lines)
    {
        juce::StringArray result;

        for (const auto& line : lines)
            result.add (line);

        return result;
    }

    // Builds the expected log line. Scales other than 2 and 4 are worded as eight-times, which
    // fits the only remaining scale in use.
    static juce::String successLine (int scale, const juce::File& file)
    {
        const char* words = scale == 2 ? "double" : scale == 4 ? "quadruple"
                                                               : "eight-times";
        return "Screenshot saved at " + juce::String (words) + " resolution to: " + file.getFullPathName();
    }

    // Each file is one whole PNG image of the window at the scale, with nothing after its end
    // chunk; read from the header, so the large images need not be decoded.
    void expectImages (const juce::String& context, std::initializer_list<int> scales = { 2, 4, 8 })
    {
        for (int scale : scales)
        {
            juce::MemoryBlock data;
            ASSERT_TRUE (shot (scale).loadFileAsData (data)) << context << " at " << scale;
            // Keeps the fixed offsets below, and the one counted back from the end, inside the
            // data. A short file ends the check here instead of being read out of bounds.
            ASSERT_GT (data.getSize(), 45u) << context << " at " << scale;

            const auto* bytes = static_cast<const juce::uint8*> (data.getData());
            auto bigEndian = [bytes] (size_t at) { return (int) juce::ByteOrder::bigEndianInt (bytes + at); };

            EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + 1, 3), "PNG") << context << " at " << scale;
            // A PNG begins with an 8-byte signature, then the header chunk's length and type of 4
            // bytes each, which puts the width at byte 16 and the height at byte 20, both
            // big-endian. At scale 2 the image must be 700 by 820.
            EXPECT_EQ (bigEndian (16), 350 * scale) << context << " at " << scale;
            EXPECT_EQ (bigEndian (20), 410 * scale) << context << " at " << scale;
            // The end chunk closes with its 4-byte type and a 4-byte checksum, so the type stands
            // 8 bytes before the end. Remains of a longer, older file would push it away from
            // there.
            EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + data.getSize() - 8, 4), "IEND") << context << " at " << scale;
        }
    }

    juce::File home;
    std::optional<std::string> previousHome;
    CapturingLogger logger;
};

TEST_F (ScreenshotExport, AltSWritesThreeImagesIntoANewFolderAndLogsTheirPaths)
{
    // The temporary home starts out empty, so the export has to create the desktop folder as well
    // as the screenshot folder.
    ASSERT_FALSE (folder().exists());

    EXPECT_TRUE (pressAltS());

    ASSERT_TRUE (folder().isDirectory());
    expectImages ("first export");
    EXPECT_EQ (logger.lines, linesOf ({ successLine (2, shot (2)), successLine (4, shot (4)), successLine (8, shot (8)) }));

    // The scale-2 image is the window itself, twice as large.
    const auto saved = juce::ImageFileFormat::loadFrom (shot (2));
    ImageProbe (saved).saveIfRequested ("editor-screenshot-2");
    // Pixel (8, 400) at double size is (4, 200) in the window, a spot beside the left meter that
    // the painting test also expects to be bare ground.
    const auto ground = saved.getPixelAt (8, 400);
    EXPECT_EQ (ground, windowGround);
}

TEST_F (ScreenshotExport, ASecondExportWithTheCapitalLetterReplacesEachFilesContent)
{
    ASSERT_TRUE (pressAltS());
    const auto firstSize = shot (2).getSize();

    // Leave more in each file than an image takes, so that an appended or partial write shows.
    for (int scale : { 2, 4, 8 })
    {
        // JUCE opens an existing file for writing at its end, so the zeros below are added after
        // the image. The stream closes at the end of each pass, before the export writes to the
        // same file.
        juce::FileOutputStream out (shot (scale));
        ASSERT_TRUE (out.openedOk());
        juce::MemoryBlock junk ((size_t) shot (scale).getSize() * 2, true);
        out.write (junk.getData(), junk.getSize());
    }

    logger.lines.clear();
    EXPECT_TRUE (press (juce::KeyPress ('S', juce::ModifierKeys::altModifier, 0)));

    // The window looks the same both times, so the new file must have the first one's size, with
    // none of the added zeros left over.
    EXPECT_EQ (shot (2).getSize(), firstSize);
    expectImages ("second export");
    EXPECT_EQ (logger.lines.size(), 3);
}

TEST_F (ScreenshotExport, IgnoresEveryOtherCombinationOfTheKey)
{
    using MK = juce::ModifierKeys;
    const juce::KeyPress others[] = {
        { 's', MK::altModifier | MK::shiftModifier, 0 },
        { 's', MK::ctrlModifier, 0 },
        { 's', MK::ctrlModifier | MK::altModifier, 0 },
        { 's', MK::noModifiers, 's' },
        { 'd', MK::altModifier, 0 },
    };

    // Calls the editor's handler directly, since the question is whether it refuses the key
    // itself. The modifiers have to be Alt alone: adding Shift or Ctrl to it is as wrong as
    // leaving it out.
    for (const auto& key : others)
        EXPECT_FALSE (editor->keyPressed (key)) << key.getTextDescription();

    EXPECT_FALSE (folder().exists());
    EXPECT_TRUE (logger.lines.isEmpty());
}

TEST_F (ScreenshotExport, UsesTheDesktopFolderThatTheUsersSettingsName)
{
    const auto elsewhere = home.getChildFile ("Schreibtisch");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (home.getChildFile (".config").createDirectory().wasOk());
    // This is the settings file in which Linux desktops record their user folders. It is written
    // after the window has opened, so the editor has to look the folder up at the time of the
    // export and not once at construction.
    ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));

    EXPECT_TRUE (pressAltS());

    EXPECT_TRUE (elsewhere.getChildFile ("PluginScreenshots/Sibilix_8.png").existsAsFile());
    // The usual folder must not be created alongside the one the settings name.
    EXPECT_FALSE (desktop().exists());
}

TEST_F (ScreenshotExport, WritesNoImageWhenAnyFileCannotBeOpened)
{
    // Something that is not a folder where the folder belongs: it can be neither made nor written into.
    ASSERT_TRUE (desktop().createDirectory().wasOk());
    ASSERT_TRUE (folder().replaceWithText ("not a folder"));

    // The key counts as handled even though the export fails, and the failure is reported by a
    // single line for the whole export.
    EXPECT_TRUE (pressAltS());
    EXPECT_EQ (logger.lines, juce::StringArray ("Failed to save screenshot."));
    EXPECT_EQ (folder().loadFileAsString(), "not a folder");

    // A scale-8 file that cannot be opened for writing: the other two stay as they were.
    ASSERT_TRUE (folder().deleteFile());
    ASSERT_TRUE (folder().createDirectory().wasOk());
    ASSERT_TRUE (shot (2).replaceWithText ("older image"));
    // A directory under the image's name cannot be opened as a file, which makes the last of the
    // three scales fail.
    ASSERT_TRUE (shot (8).createDirectory().wasOk());
    logger.lines.clear();

    EXPECT_TRUE (pressAltS());
    EXPECT_EQ (logger.lines, juce::StringArray ("Failed to save screenshot."));
    // The older content survives only if all three files are opened before the first is written,
    // and if opening a file does not already empty it.
    EXPECT_EQ (shot (2).loadFileAsString(), "older image");
    EXPECT_TRUE (shot (4).existsAsFile());
    // The scale-4 file did not exist before. Opening it created it, and it stays empty because the
    // export stopped before writing any image.
    EXPECT_EQ (shot (4).getSize(), 0);
}

TEST_F (ScreenshotExport, ReportsAFailureInsteadOfSuccessWhenAnImageCannotBeWritten)
{
    // A device that opens but takes no bytes stands in for a full disk.
    ASSERT_TRUE (folder().createDirectory().wasOk());
    // The link makes the scale-4 path open normally while each write to it fails for lack of
    // space, so the error appears only after all three files have been opened.
    ASSERT_EQ (symlink ("/dev/full", shot (4).getFullPathName().toRawUTF8()), 0);

    EXPECT_TRUE (pressAltS());

    // A failed write affects its own image alone: the export goes on to scale 8, and the failure
    // line takes the place of the success line for scale 4.
    EXPECT_EQ (logger.lines, linesOf ({ successLine (2, shot (2)), "Failed to save screenshot.", successLine (8, shot (8)) }));
    expectImages ("around the failed file", { 2, 8 });
}
} // namespace
