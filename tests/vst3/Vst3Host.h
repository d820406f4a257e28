#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Steinberg::Vst
{
class IComponent;
}

// A small VST3 host for the test programs: it loads the built Sibilix bundle through the
// framework's VST3 hosting, as a host application does. The framework is initialised once per
// program, on the thread that runs the tests, which is then the message thread.
namespace sibilix::vst3
{
// The bundle that the build produced.
juce::File bundle();

// The plug-in's description as the VST3 format reads it from the bundle (read once).
const juce::PluginDescription& description();

// A new instance through the VST3 format; fails the calling test when none comes back.
std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 48000.0, int blockSize = 512);

// The plug-in's component inside an instance, for the calls a host makes on it directly.
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance&);

// The component's bytes inside the host's saved state: the plug-in's data, then the wrapper's
// trailer. Empty when the state holds none.
juce::MemoryBlock savedComponentState (juce::AudioPluginInstance&);

// Hands bytes to the component alone, as a raw host restoring a project does; the component's
// answer. The framework's host does not see the parameters change.
int restoreComponentState (juce::AudioPluginInstance&, const juce::MemoryBlock&);

// Restores component bytes through the framework's host, as it restores a saved project.
void restoreThroughHost (juce::AudioPluginInstance&, const juce::MemoryBlock&);

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

// Lets the message loop run, so that the host's and the plug-in's messages get through.
void runMessageLoop (int milliseconds);

// True when an X display is there to open windows on.
bool hasDisplay();

// One row of the plug-in's parameter table, in parameter order, with the text the host
// should show for the default value.
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* label;
    float start, end, step, defaultValue;
    juce::String defaultText;
    bool isSwitch;

    // The value in its own units for a normalised value, snapped to the step.
    float valueFor (float normalised) const;
    float normalisedFor (float value) const;
    // The framework's default text for a value: as many decimals as the step has.
    juce::String textFor (float value) const;
};

const std::vector<ParameterRow>& parameterTable();

// The host's parameter for a row, looked up by name; nullptr when the host does not show it.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance&, const ParameterRow&);

// The host-side editor, shown in a top-level window of its own as a host shows it.
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioPluginInstance&);
    ~EditorWindow();

    juce::AudioProcessorEditor* editor() const { return hostedEditor.get(); }
    // The X window of the top-level window; 0 when it has none.
    unsigned long nativeWindow() const;

private:
    std::unique_ptr<juce::AudioProcessorEditor> hostedEditor;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace sibilix::vst3
