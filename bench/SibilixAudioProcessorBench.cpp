/*
 * Measures whole blocks through the plug-in as an offline host runs it, over a grid of orders,
 * block sizes and steady or moving parameters. The layout and the focus parameter are set before
 * prepare, and each timed iteration then optionally moves two parameters, restores the input and
 * processes it. Results are reported as time, samples per second and a multiple of real time.
 */
#include "engine/ParameterTable.h"
#include "engine/SibilixAudioProcessor.h"
#include "host/OfflineHost.h"
#include "host/PluginFactory.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// Arguments: ambisonic order, block size, glide (1: azimuth and band centre move every block),
// denormal input (1: every sample is a denormal).
void processBlock (benchmark::State& state)
{
    const auto order = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto gliding = state.range (2) != 0;
    const auto denormal = state.range (3) != 0;
    constexpr double sampleRate = 48000.0;

    // Declared before the host so that it is destroyed after it and JUCE stays initialised for the
    // plug-in's whole life.
    juce::ScopedJuceInitialiser_GUI juce;
    OfflineHost host (createProcessorAsPluginWrapper());
    host.setLayout (juce::AudioChannelSet::ambisonic (order));
    host.setParameter (ParameterIds::virtualMicFocus, 100.0f);
    host.prepare (sampleRate, blockSize);

    const auto channels = (order + 1) * (order + 1);
    juce::AudioBuffer<float> source (channels, blockSize), block (channels, blockSize);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (ch, i, denormal ? 1.0e-39f : uniform (random));

    int blockIndex = 0;
    for (auto _ : state)
    {
        if (gliding)
        {
            // The azimuth steps by 7 degrees and wraps within -180 to 179: block 1 gives -173,
            // block 52 gives -176. The band centre steps by 131 from 3000 and wraps below 11000.
            host.setParameter (ParameterIds::virtualMicAzimuth, (float) ((blockIndex * 7) % 360) - 180.0f);
            host.setParameter (ParameterIds::bandCentre, 3000.0f + (float) ((blockIndex * 131) % 8000));
        }
        ++blockIndex;
        // Every iteration starts from the same input whatever the last one left in the block;
        // passing true reuses the block's memory where it is large enough.
        block.makeCopyOf (source, true);
        host.processBlock (block);
        benchmark::ClobberMemory();
    }

    // Seconds of audio processed; as a rate this becomes the speed relative to real time, so 1
    // means just keeping up.
    const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "order", "block", "glide", "denormal" })
    ->ArgsProduct ({ { 1, 2, 3 }, { 64, 512, 2048 }, { 0, 1 }, { 0 } })
    ->Args ({ 3, 512, 0, 1 })
    ->Unit (benchmark::kMicrosecond);
