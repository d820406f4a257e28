// Blocks longer than the prepared maximum, sent through the framework's VST3 host into the built
// bundle. VST3 forbids them, but some hosts send them; the sanitizer build runs this program
// against a sanitised bundle.
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <random>

using namespace sibilix::vst3;

namespace
{
juce::AudioBuffer<float> processed (const juce::AudioBuffer<float>& input, std::initializer_list<int> blockSizes)
{
    auto instance = createInstance (48000.0, 512);
    if (instance == nullptr)
        return {};

    instance->prepareToPlay (48000.0, 512);
    auto audio = input;
    juce::MidiBuffer midi;
    auto start = 0;
    for (const auto n : blockSizes)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        instance->processBlock (block, midi);
        start += n;
    }
    instance->releaseResources();
    return audio;
}
} // namespace

TEST (Vst3LongBlocks, BlocksLongerThanThePreparedMaximumGiveTheOutputOfPreparedBlocks)
{
    std::mt19937 random (14); // a fixed random start keeps every run alike
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> input (16, 8192);
    for (int ch = 0; ch < 16; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, uniform (random));

    const auto reference = processed (input, { 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512 });
    const auto longBlocks = processed (input, { 4096, 1000, 3096 });
    ASSERT_EQ (reference.getNumChannels(), 16);
    ASSERT_EQ (longBlocks.getNumChannels(), 16);

    for (int ch = 0; ch < 16; ++ch)
    {
        EXPECT_GT (reference.getMagnitude (ch, 0, 8192), 0.0f) << "channel " << ch;
        for (int i = 0; i < 8192; ++i)
            ASSERT_NEAR (longBlocks.getSample (ch, i), reference.getSample (ch, i), 1.0e-5f) << "channel " << ch << ", sample " << i;
    }
}
