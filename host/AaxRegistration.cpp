#include "host/AaxRegistration.h"

#include "host/JuceCompat.h"

const std::vector<AaxRegistration::StemFormat>& AaxRegistration::stemFormats()
{
    using Set = juce::AudioChannelSet;

    static const std::vector<StemFormat> formats {
        { "Mono", Set::mono() },
        { "Stereo", Set::stereo() },
        { "LCR", Set::createLCR() },
        { "LCRS", Set::createLCRS() },
        { "Quad", Set::quadraphonic() },
        { "5.0", Set::create5point0() },
        { "5.1", Set::create5point1() },
        { "6.0", Set::create6point0() },
        { "6.1", Set::create6point1() },
        { "7.0 SDDS", Set::create7point0SDDS() },
        { "7.1 SDDS", Set::create7point1SDDS() },
        { "7.0 DTS", Set::create7point0() },
        { "7.1 DTS", Set::create7point1() },
        { "7.0.2", Set::create7point0point2() },
        { "7.1.2", Set::create7point1point2() },
        { "Ambisonics 1 ACN", Set::ambisonic (1) },
        { "Ambisonics 2 ACN", Set::ambisonic (2) },
        { "Ambisonics 3 ACN", Set::ambisonic (3) },
    };

    return formats;
}

AaxRegistration::Identity AaxRegistration::identity()
{
    Identity id;
    id.name = JucePlugin_Name;
    id.description = JucePlugin_Desc;
    id.manufacturer = JucePlugin_Manufacturer;
    id.effectId = JUCE_STRINGIFY (JucePlugin_AAXIdentifier);
    id.manufacturerCode = juce::String::fromUTF8 ("Zenp");
    id.productCode = juce::String::fromUTF8 ("Qd9k");
    id.version = JucePlugin_VersionString;
    id.versionCode = JucePlugin_VersionCode;
    id.categoryFlags = JucePlugin_AAXCategory;
    return id;
}

std::unique_ptr<juce::AudioProcessor> AaxRegistration::createProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
}

std::vector<AaxRegistration::Component> AaxRegistration::components (juce::AudioProcessor& processor)
{
    std::vector<Component> result;
    const auto hasInputs = processor.getBusCount (true) > 0;
    const auto hasOutputs = processor.getBusCount (false) > 0;

    for (const auto& input : stemFormats())
    {
        for (const auto& output : stemFormats())
        {
            juce::AudioProcessor::BusesLayout layout;

            if (hasInputs)
                layout.inputBuses.add (input.set);

            if (hasOutputs)
                layout.outputBuses.add (output.set);

            if (! processor.checkBusesLayoutSupported (layout))
                continue;

            result.push_back ({ input, output,
                                JuceCompat::aaxPluginIdFor (processor, input.set, output.set, false),
                                JuceCompat::aaxPluginIdFor (processor, input.set, output.set, true) });
        }
    }

    return result;
}
