/*
 * Hosts the built plug-in bundle through JUCE's VST3 format for the tests, and converts state,
 * parameter values and windows between the host's form and the form the tests compare. One global
 * test environment owns the framework, the format object and the cached scan result; scanning and
 * instance creation both go through it, so they work only while tests run. Component state travels
 * as base64 text inside the host's XML, which one function unpacks and another packs.
 */
#include "Vst3Host.h"

#include "XWindowCapture.h"
#include "engine/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>

// The VST3 SDK that the framework carries and compiles into its hosting; its headers are not
// written for this project's warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace sibilix::vst3
{
namespace
{
// The framework lives from the first test to the last: the message manager belongs to the
// thread that runs the tests, and everything the host loaded goes before the framework does.
class FrameworkEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        x11::installErrorHandlers();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        vst3 = std::make_unique<juce::VST3PluginFormat>();
    }

    void TearDown() override
    {
        // Messages still queued from the last tests are delivered while the format and the message
        // manager exist.
        runMessageLoop (50);
        scannedDescription.reset();
        vst3.reset();
        initialiser.reset();
    }

    std::unique_ptr<juce::VST3PluginFormat> vst3;
    std::unique_ptr<juce::PluginDescription> scannedDescription;

private:
    // Declared last, this would be destroyed first by default, so TearDown resets the members
    // explicitly to make it go last.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

// GoogleTest owns the object and deletes it. Registration happens during static initialisation,
// but the format stays null until SetUp runs.
FrameworkEnvironment* const environment = static_cast<FrameworkEnvironment*> (
    ::testing::AddGlobalTestEnvironment (new FrameworkEnvironment));

juce::VST3PluginFormat& format() { return *environment->vst3; }

// Counts the characters after "0." in the fractional part: 0.25 prints as "0.25", four characters
// less two, giving 2.
int decimalsOf (float step)
{
    const auto whole = std::floor (step);
    return std::abs (step - whole) < 1.0e-6f ? 0 : juce::String (step - whole).length() - 2;
}
} // namespace

juce::File bundle() { return juce::File (SIBILIX_VST3_BUNDLE); }

const juce::PluginDescription& description()
{
    if (environment->scannedDescription == nullptr)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format().findAllTypesForFile (found, bundle().getFullPathName());

        if (found.isEmpty())
            throw std::runtime_error ("no plug-in found in " + bundle().getFullPathName().toStdString());

        // Copied because the array deletes its descriptions on return. A scan that finds nothing
        // throws before this, so a later call scans again.
        environment->scannedDescription = std::make_unique<juce::PluginDescription> (*found[0]);
    }

    return *environment->scannedDescription;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = format().createInstanceFromDescription (description(), sampleRate, blockSize, error);
    // A non-fatal check: the test carries on and null is still returned, so callers must test the
    // pointer.
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    // The instance calls back the visit method for its own format; for another format the pointer
    // stays null. No reference is added, so the result must not outlive the instance.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}

juce::MemoryBlock savedComponentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState, component;
    instance.getStateInformation (hostState);

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* chunk = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (chunk->getAllSubText());

    return component;
}

int restoreComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    auto* component = componentOf (instance);

    // A missing component gives the same answer as a component that returns kResultFalse.
    if (component == nullptr)
        return Steinberg::kResultFalse;

    // The stream reads the bytes in place and is released before they are.
    Steinberg::MemoryStream stream (const_cast<void*> (bytes.getData()), (Steinberg::TSize) bytes.getSize());
    return component->setState (&stream);
}

void restoreThroughHost (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    // Only the component's element is written, with no controller state. Its name and JUCE's own
    // base64 variant must match what savedComponentState reads.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

void runMessageLoop (int milliseconds)
{
    // Must be called on the message thread, which it blocks for about the given time.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool hasDisplay() { return x11::displayAvailable(); }

float ParameterRow::valueFor (float normalised) const
{
    if (isSwitch)
        return normalised >= 0.5f ? 1.0f : 0.0f;

    const auto raw = start + normalised * (end - start);
    // Steps count from start, not from zero, and step must not be zero. The clamp matters when the
    // range is no whole number of steps: with 0 to 10 in steps of 4, normalised 1 gives 2.5 steps,
    // rounds to 3, makes 12 and is limited to 10.
    return juce::jlimit (start, end, start + step * std::round ((raw - start) / step));
}

float ParameterRow::normalisedFor (float value) const
{
    // Neither clamps nor snaps: 5 in a range of -10 to 10 gives 0.75.
    return isSwitch ? value : (value - start) / (end - start);
}

juce::String ParameterRow::textFor (float value) const
{
    if (isSwitch)
        return value >= 0.5f ? "On" : "Off";

    return juce::String (value, decimalsOf (step));
}

const std::vector<ParameterRow>& parameterTable()
{
    static const auto rows = [] {
        std::vector<ParameterRow> result;

        for (const auto& p : ::parameterTable)
        {
            // Initialised by position, so the order must follow the struct. The empty slot is the
            // default text, filled next because textFor needs the row's step and switch flag.
            ParameterRow row { p.id, p.name, p.label, p.start, p.end, p.step, p.defaultValue, {}, p.isSwitch };
            row.defaultText = row.textFor (p.defaultValue);
            result.push_back (row);
        }

        return result;
    }();
    return rows;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const ParameterRow& row)
{
    // The first match wins, so names must be unique among the host's parameters.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (128) == row.name)
            return parameter;

    return nullptr;
}

//==============================================================================
namespace
{
// Created off the desktop, so that EditorWindow can choose the title bar and content before the
// window appears.
class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow() : DocumentWindow ("Sibilix", juce::Colours::black, 0, false) {}
    void closeButtonPressed() override {}
};
} // namespace

// The caller owns the editor JUCE returns, and the instance must outlive it. Without an editor no
// window is made and nativeWindow gives 0.
EditorWindow::EditorWindow (juce::AudioPluginInstance& instance)
    : hostedEditor (instance.createEditorIfNeeded())
{
    if (hostedEditor == nullptr)
        return;

    window = std::make_unique<HostWindow>();
    window->setUsingNativeTitleBar (true);
    // Non-owned because hostedEditor deletes the editor; the flag makes the window fit the
    // editor's size.
    window->setContentNonOwned (hostedEditor.get(), true);
    window->setTopLeftPosition (40, 40);
    window->addToDesktop();
    window->setVisible (true);
}

EditorWindow::~EditorWindow()
{
    // The window lets go of the editor before either is destroyed, then the window goes first and
    // the editor last.
    if (window != nullptr)
        window->clearContentComponent();

    window.reset();
    hostedEditor.reset();
}

unsigned long EditorWindow::nativeWindow() const
{
    if (window == nullptr)
        return 0;

    if (auto* peer = window->getPeer())
        return (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

    return 0;
}
} // namespace sibilix::vst3
