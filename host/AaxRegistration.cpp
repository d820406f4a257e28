/*
 * Describes the plug-in for AAX: its identity comes from build macros, its components from asking
 * the processor which layouts it accepts. Inputs and outputs are drawn from the same format table,
 * whose row order therefore sets the order of the components. The processor's own layout check
 * decides which pairs are kept.
 */
#include "host/AaxRegistration.h"

#include "host/JuceCompat.h"

const std::vector<AaxRegistration::StemFormat>& AaxRegistration::stemFormats()
{
    using Set = juce::AudioChannelSet;

    // Built once, on the first call, so the returned reference stays valid for later callers.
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

namespace
{
// The build gives each four-letter code as one 32-bit number, its first letter in the top byte.
juce::String fourLetters (juce::uint32 code)
{
    // Shifting makes the result independent of the machine's byte order: 0x41424344 gives "ABCD".
    // The array has no terminator, hence the explicit length of 4.
    const char letters[] { (char) (code >> 24), (char) (code >> 16), (char) (code >> 8), (char) code };
    return juce::String::fromUTF8 (letters, 4);
}
} // namespace

AaxRegistration::Identity AaxRegistration::identity()
{
    Identity id;
    id.name = JucePlugin_Name;
    id.description = JucePlugin_Desc;
    id.manufacturer = JucePlugin_Manufacturer;
    id.effectId = JUCE_STRINGIFY (JucePlugin_AAXIdentifier);
    id.manufacturerCode = fourLetters ((juce::uint32) JucePlugin_ManufacturerCode);
    id.productCode = fourLetters ((juce::uint32) JucePlugin_PluginCode);
    id.version = JucePlugin_VersionString;
    id.versionCode = JucePlugin_VersionCode;
    id.categoryFlags = JucePlugin_AAXCategory;
    return id;
}

std::vector<AaxRegistration::Component> AaxRegistration::components (juce::AudioProcessor& processor)
{
    std::vector<Component> result;
    const auto hasInputs = processor.getBusCount (true) > 0;
    const auto hasOutputs = processor.getBusCount (false) > 0;

    // Input and output vary independently, so 18 rows give 324 ordered pairs, and mono to stereo
    // is tested apart from stereo to mono.
    for (const auto& input : stemFormats())
    {
        for (const auto& output : stemFormats())
        {
            juce::AudioProcessor::BusesLayout layout;

            // The check refuses a layout whose bus count differs from the processor's, so a
            // direction without buses must stay empty.
            if (hasInputs)
                layout.inputBuses.add (input.set);

            if (hasOutputs)
                layout.outputBuses.add (output.set);

            if (! processor.checkBusesLayoutSupported (layout))
                continue;

            // Both ids come from the same pair of sets and differ only in the last flag.
            result.push_back ({ input, output,
                                JuceCompat::aaxPluginIdFor (processor, input.set, output.set, false),
                                JuceCompat::aaxPluginIdFor (processor, input.set, output.set, true) });
        }
    }

    return result;
}
