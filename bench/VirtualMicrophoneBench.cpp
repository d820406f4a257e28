#include "ambisonics/VirtualMicrophone.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int blockSize = 512;

// One block of the beam at a whole order, the look direction moving a little every block so that
// every channel's gain glides, as it does while the user turns the azimuth knob.
void processMovingBeam (benchmark::State& state)
{
    const auto order = static_cast<float> (state.range (0));
    const int numChannels = (static_cast<int> (order) + 1) * (static_cast<int> (order) + 1);

    juce::AudioBuffer<float> input (numChannels, blockSize);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int s = 0; s < blockSize; ++s)
            input.setSample (ch, s, std::sin (0.01f * static_cast<float> ((ch + 1) * s)));

    juce::AudioBuffer<float> output (1, blockSize);
    VirtualMicrophone microphone (3);
    microphone.updateCoefficients (order, 0.0f, 0.0f);

    float azimuth = 0.0f;

    for (auto _ : state)
    {
        azimuth = azimuth >= 180.0f ? -180.0f : azimuth + 0.5f;
        output.clear();
        microphone.process (input, azimuth, 0.3f * azimuth / 2.0f, order, output);
        benchmark::DoNotOptimize (output.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["samples/s"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processMovingBeam)->ArgName ("order")->Arg (1)->Arg (2)->Arg (3);
