#include "engine/BandCompressor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;

// One block of gains at 48 kHz with the plug-in's default settings, from a noisy band
// signal that crosses the threshold; the argument switches the adaptive release on.
void processBlock (benchmark::State& state)
{
    BandCompressor compressor;
    compressor.threshold = -25.0f;
    compressor.ratio = 4.0f;
    compressor.attackTime = 40.0f;
    compressor.releaseTime = 40.0f;
    compressor.prepare (48000.0, blockSize);
    compressor.adaptiveRelease = state.range (0) != 0;

    std::mt19937 generator (7u); // fixed start value: the same signal every run
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> input (blockSize);
    for (int i = 0; i < blockSize; ++i)
        input[static_cast<size_t> (i)] = (i < blockSize / 2 ? 0.5f : 0.01f) * noise (generator);

    std::vector<float> gains (blockSize);

    for (auto _ : state)
    {
        compressor.process (input.data(), blockSize, gains.data());
        benchmark::DoNotOptimize (gains.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["samples/s"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlock)->ArgName ("adaptiveRelease")->Arg (0)->Arg (1);
