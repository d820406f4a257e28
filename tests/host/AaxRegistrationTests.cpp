/*
 * Checks the plug-in's registration data from two sides. One test lines the listed components up
 * with the ambisonic orders, using a processor made by the factory; the others pin the identity to
 * literal values and to the codes the build defines.
 */
#include "host/AaxRegistration.h"
#include "host/PluginFactory.h"

#include <gtest/gtest.h>

TEST (AaxRegistration, RegistersExactlyTheThreeAmbisonicComponentsWithEqualInputAndOutput)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = createProcessorAsPluginWrapper();
    EXPECT_EQ (AaxRegistration::stemFormats().size(), 18u);

    const auto components = AaxRegistration::components (*processor);
    // Stops the test on a wrong count, because the loop below indexes elements 0 to 2 unchecked.
    ASSERT_EQ (components.size(), 3u);

    for (int order = 1; order <= 3; ++order)
    {
        const auto& c = components[(size_t) order - 1];
        EXPECT_EQ (c.input.set, juce::AudioChannelSet::ambisonic (order));
        EXPECT_EQ (c.output.set, c.input.set);
        // Order n needs (n + 1) squared channels: 4, 9 and 16.
        EXPECT_EQ (c.input.set.size(), (order + 1) * (order + 1));
    }

    EXPECT_NE (components[0].pluginId, components[1].pluginId);
    EXPECT_NE (components[1].pluginId, components[2].pluginId);
}

TEST (AaxRegistration, CarriesThePlugInIdentity)
{
    const auto id = AaxRegistration::identity();
    EXPECT_EQ (id.name, "Sibilix");
    EXPECT_EQ (id.description, "Sibilix");
    EXPECT_EQ (id.manufacturer, "Zentrik Plugins");
    EXPECT_EQ (id.effectId, "com.ZentrikPlugins.Sibilix");
    EXPECT_EQ (id.manufacturerCode, "Zenp");
    EXPECT_EQ (id.productCode, "Qd9k");
    EXPECT_EQ (id.version, "1.2.2");
    // The version above with one byte per part: 1, 2, 2 gives 0x10202, so both lines change
    // together.
    EXPECT_EQ (id.versionCode, 0x10202);
    EXPECT_EQ (id.categoryFlags, 0x202);
}

TEST (AaxRegistration, RegistersTheManufacturerAndProductCodesTheBuildGivesThePlugIn)
{
    // Hosts find the plug-in in saved projects by these two codes.
    const auto id = AaxRegistration::identity();
    EXPECT_EQ (id.manufacturerCode, SIBILIX_MANUFACTURER_CODE);
    EXPECT_EQ (id.productCode, SIBILIX_PLUGIN_CODE);
}
