#include "engine/ParameterTable.h"
#include "engine/SibilixAudioProcessor.h"
#include "host/OfflineHost.h"
#include "host/PluginFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace
{
// The host must hold a SibilixAudioProcessor. For another type the cast gives null, and
// dereferencing that is undefined.
SibilixAudioProcessor& sibilix (OfflineHost& host) { return *dynamic_cast<SibilixAudioProcessor*> (&host.processor()); }

// Moves every parameter to a random value, or now and then to one end of its range.
void automate (OfflineHost& host, std::mt19937& random)
{
    for (const auto& parameter : parameterTable)
    {
        auto* p = host.findParameter (parameter.id);
        const auto choice = random() % 8;
        const auto normalised = choice == 0 ? 0.0f : choice == 1 ? 1.0f
                                                                 : (float) (random() % 10001) / 10000.0f;
        p->setValueNotifyingHost (normalised);
    }
}

void fillNoise (juce::AudioBuffer<float>& audio, std::mt19937& random, float gain)
{
    std::uniform_real_distribution<float> uniform (-gain, gain);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, uniform (random));
}

// The peak in worst accumulates, so callers start it at zero. An empty buffer passes with the peak
// unchanged.
bool allFinite (const juce::AudioBuffer<float>& audio, float bound, float& worst)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto v = audio.getSample (ch, i);
            // This test must come before std::max: comparisons with NaN are false, so max would
            // keep the old peak and hide the bad sample.
            if (! std::isfinite (v))
                return false;
            worst = std::max (worst, std::abs (v));
        }
    return worst <= bound;
}
} // namespace

class SibilixAudioProcessorReliability : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture per test, so JUCE is initialised before each body and shut
    // down only after the hosts local to that body are gone.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (SibilixAudioProcessorReliability, SurvivesEveryLayoutRateAndBlockSizeWithAutomation)
{
    std::mt19937 random (11); // fixed start value: the same run every time
    const double rates[] { 8000, 22050, 32000, 44100, 48000, 88200, 96000, 192000, 384000 };
    const int sizes[] { 1, 2, 3, 17, 64, 500, 512, 4096 };
    int blocks = 0;

    for (int order = 1; order <= 3; ++order)
    {
        OfflineHost host (createProcessorAsPluginWrapper());
        ASSERT_TRUE (host.setLayout (juce::AudioChannelSet::ambisonic (order)));
        const auto channels = (order + 1) * (order + 1);

        for (auto rate : rates)
        {
            for (auto size : sizes)
            {
                // Re-prepared with a new rate and size, never released in between.
                host.prepare (rate, size);
                for (int b = 0; b < 6; ++b)
                {
                    const auto n = b == 5 ? size * 2 + 3 : b == 4 ? 0
                                                                  : (int) (random() % (unsigned) (size + 1));
                    juce::AudioBuffer<float> block (channels, n);
                    fillNoise (block, random, 1.0f);
                    automate (host, random);
                    host.processBlock (block);
                    ++blocks;

                    float worst = 0.0f;
                    ASSERT_TRUE (allFinite (block, 64.0f, worst))
                        << "order " << order << " rate " << rate << " size " << size << " block " << b << " peak " << worst;
                    ASSERT_TRUE (std::isfinite (sibilix (host).bandLevel.load()));
                    ASSERT_TRUE (std::isfinite (sibilix (host).gainLevel.load()));
                }
            }
        }
    }
    RecordProperty ("blocks", blocks);
}

TEST_F (SibilixAudioProcessorReliability, RecoversFromNonFiniteAndHostileInput)
{
    struct Case
    {
        const char* name;
        float value;
    };
    const Case cases[] { { "NaN", std::numeric_limits<float>::quiet_NaN() },
                         { "+infinity", std::numeric_limits<float>::infinity() },
                         { "-infinity", -std::numeric_limits<float>::infinity() },
                         { "denormal", 1.0e-40f },
                         { "full scale", 1.0f } };

    for (const auto& c : cases)
    {
        for (bool monitor : { false, true })
        {
            OfflineHost host (createProcessorAsPluginWrapper());
            ASSERT_TRUE (host.setLayout (juce::AudioChannelSet::ambisonic (3)));
            host.setParameter (ParameterIds::virtualMicFocus, 50.0f);
            host.setParameter (ParameterIds::monitorBand, monitor ? 1.0f : 0.0f);
            host.prepare (48000.0, 256);
            std::mt19937 random (5);

            juce::AudioBuffer<float> block (16, 256);
            fillNoise (block, random, 0.5f);
            host.processBlock (block);

            // One hostile block: the value in a few samples, or a full-scale square wave.
            fillNoise (block, random, 0.5f);
            for (int i = 0; i < 256; ++i)
                for (int ch = 0; ch < 16; ++ch)
                    if (c.value == 1.0f)
                        block.setSample (ch, i, (i / 8) % 2 ? 1.0f : -1.0f);
                    else if (i % 37 == 3 || c.value == 1.0e-40f)
                        block.setSample (ch, i, c.value);
            host.processBlock (block);

            // Finite input again: within two blocks everything is finite and stays so.
            for (int b = 0; b < 20; ++b)
            {
                fillNoise (block, random, 0.5f);
                host.processBlock (block);
                if (b < 2)
                    continue;
                float worst = 0.0f;
                ASSERT_TRUE (allFinite (block, 16.0f, worst)) << c.name << " monitor " << monitor << " block " << b;
                ASSERT_TRUE (std::isfinite (sibilix (host).bandLevel.load())) << c.name;
                ASSERT_TRUE (std::isfinite (sibilix (host).gainLevel.load())) << c.name;
            }
            EXPECT_GT (block.getRMSLevel (0, 0, 256), 0.0f) << c.name << ": the output does not fall silent";
        }
    }
}

TEST_F (SibilixAudioProcessorReliability, ProcessesWhileAnotherThreadMovesParametersAndState)
{
    OfflineHost host (createProcessorAsPluginWrapper());
    ASSERT_TRUE (host.setLayout (juce::AudioChannelSet::ambisonic (3)));
    host.prepare (48000.0, 128);
    auto& processor = sibilix (host);

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        std::mt19937 random (2);
        juce::AudioBuffer<float> block (16, 128);
        juce::MidiBuffer midi;
        for (int b = 0; b < 3000; ++b)
        {
            fillNoise (block, random, 0.5f);
            processor.processBlock (block, midi);
        }
        running = false;
    });

    std::mt19937 random (4);
    int rounds = 0;
    while (running)
    {
        automate (host, random);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        (void) processor.activeOrder.load();
        (void) processor.bandLevel.load();
        (void) processor.gainLevel.load();
        ++rounds;
    }
    audio.join();
    EXPECT_GT (rounds, 0);
}

// A VST3 host may stop processing, which resets the chain, from its UI thread while a block
// runs. The framework's wrappers hold the callback lock around every block, as the audio thread
// here does; the reset must wait for the block rather than clear the chain under it.
TEST_F (SibilixAudioProcessorReliability, ResetsFromAnotherThreadWhileBlocksRun)
{
    OfflineHost host (createProcessorAsPluginWrapper());
    ASSERT_TRUE (host.setLayout (juce::AudioChannelSet::ambisonic (3)));
    host.prepare (48000.0, 128);
    auto& processor = sibilix (host);

    std::atomic<bool> running { true };
    std::atomic<bool> finite { true };
    std::thread audio ([&] {
        std::mt19937 random (6);
        juce::AudioBuffer<float> block (16, 128);
        juce::MidiBuffer midi;
        for (int b = 0; b < 2000; ++b)
        {
            fillNoise (block, random, 0.5f);
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (block, midi);
            }
            float worst = 0.0f;
            if (! allFinite (block, 16.0f, worst))
                finite = false;
        }
        running = false;
    });

    std::mt19937 random (8);
    int resets = 0;
    while (running)
    {
        // New band edges make the detector's filters glide, so a reset meets a glide too.
        automate (host, random);
        processor.reset();
        ++resets;
    }
    audio.join();
    EXPECT_TRUE (finite);
    EXPECT_GT (resets, 0);
}

// A compressor setting that is not a number, should one get past the parameters, turns the gain
// computer's memory into NaN while its gains stay finite (at 0), so the output stays finite too.
// The chain's recovery must clear it within that block, as a reset does, rather than hold the
// band's gain at 0 for good.
TEST_F (SibilixAudioProcessorReliability, ClearsTheGainComputersMemoryWhenASettingIsNotANumber)
{
    constexpr int blockSize = 1024, blocks = 80, badBlock = 72;

    // The same noise through a chain whose block `badBlock` either runs with the setting's raw
    // value not a number, or runs normally and is then muted and reset. By then the level has
    // settled above the threshold (where the ratio counts) and the gain change follows its
    // ripple, attacking and releasing in turn.
    const auto render = [] (const char* id, bool notANumber) {
        OfflineHost host (createProcessorAsPluginWrapper());
        EXPECT_TRUE (host.setLayout (juce::AudioChannelSet::ambisonic (3)));
        host.setParameter (ParameterIds::threshold, -40.0f);
        host.prepare (48000.0, blockSize);
        auto& raw = *sibilix (host).parameters.getRawParameterValue (id);

        std::mt19937 random (12);
        juce::AudioBuffer<float> audio (16, blocks * blockSize);
        fillNoise (audio, random, 0.3f);

        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 16, b * blockSize, blockSize);
            const auto value = raw.load();
            if (b == badBlock && notANumber)
                raw.store (std::numeric_limits<float>::quiet_NaN());
            host.processBlock (block);
            raw.store (value);

            if (b == badBlock && ! notANumber)
            {
                block.clear();
                sibilix (host).reset();
            }
        }
        return audio;
    };

    for (const auto* id : { ParameterIds::threshold, ParameterIds::ratio, ParameterIds::attackTime, ParameterIds::releaseTime })
    {
        const auto recovered = render (id, true);
        const auto reset = render (id, false);

        auto mismatches = 0;
        for (int ch = 0; ch < 16; ++ch)
            for (int i = badBlock * blockSize; i < blocks * blockSize; ++i)
                mismatches += recovered.getSample (ch, i) != reset.getSample (ch, i) ? 1 : 0;
        EXPECT_EQ (mismatches, 0) << id;
        EXPECT_GT (recovered.getRMSLevel (0, (blocks - 1) * blockSize, blockSize), 0.01f) << id;
    }
}
