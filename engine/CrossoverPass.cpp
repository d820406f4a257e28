#include "engine/CrossoverPass.h"

#include "engine/IIRRecurrence.h"
#include "engine/PoleZeroGlide.h"

#include <algorithm>

namespace
{
constexpr int valuesPerSet = 5;
constexpr size_t stateOrder = PoleZeroGlide::glidingOrder;

// Glides change the coefficients from sample to sample; they are expanded for a run of this
// many samples at a time and then read by every group.
constexpr int glideRun = 32;
} // namespace

int CrossoverPass::begin (int numChannels)
{
    auto groups = -1;

    for (auto* filter : filters)
    {
        const auto filterGroups = filter->beginProcess (numChannels);

        if (filter->order != stateOrder || (groups >= 0 && filterGroups != groups))
            groups = 0;
        else if (groups < 0)
            groups = filterGroups;
    }

    return std::max (0, groups);
}

void CrossoverPass::process (SIMDFloat* samples, size_t stride, int numGroups, int numSamples, const float* gains,
                             bool monitor, SIMDFloat* lastParts) noexcept
{
    const auto anyGliding = std::any_of (filters.begin(), filters.end(), [] (auto* f) { return f->isGliding; });

    if (! anyGliding)
    {
        SIMDFloat steady[numFilters * valuesPerSet];

        for (int f = 0; f < numFilters; ++f)
            for (int k = 0; k < valuesPerSet; ++k)
                steady[f * valuesPerSet + k] = SIMDFloat::expand (filters[(size_t) f]->currentCoefficients[(size_t) k]);

        filterGroups<false> (samples, stride, numGroups, 0, numSamples, steady, gains, monitor, lastParts);
        return;
    }

    // One glide step per filter and sample, taken before that sample is filtered, as in the
    // filters' own per-sample path; a glide that ends inside the block leaves the exact set.
    SIMDFloat run[glideRun * numFilters * valuesPerSet];

    for (int start = 0; start < numSamples; start += glideRun)
    {
        const auto length = std::min (glideRun, numSamples - start);

        for (int s = 0; s < length; ++s)
            for (int f = 0; f < numFilters; ++f)
            {
                auto* filter = filters[(size_t) f];
                filter->stepInterpolation();

                for (int k = 0; k < valuesPerSet; ++k)
                    run[(s * numFilters + f) * valuesPerSet + k] = SIMDFloat::expand (filter->currentCoefficients[(size_t) k]);
            }

        filterGroups<true> (samples, stride, numGroups, start, length, run, gains, monitor, lastParts);
    }
}

template <bool gliding>
void CrossoverPass::filterGroups (SIMDFloat* samples, size_t stride, int numGroups, int start, int numSamples,
                                  const SIMDFloat* coefficients, const float* gains, bool monitor,
                                  SIMDFloat* lastParts) noexcept
{
    const auto minusOne = SIMDFloat::expand (-1.0f);

    for (int g = 0; g < numGroups; ++g)
    {
        SIMDFloat* x = samples + (size_t) g * stride + (size_t) start;
        SIMDFloat s[numFilters][stateOrder];

        for (int f = 0; f < numFilters; ++f)
            std::copy_n (filters[(size_t) f]->state + (size_t) g * stateOrder, stateOrder, s[f]);

        SIMDFloat low {}, band {}, high {};

        for (int i = 0; i < numSamples; ++i)
        {
            const auto* set = gliding ? coefficients + i * numFilters * valuesPerSet : coefficients;
            const auto c = [set] (int f) { return [set, f] (size_t k) { return set[f * valuesPerSet + (int) k]; }; };

            const auto in = x[i];
            const auto lowered = IIRRecurrence::tick<stateOrder> (in, c (lowPassLower), s[lowPassLower]);
            const auto allPassed = IIRRecurrence::tick<stateOrder> (lowered, c (allPassLow), s[allPassLow]);
            const auto allPassedHigh = IIRRecurrence::tick<stateOrder> (lowered, c (allPassHigh), s[allPassHigh]);
            const auto raised = IIRRecurrence::tick<stateOrder> (in, c (highPassLower), s[highPassLower]);
            const auto banded = IIRRecurrence::tick<stateOrder> (raised, c (lowPassUpper), s[lowPassUpper]);
            high = IIRRecurrence::tick<stateOrder> (in, c (highPassUpper), s[highPassUpper]);

            // The same operations as the buffer-by-buffer chain: low = LP + HP * -1,
            // band = band * -1 * gain, output = band + low + high.
            low = allPassed + allPassedHigh * minusOne;
            band = banded * minusOne * SIMDFloat::expand (gains[start + i]);
            x[i] = monitor ? band : band + low + high;
        }

        for (int f = 0; f < numFilters; ++f)
            std::copy_n (s[f], stateOrder, filters[(size_t) f]->state + (size_t) g * stateOrder);

        if (numSamples > 0)
        {
            lastParts[g * numParts + lowPart] = low;
            lastParts[g * numParts + bandPart] = band;
            lastParts[g * numParts + highPart] = high;
        }
    }
}
