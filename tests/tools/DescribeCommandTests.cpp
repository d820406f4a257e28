/*
 * Runs the built tool's describe command as a child process and checks the JSON it prints: counts,
 * and a few entries by position.
 */
#include "engine/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (DescribeCommand, PrintsTheRegistrationAsJson)
{
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { SIBILIX_BINARY_DIR "/bin/sibilix", "describe" }));
    // Reads to the end of the output before waiting, as a child with a full pipe would block and
    // never exit.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (30000);
    EXPECT_EQ (child.getExitCode(), 0u);

    const auto json = juce::JSON::parse (output);
    ASSERT_TRUE (json.isObject()) << output;
    EXPECT_EQ (json["effectId"].toString(), "com.ZentrikPlugins.Sibilix");
    ASSERT_EQ (json["components"].size(), 3);
    EXPECT_EQ (json["components"][2]["channels"].toString(), "16");
    ASSERT_EQ (json["parameters"].size(), 10);
    EXPECT_EQ (json["parameters"][3]["id"].toString(), ParameterIds::bandCentre);
    EXPECT_EQ (json["parameters"][3]["defaultText"].toString(), "5000");
    EXPECT_EQ (json["parameters"][6]["label"].toString(), " : 1");
    EXPECT_EQ (json["parameters"][4]["step"].toString(), "0.1");
}
