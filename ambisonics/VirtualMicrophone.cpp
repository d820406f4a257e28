#include "ambisonics/VirtualMicrophone.h"

#include "ambisonics/SphericalHarmonics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
std::size_t channelCount (int order)
{
    return static_cast<std::size_t> (channelCountFromOrder (order));
}

// An order outside the object's range would index past the vectors sized at construction.
float limitedOrder (float order, int maxOrder)
{
    if (! (order > 0.0f)) // also catches NaN
        return 0.0f;

    return std::min (order, static_cast<float> (maxOrder));
}
constexpr std::size_t mixedAtOnce = 4;

// out[s] += g_k * in_k[s] for the channels k in turn; with gliding set every gain moves by its
// step after each sample, otherwise the gains stay and the loop runs on whole registers.
template <bool gliding>
void mixFour (float* out, const std::array<const float*, mixedAtOnce>& in, std::array<float, mixedAtOnce> gain,
              const std::array<float, mixedAtOnce>& step, std::size_t channels, int numSamples) noexcept
{
    const float* const a = in[0];
    const float* const b = in[1];
    const float* const c = in[2];
    const float* const d = in[3];

    for (int s = 0; s < numSamples; ++s)
    {
        auto sum = out[s] + gain[0] * a[s];
        if (channels > 1)
            sum = sum + gain[1] * b[s];
        if (channels > 2)
            sum = sum + gain[2] * c[s];
        if (channels > 3)
            sum = sum + gain[3] * d[s];
        out[s] = sum;

        if constexpr (gliding)
            for (std::size_t k = 0; k < mixedAtOnce; ++k)
                gain[k] += step[k];
    }
}
} // namespace

VirtualMicrophone::VirtualMicrophone (int maximumOrder)
    : VirtualMicrophoneBase (maximumOrder),
      weights (static_cast<std::size_t> (maxOrder + 1), 0.0f),
      channelGains (channelCount (maxOrder), 0.0f),
      previousWeights (static_cast<std::size_t> (maxOrder + 1), 0.0f),
      frontCoefficients (channelCount (maxOrder), 0.0f),
      newCoefficients (channelCount (maxOrder), 0.0f),
      energyWeights (channelCount (maxOrder), 0.0f),
      energyCoefficients (channelCount (maxOrder), 0.0f),
      upperWeights (static_cast<std::size_t> (maxOrder + 1), 0.0f),
      lowerWeights (static_cast<std::size_t> (maxOrder + 1), 0.0f),
      cachedOrder (-1.0f),
      harmonics (channelCount (maxOrder), 0.0f)
{
    sphericalHarmonicsN3D (0.0f, 0.0f, maxOrder, frontCoefficients);
}

VirtualMicrophone::~VirtualMicrophone() = default;

void VirtualMicrophone::setFractionalOrder (float order)
{
    // Copied before the early return: when the order is unchanged, the ramp must start from the
    // current weights, not from those before the last change.
    previousWeights = weights;

    order = limitedOrder (order, maxOrder);

    if (order == cachedOrder)
        return;

    const int lower = static_cast<int> (std::floor (order));

    // At maxOrder itself the blend is the top of the last interval, not the bottom of the next.
    const int baseOrder = lower == maxOrder ? maxOrder - 1 : lower;
    const float fraction = lower == maxOrder ? 1.0f : order - static_cast<float> (lower);
    const auto length = static_cast<std::size_t> (baseOrder + 2);

    inPhaseWeights (baseOrder + 1, upperWeights);
    inPhaseWeights (baseOrder, lowerWeights);
    lowerWeights.resize (length, 0.0f);

    weights.resize (length);

    // Order 1.5 blends {1, 0.5, 0.1} and {1, 0.333, 0} equally into {1, 0.417, 0.05}. With
    // maxOrder 0 the lower set is empty and padded with 0, and the single weight is 1.
    for (std::size_t n = 0; n < length; ++n)
        weights[n] = fraction * upperWeights[n] + (1.0f - fraction) * lowerWeights[n];

    previousWeights.resize (length, 0.0f);
    cachedOrder = order;
}

float VirtualMicrophone::beamEnergy (const std::vector<float>& degreeWeights)
{
    // The front serves for every direction, because the squared N3D harmonics of degree l sum to
    // 2l + 1 wherever the beam points. Order 1.5 gives 1 + 3 * 0.417 + 5 * 0.05 = 2.5.
    const auto count = std::min (degreeWeights.size() * degreeWeights.size(), frontCoefficients.size());
    energyWeights.resize (count);

    for (std::size_t i = 0; i < count; ++i)
    {
        energyWeights[i] = degreeWeights[static_cast<std::size_t> (acnDegree (static_cast<int> (i)))];
        energyCoefficients[i] = frontCoefficients[i];
    }

    float energy = 0.0f;

    for (std::size_t i = 0; i < count; ++i)
        energy += energyCoefficients[i] * energyCoefficients[i] * energyWeights[i];

    return energy;
}

void VirtualMicrophone::updateCoefficients (float order, float azimuthDeg, float elevationDeg)
{
    order = limitedOrder (order, maxOrder);
    const int mixedOrder = static_cast<int> (std::ceil (order));

    // Converted twice: once to take the look direction's harmonics to N3D, and once more
    // because the input is SN3D, whose degree-l channels are sqrt(2l + 1) weaker than N3D.
    // Each gain is then (2l + 1) times the SN3D harmonic, a beam of gain 1 on its axis.
    computeSphericalHarmonics (azimuthDeg, elevationDeg, mixedOrder, channelGains);
    toN3D (channelGains.data(), mixedOrder);
    // The second scaling belongs to the input: it arrives as SN3D, so its own sqrt(2l + 1) is
    // folded into the gain.
    toN3D (channelGains.data(), mixedOrder);

    setFractionalOrder (order);

    const float energy = beamEnergy (weights);

    for (auto& gain : channelGains)
        gain /= energy;
}

void VirtualMicrophone::process (juce::AudioBuffer<float>& input, float azimuthDeg, float elevationDeg, float order,
                                 juce::AudioBuffer<float>& output)
{
    order = limitedOrder (order, maxOrder);
    const int mixedOrder = static_cast<int> (std::ceil (order));
    const auto count = channelCount (mixedOrder);

    setFractionalOrder (order);

    // The harmonics cost more than the rest of the block's coefficient work; a beam that
    // holds its direction reuses them (compared bit for bit, so -0 and 0 stay apart).
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };

    if (! (mixedOrder == harmonicsOrder && sameBits (azimuthDeg, harmonicsAzimuth) && sameBits (elevationDeg, harmonicsElevation)))
    {
        computeSphericalHarmonics (azimuthDeg, elevationDeg, mixedOrder, harmonics);
        harmonicsOrder = mixedOrder;
        harmonicsAzimuth = azimuthDeg;
        harmonicsElevation = elevationDeg;
    }

    newCoefficients.assign (harmonics.begin(), harmonics.end());
    toN3D (newCoefficients.data(), mixedOrder);

    // Channels of a degree the previous block did not mix glide in from 0.
    channelGains.resize (count, 0.0f);

    const float energy = beamEnergy (weights);

    for (auto& coefficient : newCoefficients)
        coefficient /= energy;

    // The second conversion, for the SN3D input, as in updateCoefficients.
    toN3D (newCoefficients.data(), mixedOrder);

    // Mix only what both buffers hold, so a short buffer is never read or written past its end.
    const int numSamples = std::min (input.getNumSamples(), output.getNumSamples());
    const auto mixedChannels = std::min (count, static_cast<std::size_t> (input.getNumChannels()));

    if (numSamples > 0 && output.getNumChannels() > 0)
    {
        float* const out = output.getWritePointer (0);

        // Up to four channels per pass over the block: each sample still adds the channels in
        // increasing order and each gain still glides by repeated addition, so the sums are
        // the same as channel by channel, but the four glides run side by side.
        for (std::size_t first = 0; first < mixedChannels; first += mixedAtOnce)
        {
            const auto channels = std::min (mixedAtOnce, mixedChannels - first);
            std::array<float, mixedAtOnce> gain {}, step {};
            std::array<const float*, mixedAtOnce> in {};
            auto gliding = false;

            for (std::size_t k = 0; k < mixedAtOnce; ++k)
            {
                // Missing channels of the last pass add silence with gain 0.
                const auto i = first + std::min (k, channels - 1);
                const auto degree = static_cast<std::size_t> (acnDegree (static_cast<int> (i)));
                const float targetGain = weights[degree] * newCoefficients[i];
                const float startGain = previousWeights[degree] * channelGains[i];
                gain[k] = k < channels ? startGain : 0.0f;
                step[k] = k < channels ? (targetGain - startGain) / static_cast<float> (numSamples) : 0.0f;
                in[k] = input.getReadPointer (static_cast<int> (i));
                gliding = gliding || step[k] != 0.0f;
            }

            if (gliding)
                mixFour<true> (out, in, gain, step, channels, numSamples);
            else
                mixFour<false> (out, in, gain, step, channels, numSamples);
        }
    }

    channelGains = newCoefficients;
}
