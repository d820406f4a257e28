#include "engine/SibilixAudioProcessor.h"

#include "engine/StateSanitiser.h"

namespace
{
const juce::String productName { "Sibilix" };
}

SibilixAudioProcessor::SibilixAudioProcessor()
    : AudioProcessor (createBusesProperties()),
      parameters (*this, nullptr, productName + "Params", createParameterLayout())
{
    virtualMicAzimuthParameter   = parameters.getRawParameterValue ("virtualMicAzimuth");
    virtualMicElevationParameter = parameters.getRawParameterValue ("virtualMicElevation");
    virtualMicFocusParameter     = parameters.getRawParameterValue ("virtualMicFocus");
    bandCentreParameter          = parameters.getRawParameterValue ("bandCentre");
    bandWidthParameter           = parameters.getRawParameterValue ("bandWidth");
    thresholdParameter           = parameters.getRawParameterValue ("threshold");
    ratioParameter               = parameters.getRawParameterValue ("ratio");
    attackTimeParameter          = parameters.getRawParameterValue ("attackTime");
    releaseTimeParameter         = parameters.getRawParameterValue ("releaseTime");
    monitorBandParameter         = parameters.getRawParameterValue ("monitorBand");

    if (juce::PluginHostType().isReaper())
        hostIsReaper = true;
}

SibilixAudioProcessor::~SibilixAudioProcessor() = default;

juce::AudioProcessor::BusesProperties SibilixAudioProcessor::createBusesProperties()
{
    const auto wrapper = juce::PluginHostType::getPluginLoadedAs();

    if (wrapper == wrapperType_VST3 || wrapper == wrapperType_AudioUnit || wrapper == wrapperType_AAX)
        return BusesProperties()
            .withInput ("3rd Order Input", juce::AudioChannelSet::ambisonic (3), true)
            .withOutput ("3rd Order Output", juce::AudioChannelSet::ambisonic (3), true);

    return BusesProperties();
}

juce::AudioProcessorValueTreeState::ParameterLayout SibilixAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto addFloat = [&layout] (const char* id, const char* name, float start, float end,
                                     float step, float defaultValue, const char* label)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> { start, end, step },
            defaultValue, juce::AudioParameterFloatAttributes().withLabel (label)));
    };

    addFloat ("virtualMicAzimuth", "Virtual Mic Azimuth", -180.0f, 180.0f, 0.1f, 0.0f, "deg");
    addFloat ("virtualMicElevation", "Virtual Mic Elevation", -90.0f, 90.0f, 0.1f, 0.0f, "deg");
    addFloat ("virtualMicFocus", "Virtual Mic Focus", 0.0f, 100.0f, 1.0f, 0.0f, "%");
    addFloat ("bandCentre", "Band Centre Frequency", 1000.0f, 14000.0f, 1.0f, 5000.0f, "Hz");
    addFloat ("bandWidth", "Band Width", 0.1f, 3.0f, 0.1f, 1.0f, "Octaves");
    addFloat ("threshold", "Threshold", -90.0f, 0.0f, 0.1f, -25.0f, "dB");
    addFloat ("ratio", "Ratio", 1.0f, 20.0f, 0.1f, 4.0f, " : 1");
    addFloat ("attackTime", "Attack Time", 5.0f, 250.0f, 0.1f, 40.0f, "ms");
    addFloat ("releaseTime", "Release Time", 5.0f, 250.0f, 0.1f, 40.0f, "ms");

    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { "monitorBand", 0 }, "Monitor", false, juce::AudioParameterBoolAttributes()));

    return layout;
}

const juce::String SibilixAudioProcessor::getName() const { return productName; }

void SibilixAudioProcessor::prepareToPlay (double, int) {}

void SibilixAudioProcessor::releaseResources() {}

void SibilixAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

double SibilixAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool SibilixAudioProcessor::acceptsMidi() const { return false; }
bool SibilixAudioProcessor::producesMidi() const { return false; }
bool SibilixAudioProcessor::isMidiEffect() const { return false; }

void SibilixAudioProcessor::reset() {}

juce::AudioProcessorEditor* SibilixAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool SibilixAudioProcessor::hasEditor() const { return true; }

int SibilixAudioProcessor::getNumPrograms() { return 1; }
int SibilixAudioProcessor::getCurrentProgram() { return 0; }
void SibilixAudioProcessor::setCurrentProgram (int) {}
const juce::String SibilixAudioProcessor::getProgramName (int) { return {}; }
void SibilixAudioProcessor::changeProgramName (int, const juce::String&) {}

void SibilixAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A copy taken under the state's own lock, so a host saving from another thread
    // does not race the editor's attachments.
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void SibilixAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    StateSanitiser::prepare (tree, parameters);
    parameters.replaceState (tree);
}

bool SibilixAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    using Set = juce::AudioChannelSet;

    if (hostIsReaper && layouts.inputBuses.size() == 5 && layouts.outputBuses.size() == 5)
    {
        // REAPER offers a seventh-order main bus with spare third- and second-order buses.
        const int orders[] { 7, 3, 3, 3, 2 };

        for (int bus = 0; bus < 5; ++bus)
            if (layouts.inputBuses[bus] != Set::ambisonic (orders[bus])
                || layouts.outputBuses[bus] != Set::ambisonic (orders[bus]))
                return false;

        return true;
    }

    const auto mainInput = layouts.inputBuses.isEmpty() ? Set() : layouts.inputBuses.getReference (0);

    if (mainInput != Set::ambisonic (1) && mainInput != Set::ambisonic (2) && mainInput != Set::ambisonic (3))
        return false;

    return layouts.getMainOutputChannelSet() == mainInput;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SibilixAudioProcessor();
}
