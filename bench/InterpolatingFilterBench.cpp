/*
 * Times two interpolating filters, each through one shared routine that takes a gliding flag. The
 * routine sets up a filter and a noise buffer outside the timed loop, then processes that buffer
 * once per iteration. With the flag set, each iteration first assigns one of two low-pass targets,
 * so the cost of the assignment is part of the gliding figures. The four small functions at the
 * end fix the flag and give the benchmark library something to register.
 */
#include "ambisonics/SphericalHarmonics.h"
#include "engine/InterpolatingIIRFilter.h"
#include "engine/InterpolatingIIRFilterSIMD.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

// The gliding filters on 512-sample blocks: the multichannel filter on sixteen channels and
// the mono filter on one, each with steady coefficients and with a new target every block
// (so that every sample takes a glide step). "samples/s/ch" is the rate per channel.
namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

std::array<float, 6> linkwitzRileyLowPass (float edgeHz)
{
    return linkwitzRiley2Sections (edgeHz, static_cast<float> (sampleRate)).lowPass;
}

void fillWithNoise (float* samples, int numSamples)
{
    juce::Random random (1234); // fixed start value: the same signal on every run

    for (int i = 0; i < numSamples; ++i)
        samples[i] = random.nextFloat() * 2.0f - 1.0f;
}

void reportRate (benchmark::State& state)
{
    // Counts the samples of one channel per iteration, even when sixteen are filtered, which makes
    // the rate a per-channel one; kIsRate divides the count by the elapsed time.
    state.counters["samples/s/ch"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                         benchmark::Counter::kIsRate);
}

void multichannelFilter (benchmark::State& state, bool gliding)
{
    InterpolatingIIRFilterSIMD filter;
    *filter.coefficients = linkwitzRileyLowPass (3535.5f);
    filter.spec = { sampleRate, blockSize, 4 };
    filter.activeGroups = 4;
    filter.prepare();

    juce::AudioBuffer<float> buffer (16, blockSize);
    for (int ch = 0; ch < 16; ++ch)
        fillWithNoise (buffer.getWritePointer (ch), blockSize);

    // Two different cut-offs used in turn, so the target of a block always differs from that of
    // the block before.
    const std::array<std::array<float, 6>, 2> targets { linkwitzRileyLowPass (3000.0f), linkwitzRileyLowPass (4000.0f) };
    size_t next = 0;

    for (auto _ : state)
    {
        if (gliding)
            *filter.coefficients = targets[next++ % 2];

        filter.process (buffer);
        // Using a sample of the result keeps the compiler from dropping the filter work.
        benchmark::DoNotOptimize (buffer.getReadPointer (15)[blockSize - 1]);
    }

    reportRate (state);
}

void monoFilter (benchmark::State& state, bool gliding)
{
    // The low-pass passed here is only a starting value: its coefficients are replaced below,
    // before the reset and the first block.
    InterpolatingIIRFilter filter (juce::dsp::IIR::Coefficients<float>::makeLowPass (44100.0, 20.0f));
    // Scales 1024 steps at 44.1 kHz to this sample rate, giving 1115. That is longer than two
    // blocks of 512, so at one step per sample a glide is still under way when the next target
    // arrives.
    filter.numSteps = juce::roundToInt (sampleRate * 1024.0 / 44100.0);
    *filter.coefficients = linkwitzRileyLowPass (3535.5f);
    filter.reset (0.0f);

    juce::AudioBuffer<float> buffer (1, blockSize);
    fillWithNoise (buffer.getWritePointer (0), blockSize);
    // The block refers to the buffer's own samples, so the replacing context writes the output
    // back there and the next iteration starts from it.
    juce::dsp::AudioBlock<float> block (buffer);

    const std::array<std::array<float, 6>, 2> targets { linkwitzRileyLowPass (3000.0f), linkwitzRileyLowPass (4000.0f) };
    size_t next = 0;

    // The processor holds denormal flushing for the whole block.
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        if (gliding)
            *filter.coefficients = targets[next++ % 2];

        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
    }

    reportRate (state);
}

void MultichannelSixteenChannelsSteady (benchmark::State& state) { multichannelFilter (state, false); }
void MultichannelSixteenChannelsGliding (benchmark::State& state) { multichannelFilter (state, true); }
void MonoSteady (benchmark::State& state) { monoFilter (state, false); }
void MonoGliding (benchmark::State& state) { monoFilter (state, true); }
} // namespace

BENCHMARK (MultichannelSixteenChannelsSteady);
BENCHMARK (MultichannelSixteenChannelsGliding);
BENCHMARK (MonoSteady);
BENCHMARK (MonoGliding);
