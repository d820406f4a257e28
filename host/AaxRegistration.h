#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// What the AAX binding registers for the plug-in, worked out the way the binding does it:
// every pair of AAX stem formats is put to the processor's layout check as one input and
// one output bus, and each accepted pair becomes one component.
class AaxRegistration
{
public:
    struct StemFormat
    {
        juce::String name;
        juce::AudioChannelSet set;
    };

    struct Component
    {
        StemFormat input, output;
        int pluginId = 0;
        int audioSuitePluginId = 0;
    };

    struct Identity
    {
        juce::String name, description, manufacturer, effectId, manufacturerCode, productCode, version;
        int versionCode = 0;
        int categoryFlags = 0;
    };

    // The stem formats the binding offers, in its order.
    static const std::vector<StemFormat>& stemFormats();

    static Identity identity();

    // One component per accepted pair of stem formats.
    static std::vector<Component> components (juce::AudioProcessor& processor);
};
