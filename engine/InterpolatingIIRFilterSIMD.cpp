#include "engine/InterpolatingIIRFilterSIMD.h"

#include "engine/IIRRecurrence.h"
#include "engine/PoleZeroMaths.h"

#include <algorithm>

namespace
{
// The glide moves the five entries of a second-order pole-zero set.
constexpr size_t glidingOrder = 2;

using SampleFormat = juce::AudioData::Format<juce::AudioData::Float32, juce::AudioData::NativeEndian>;

float* lanesOf (juce::dsp::SIMDRegister<float>* samples) noexcept
{
    return reinterpret_cast<float*> (samples);
}
} // namespace

InterpolatingIIRFilterSIMD::InterpolatingIIRFilterSIMD()
    : coefficients (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
    channelPointers.calloc (channelsPerGroup);
}

InterpolatingIIRFilterSIMD::~InterpolatingIIRFilterSIMD() = default;

void InterpolatingIIRFilterSIMD::prepare()
{
    const auto newOrder = IIRRecurrence::orderOf (*coefficients);
    const auto groups = static_cast<size_t> (spec.numChannels);
    const auto blockSize = static_cast<size_t> (spec.maximumBlockSize);
    const auto lanes = groups * channelsPerGroup;

    // Rebuilding gives freshly zeroed blocks; reusing clears them, with the same result.
    if (! storageBuilt || groups != storageGroups || blockSize != storageBlockSize || newOrder != order)
    {
        channelPointers.calloc (std::max (lanes, size_t { channelsPerGroup }));

        interleavedStorage.free();
        interleavedBlock = juce::dsp::AudioBlock<SIMDFloat> (interleavedStorage, groups, blockSize);

        spareStorage.free();
        spareChannels = juce::dsp::AudioBlock<float> (spareStorage, lanes, blockSize);

        storageBuilt = true;
        storageGroups = groups;
        storageBlockSize = blockSize;
    }
    else
    {
        std::fill (channelPointers.get(), channelPointers.get() + lanes, nullptr);
    }

    interleavedBlock.clear();
    spareChannels.clear();

    if (newOrder != order || groups != stateGroups || state == nullptr)
    {
        const auto numValues = std::max (groups * newOrder, size_t { 3 }) + 1;
        constexpr auto alignment = sizeof (SIMDFloat);
        stateStorage.malloc (numValues * sizeof (SIMDFloat) + alignment - 1);
        state = juce::snapPointerToAlignment (reinterpret_cast<SIMDFloat*> (stateStorage.get()), alignment);
        order = newOrder;
        stateGroups = groups;
    }

    targetCoefficients.fill (0.0f);
    const auto numValues = std::min (numValuesForOrder(), static_cast<size_t> (coefficients->coefficients.size()));
    std::copy (coefficients->getRawCoefficients(), coefficients->getRawCoefficients() + numValues, targetCoefficients.begin());
    currentCoefficients = targetCoefficients;

    polesZerosIncrements.fill ({});

    if (order == glidingOrder)
        polesZerosFromCoefficients (targetCoefficients.data(), targetPolesZeros.data());
    else
        targetPolesZeros.fill ({});

    currentPolesZeros = targetPolesZeros;

    for (size_t i = 0; i < groups * order; ++i)
        state[i] = SIMDFloat::expand (0.0f);
}

void InterpolatingIIRFilterSIMD::process (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    // A coefficient object of another order must not meet state and containers sized for
    // the old one.
    if (IIRRecurrence::orderOf (*coefficients) != order)
        prepare();

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // Limited to the groups that have storage, and to none when there is no block storage.
    auto groups = std::min ({ (numChannels + channelsPerGroup - 1) / channelsPerGroup, activeGroups,
                              static_cast<int> (storageGroups) });

    if (storageBlockSize == 0)
        groups = 0;

    updateTarget();

    if (groups <= 0)
    {
        for (int i = 0; i < numSamples; ++i)
            stepInterpolation();

        return;
    }

    // A block longer than the preparation is filtered in pieces rather than overrunning the
    // interleave storage.
    const auto chunkSize = static_cast<int> (storageBlockSize);

    for (int start = 0; start < numSamples; start += chunkSize)
        filterChunk (buffer, start, std::min (chunkSize, numSamples - start), groups);
}

void InterpolatingIIRFilterSIMD::filterChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int groups) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto lanes = static_cast<size_t> (groups * channelsPerGroup);

    for (size_t i = 0; i < lanes; ++i)
        channelPointers[i] = static_cast<int> (i) < numChannels ? buffer.getWritePointer (static_cast<int> (i), start)
                                                               : spareChannels.getChannelPointer (i);

    for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
        juce::AudioData::interleaveSamples (juce::AudioData::NonInterleavedSource<SampleFormat> { channelPointers.get() + g * channelsPerGroup, channelsPerGroup },
                                            juce::AudioData::InterleavedDest<SampleFormat> { lanesOf (interleavedBlock.getChannelPointer (g)), channelsPerGroup },
                                            numSamples);

    if (isGliding)
    {
        // The coefficients change from sample to sample, so all groups advance together.
        for (size_t s = 0; s < static_cast<size_t> (numSamples); ++s)
        {
            stepInterpolation();

            for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
            {
                auto* samples = interleavedBlock.getChannelPointer (g);
                samples[s] = processSample (samples[s], g * order);
            }
        }
    }
    else
    {
        for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
            processGroup (interleavedBlock.getSingleChannelBlock (g).getSubBlock (0, static_cast<size_t> (numSamples)), g * order);
    }

    for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
        juce::AudioData::deinterleaveSamples (juce::AudioData::InterleavedSource<SampleFormat> { lanesOf (interleavedBlock.getChannelPointer (g)), channelsPerGroup },
                                              juce::AudioData::NonInterleavedDest<SampleFormat> { channelPointers.get() + g * channelsPerGroup, channelsPerGroup },
                                              numSamples);
}

void InterpolatingIIRFilterSIMD::updateTarget()
{
    if (order < 1 || order > 3)
        return;

    const auto numValues = numValuesForOrder();
    const auto& values = coefficients->coefficients;

    // A NaN on either side counts as a change.
    auto changed = false;

    for (size_t i = 0; i < numValues; ++i)
        changed = changed || ! (targetCoefficients[i] == values[static_cast<int> (i)]);

    if (! changed)
        return;

    for (size_t i = 0; i < numValues; ++i)
        targetCoefficients[i] = values[static_cast<int> (i)];

    if (order != glidingOrder)
    {
        // Poles and zeros are worked out for second-order sets only; other orders jump.
        currentCoefficients = targetCoefficients;
        isGliding = false;
        return;
    }

    polesZerosFromCoefficients (targetCoefficients.data(), targetPolesZeros.data());

    const auto steps = static_cast<double> (numSteps);

    for (size_t i = 0; i < polesZerosIncrements.size(); ++i)
        polesZerosIncrements[i] = (targetPolesZeros[i] - currentPolesZeros[i]) / steps;

    stepCounter = 0;
    isGliding = true;
}

void InterpolatingIIRFilterSIMD::stepInterpolation()
{
    if (! isGliding)
        return;

    const auto step = stepCounter++;

    if (step >= numSteps || order != glidingOrder)
    {
        currentCoefficients = targetCoefficients;
        isGliding = false;
        return;
    }

    for (size_t i = 0; i < currentPolesZeros.size(); ++i)
        currentPolesZeros[i] += polesZerosIncrements[i];

    coefficientsFromPolesZeros (currentPolesZeros.data(), currentCoefficients.data());
}

void InterpolatingIIRFilterSIMD::expandCurrentCoefficients (SIMDFloat* c) const noexcept
{
    for (size_t k = 0; k < maxCoefficients; ++k)
        c[k] = SIMDFloat::expand (currentCoefficients[k]);
}

InterpolatingIIRFilterSIMD::SIMDFloat InterpolatingIIRFilterSIMD::processSample (SIMDFloat x, size_t stateIndex) noexcept
{
    // Broadcasts only the coefficients that the order reads.
    const auto c = [this] (size_t k) { return SIMDFloat::expand (currentCoefficients[k]); };

    switch (order)
    {
        case 1:  return IIRRecurrence::tick<1> (x, c, state + stateIndex);
        case 2:  return IIRRecurrence::tick<2> (x, c, state + stateIndex);
        case 3:  return IIRRecurrence::tick<3> (x, c, state + stateIndex);
        default: return x;
    }
}

template <size_t recurrenceOrder>
void InterpolatingIIRFilterSIMD::processGroupWithOrder (SIMDFloat* samples, size_t numSamples, SIMDFloat* s) const noexcept
{
    // Coefficients and state live in registers for the whole block; four samples per turn.
    SIMDFloat expanded[maxCoefficients];
    expandCurrentCoefficients (expanded);
    const auto c = [&expanded] (size_t k) { return expanded[k]; };

    SIMDFloat local[recurrenceOrder];
    std::copy (s, s + recurrenceOrder, local);

    size_t i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        samples[i] = IIRRecurrence::tick<recurrenceOrder> (samples[i], c, local);
        samples[i + 1] = IIRRecurrence::tick<recurrenceOrder> (samples[i + 1], c, local);
        samples[i + 2] = IIRRecurrence::tick<recurrenceOrder> (samples[i + 2], c, local);
        samples[i + 3] = IIRRecurrence::tick<recurrenceOrder> (samples[i + 3], c, local);
    }

    for (; i < numSamples; ++i)
        samples[i] = IIRRecurrence::tick<recurrenceOrder> (samples[i], c, local);

    std::copy (local, local + recurrenceOrder, s);
}

void InterpolatingIIRFilterSIMD::processGroup (juce::dsp::AudioBlock<SIMDFloat> group, size_t stateIndex) noexcept
{
    auto* samples = group.getChannelPointer (0);
    const auto numSamples = group.getNumSamples();

    switch (order)
    {
        case 1:  processGroupWithOrder<1> (samples, numSamples, state + stateIndex); break;
        case 2:  processGroupWithOrder<2> (samples, numSamples, state + stateIndex); break;
        case 3:  processGroupWithOrder<3> (samples, numSamples, state + stateIndex); break;
        default: break;
    }
}
