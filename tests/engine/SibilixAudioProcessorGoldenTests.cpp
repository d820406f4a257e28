// The whole chain's output over fixed scenes, compared with a reference rendered once and
// committed (tests/engine/data/SibilixAudioProcessorGolden.f32), so that work on how the
// chain computes cannot quietly change what it computes.
//
// To render the reference afresh (only when the output is meant to change, or the scenes
// are), build this test from the code whose output is to be kept and run
//     SIBILIX_WRITE_GOLDEN=1 build/tests/SibilixAudioProcessorGoldenTests
// which writes the file into that source tree instead of comparing; then commit it.

#include "engine/CrossoverPass.h"
#include "engine/ParameterTable.h"
#include "host/OfflineHost.h"
#include "host/PluginFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace
{
const juce::File referenceFile { juce::String (SIBILIX_SOURCE_DIR) + "/tests/engine/data/SibilixAudioProcessorGolden.f32" };

bool writingReference() { return std::getenv ("SIBILIX_WRITE_GOLDEN") != nullptr; }

// Uniform in [0, 1) from the generator's raw output, which the standard fixes bit for bit
// (unlike its distributions).
float unit (std::mt19937& random) { return (float) ((double) random() / 4294967296.0); }

// Broadband noise on every channel, louder than the default threshold so the gain computer works.
juce::AudioBuffer<float> noise (int channels, int numSamples, unsigned start)
{
    std::mt19937 random (start);
    juce::AudioBuffer<float> audio (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, (unit (random) - 0.5f) * (ch == 0 ? 1.2f : 0.6f));
    return audio;
}

struct Scene
{
    const char* name;
    juce::AudioBuffer<float> output;
};

// Third order at 48 kHz, prepared for 512-sample blocks of varying length (empty and
// one-sample blocks included), the beam and gain parameters moved before every block, the
// band moved before each of the first eight blocks and once more at block 12 (so that later
// blocks see the filters' glides end), Monitor on for a stretch, and the third-order channels
// silent for a while, so that the detector (every 9 blocks here) drops to second order at
// block 9 and returns to third at block 15, where they carry signal again.
Scene glidingScene()
{
    constexpr int numSamples = 2048;
    juce::ScopedJuceInitialiser_GUI juce;
    OfflineHost host (createProcessorAsPluginWrapper());
    host.setLayout (juce::AudioChannelSet::ambisonic (3));
    host.setParameter (ParameterIds::virtualMicFocus, 80.0f);
    host.prepare (48000.0, 512);

    auto audio = noise (16, numSamples, 19);
    const int sizes[] { 64, 48, 96, 1, 63, 128, 0, 80 };
    std::mt19937 random (7);
    int block = 0;

    host.process (
        audio, [&] (int) { return sizes[block % 8]; },
        [&] (int start, int size) {
            host.setParameter (ParameterIds::virtualMicAzimuth, -180.0f + 360.0f * unit (random));
            host.setParameter (ParameterIds::virtualMicElevation, -90.0f + 180.0f * unit (random));
            host.setParameter (ParameterIds::virtualMicFocus, 100.0f * unit (random));
            const auto centre = 2000.0f + 9000.0f * unit (random);
            const auto width = 0.3f + 2.5f * unit (random);
            if (block < 8 || block == 12)
            {
                host.setParameter (ParameterIds::bandCentre, centre);
                host.setParameter (ParameterIds::bandWidth, width);
            }
            host.setParameter (ParameterIds::threshold, -50.0f + 40.0f * unit (random));
            host.setParameter (ParameterIds::ratio, 1.0f + 15.0f * unit (random));
            host.setParameter (ParameterIds::attackTime, 5.0f + 100.0f * unit (random));
            host.setParameter (ParameterIds::releaseTime, 5.0f + 100.0f * unit (random));
            host.setParameter (ParameterIds::monitorBand, block >= 12 && block < 17 ? 1.0f : 0.0f);

            if (block >= 4 && block < 15)
                for (int ch = 9; ch < 16; ++ch)
                    audio.clear (ch, start, size);

            ++block;
        });

    return { "gliding", std::move (audio) };
}

// Nothing moves: parameters are set before the preparation, so no filter and no beam ever glides.
Scene steadyScene (int order)
{
    juce::ScopedJuceInitialiser_GUI juce;
    OfflineHost host (createProcessorAsPluginWrapper());
    host.setLayout (juce::AudioChannelSet::ambisonic (order));
    host.setParameter (ParameterIds::virtualMicAzimuth, 40.0f);
    host.setParameter (ParameterIds::virtualMicElevation, -20.0f);
    host.setParameter (ParameterIds::virtualMicFocus, 70.0f);
    host.setParameter (ParameterIds::bandCentre, 6000.0f);
    host.setParameter (ParameterIds::threshold, -35.0f);
    host.prepare (48000.0, 256);

    const auto channels = (order + 1) * (order + 1);
    auto audio = noise (channels, 512, 23);
    host.process (audio, 128);
    return { order == 1 ? "steady order 1" : "steady order 3", std::move (audio) };
}

std::vector<Scene> renderScenes()
{
    std::vector<Scene> scenes;
    scenes.push_back (glidingScene());
    scenes.push_back (steadyScene (1));
    scenes.push_back (steadyScene (3));
    return scenes;
}

size_t totalSamples (const std::vector<Scene>& scenes)
{
    size_t total = 0;
    for (const auto& scene : scenes)
        total += (size_t) (scene.output.getNumChannels() * scene.output.getNumSamples());
    return total;
}
} // namespace

// Reference layout: the scenes in the order above, each channel after channel, as
// little-endian 32-bit floats. Where the processor has 512- or 256-bit registers the band
// filters use them; each narrower path, down to the portable one, is checked against the same
// reference.
TEST (SibilixAudioProcessorGolden, RendersTheFixedScenesAsTheReferenceDoes)
{
    if (writingReference())
    {
        CrossoverPass::limitRegisterWidth (128);
        const auto scenes = renderScenes();
        CrossoverPass::limitRegisterWidth (512);

        juce::MemoryOutputStream stream;
        for (const auto& scene : scenes)
            for (int ch = 0; ch < scene.output.getNumChannels(); ++ch)
                for (int i = 0; i < scene.output.getNumSamples(); ++i)
                    stream.writeFloat (scene.output.getSample (ch, i));

        referenceFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (referenceFile.replaceWithData (stream.getData(), stream.getDataSize()));
        GTEST_SKIP() << "reference written to " << referenceFile.getFullPathName();
    }

    juce::MemoryBlock data;
    ASSERT_TRUE (referenceFile.loadFileAsData (data)) << referenceFile.getFullPathName();

    for (const auto bits : { 512, 256, 128 })
    {
        CrossoverPass::limitRegisterWidth (bits);
        const auto width = CrossoverPass::registerWidth();
        const auto scenes = renderScenes();
        CrossoverPass::limitRegisterWidth (512);

        SCOPED_TRACE (width == 128 ? juce::String ("portable path") : juce::String (width) + "-bit registers");
        ASSERT_EQ (data.getSize(), totalSamples (scenes) * sizeof (float));
        juce::MemoryInputStream stream (data, false);

        for (const auto& scene : scenes)
        {
            // Where nothing moves the chain must give the same bits; the gliding scene may differ
            // by rounding, well below anything audible.
            const auto exact = juce::String (scene.name).startsWith ("steady");
            double largest = 0.0;
            int mismatches = 0;

            for (int ch = 0; ch < scene.output.getNumChannels(); ++ch)
                for (int i = 0; i < scene.output.getNumSamples(); ++i)
                {
                    const auto expected = stream.readFloat();
                    const auto actual = scene.output.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (actual)) << scene.name << " channel " << ch << " sample " << i;
                    largest = std::max (largest, std::abs ((double) actual - (double) expected));
                    if (! (actual == expected))
                        ++mismatches;
                }

            std::cout << scene.name << ": largest difference " << largest << ", " << mismatches << " samples differ\n";

            if (exact)
                EXPECT_EQ (mismatches, 0) << scene.name << " (largest difference " << largest << ")";
            else
                EXPECT_LE (largest, 1.0e-6) << scene.name;
        }
    }
}

// Guards the reference itself: a scene that renders silence or that no longer moves would
// make the comparison above pass without proving anything.
TEST (SibilixAudioProcessorGolden, TheScenesExerciseTheChain)
{
    const auto scenes = renderScenes();
    const auto& gliding = scenes[0].output;

    EXPECT_GT (gliding.getRMSLevel (0, 0, gliding.getNumSamples()), 0.01f);
    // While the detector holds second order (samples 544 to 880) the third-order channels are
    // silent; afterwards they carry signal again.
    EXPECT_GT (gliding.getRMSLevel (15, 1100, 400), 0.01f);
    EXPECT_EQ (gliding.getMagnitude (15, 600, 280), 0.0f);
    EXPECT_GT (gliding.getMagnitude (15, 880, 64), 0.0f);

    for (size_t s = 1; s < scenes.size(); ++s)
        EXPECT_GT (scenes[s].output.getRMSLevel (0, 0, scenes[s].output.getNumSamples()), 0.01f) << scenes[s].name;
}
