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

    enum Filter
    {
        lowPassLower,
        highPassLower,
        lowPassUpper,
        highPassUpper,
        allPassLow,
        allPassHigh,
        numFilters
    };
    enum Part
    {
        lowPart,
        bandPart,
        highPart,
        numParts
    };

    std::array<InterpolatingIIRFilterSIMD*, numFilters> filters;

    // Starts the block in every filter (as their `process` would) for a buffer of numChannels
    // channels; returns the group count they share, or 0 when they cannot run in one pass
    // (another order than second, or different group counts) and must run one by one.
    int begin (int numChannels);

    // samples: numGroups runs of `stride` SIMD samples, replaced by the output (the band part
    // alone when monitoring). lastParts receives, per group, the three parts of the last sample.
    void process (SIMDFloat* samples, size_t stride, int numGroups, int numSamples, const float* gains,
                  bool monitor, SIMDFloat* lastParts) noexcept;

    // The pass runs four groups per 512-bit register, or two per 256-bit register, where the
    // processor has them; the tests lower the limit (to 256 or 128 bits, the portable path)
    // to check the narrower paths on any processor. registerWidth is the widest in use.
    static void limitRegisterWidth (int bits) noexcept;
    static int registerWidth() noexcept;

private:
    // The filters whose coefficients this block are computed (leaders), and for each filter
    // the leader whose coefficients it uses: filters that glide alike share one.
    std::array<int, numFilters> leaders {};
    std::array<int, numFilters> slot {};
    int numLeaders = 0;

    // The leaders' current coefficients, expanded, one set after another.
    void expandCurrent (SIMDFloat* set) const noexcept;

    // numSamples ordinary glide steps of every gliding filter (none of them may end its glide
    // in that span), writing each sample's expanded leader sets into run.
    void stepGlidesTogether (SIMDFloat* run, int numSamples) noexcept;
    void stepGlidesWith (SIMDFloat* run, int numSamples) noexcept;
    void stepGlidesInMoreRegisters (SIMDFloat* run, int numSamples) noexcept;

    // Runs numGroups groups over samples start to start + numSamples; the coefficient sets of
    // sample i start at coefficients + i * setStride (a stride of 0 for coefficients that hold).
    void filterGroups (SIMDFloat* samples, size_t stride, int numGroups, int start, int numSamples,
                       const SIMDFloat* coefficients, int setStride, const float* gains, bool monitor,
                       SIMDFloat* lastParts) noexcept;

    void filterGroupQuads (SIMDFloat* samples, size_t stride, int firstGroup, int start, int numSamples,
                           const SIMDFloat* coefficients, int setStride, const float* gains, bool monitor,
                           SIMDFloat* lastParts) noexcept;

    void filterGroupTriple (SIMDFloat* samples, size_t stride, int firstGroup, int start, int numSamples,
                            const SIMDFloat* coefficients, int setStride, const float* gains, bool monitor,
                            SIMDFloat* lastParts) noexcept;

    void filterGroupPairs (SIMDFloat* samples, size_t stride, int firstGroup, int start, int numSamples,
                           const SIMDFloat* coefficients, int setStride, const float* gains, bool monitor,
                           SIMDFloat* lastParts) noexcept;

    void filterLoneGroup (SIMDFloat* samples, size_t stride, int group, int start, int numSamples,
                          const SIMDFloat* coefficients, int setStride, const float* gains, bool monitor,
                          SIMDFloat* lastParts) noexcept;

    template <typename Lanes>
    void filterLanes (SIMDFloat* samples, size_t stride, int firstGroup, int start, int numSamples,
                      const SIMDFloat* coefficients, int setStride, const float* gains, bool monitor,
                      SIMDFloat* lastParts) noexcept;
};
