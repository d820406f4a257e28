/*
 * Drives the processor through the offline host the way a test program would: choosing a layout,
 * running a buffer through in blocks, and setting, saving and restoring parameters. The tests
 * share a fixture class, but each gets a fresh host and processor, so no state carries over.
 */
#include "engine/ParameterTable.h"
#include "host/OfflineHost.h"
#include "host/PluginFactory.h"

#include <gtest/gtest.h>

class OfflineHostTest : public ::testing::Test
{
protected:
    // Declared before the host so that JUCE is initialised when the processor is created and shut
    // down only after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    OfflineHost host { createProcessorAsPluginWrapper() };
};

TEST_F (OfflineHostTest, SetsOnlyLayoutsTheProcessorAccepts)
{
    EXPECT_TRUE (host.setLayout (juce::AudioChannelSet::ambisonic (1)));
    EXPECT_EQ (host.processor().getTotalNumInputChannels(), 4);
    EXPECT_FALSE (host.setLayout (juce::AudioChannelSet::stereo()));
    // A refused layout must leave the earlier one in force: still 4 channels, not 2.
    EXPECT_EQ (host.processor().getTotalNumInputChannels(), 4);
}

TEST_F (OfflineHostTest, CoversTheWholeBufferInTheBlocksItIsAskedFor)
{
    host.prepare (48000.0, 64);
    juce::AudioBuffer<float> audio (16, 1000);
    audio.clear();

    std::vector<std::pair<int, int>> blocks;
    // Used in a cycle. The zeros ask for empty blocks, and 100 exceeds the 64 samples prepared
    // for.
    const std::vector<int> sizes { 0, 64, 0, 0, 17, 100 };
    size_t next = 0;
    host.process (
        audio, [&] (int) { return sizes[next++ % sizes.size()]; },
        [&] (int start, int size) { blocks.emplace_back (start, size); });

    int expectedStart = 0;
    for (const auto& [start, size] : blocks)
    {
        // Each block must start where the last one ended, so a final sum of 1000 proves there was
        // no gap or overlap.
        EXPECT_EQ (start, expectedStart);
        expectedStart += size;
    }
    EXPECT_EQ (expectedStart, 1000);
    EXPECT_EQ (blocks.front().second, 0);
    EXPECT_LE (blocks.back().first + blocks.back().second, 1000);
}

TEST_F (OfflineHostTest, SetsParametersInPlainUnitsAndRoundTripsState)
{
    EXPECT_TRUE (host.setParameter (ParameterIds::bandCentre, 6500.0f));
    EXPECT_FALSE (host.setParameter ("noSuchParameter", 1.0f));
    EXPECT_FLOAT_EQ (host.getParameter (ParameterIds::bandCentre), 6500.0f);

    const auto state = host.saveState();
    // Moves the value away, so that 6500 can only come back from the saved state.
    host.setParameter (ParameterIds::bandCentre, 2000.0f);
    host.restoreState (state);
    EXPECT_FLOAT_EQ (host.getParameter (ParameterIds::bandCentre), 6500.0f);
}
