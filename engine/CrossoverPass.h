#pragma once

#include "engine/InterpolatingIIRFilterSIMD.h"

#include <array>

// The chain's six multichannel filters in one pass over each group of four channels, on data
// the caller keeps interleaved: per sample the low part (lower low-pass, then the upper
// all-pass as low-pass minus high-pass), the band part (lower high-pass, then upper low-pass,
// inverted and scaled by the gain) and the high part (upper high-pass), summed in place.
// Each filter keeps its own coefficients, glide and state, and each recurrence step is the
// one its own `process` takes, so the result is the same as filtering buffer by buffer.
struct CrossoverPass
{
    using SIMDFloat = InterpolatingIIRFilterSIMD::SIMDFloat;

    enum Filter { lowPassLower, highPassLower, lowPassUpper, highPassUpper, allPassLow, allPassHigh, numFilters };
    enum Part { lowPart, bandPart, highPart, numParts };

    std::array<InterpolatingIIRFilterSIMD*, numFilters> filters;

    // Starts the block in every filter (as their `process` would) for a buffer of numChannels
    // channels; returns the group count they share, or 0 when they cannot run in one pass
    // (another order than second, or different group counts) and must run one by one.
    int begin (int numChannels);

    // samples: numGroups runs of `stride` SIMD samples, replaced by the output (the band part
    // alone when monitoring). lastParts receives, per group, the three parts of the last sample.
    void process (SIMDFloat* samples, size_t stride, int numGroups, int numSamples, const float* gains,
                  bool monitor, SIMDFloat* lastParts) noexcept;

private:
    template <bool gliding>
    void filterGroups (SIMDFloat* samples, size_t stride, int numGroups, int start, int numSamples,
                       const SIMDFloat* coefficients, const float* gains, bool monitor, SIMDFloat* lastParts) noexcept;
};
