#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <complex>

// Up to sixteen channels filtered in place by one IIR section, four channels (a group) per
// SIMD register. When the owner writes new values into `coefficients`, the filter glides gain,
// zeros and poles to them over `numSteps` samples and then installs the exact set. The glide
// is defined for second-order sets; first- and third-order sets are taken over at once.
// `process` never touches the heap, and `prepare` reuses its storage when the group count,
// block size and order are unchanged, so re-preparing on the audio thread is safe too.
class InterpolatingIIRFilterSIMD
{
public:
    using SIMDFloat = juce::dsp::SIMDRegister<float>;

    static constexpr int channelsPerGroup = 4;
    static_assert (SIMDFloat::size() == channelsPerGroup, "a group is one register of four floats");

    // Room for the largest set the recurrences know: third order, seven values.
    static constexpr size_t maxCoefficients = 7;

    InterpolatingIIRFilterSIMD();
    ~InterpolatingIIRFilterSIMD();

    // Builds the storage for `spec` (its channel count being the number of groups), takes the
    // coefficient object's values over without a glide and zeroes the state. A glide under way
    // runs out its remaining steps with zero increments.
    void prepare();

    // Changes the number of groups `process` filters without a new preparation: the groups that
    // stay active keep their state, the coefficients keep any glide under way, and groups that
    // become active start from a cleared state.
    void setActiveGroups (int groups) noexcept;

    // Filters the first 4 * min(ceil(channels / 4), activeGroups) channels in place; the other
    // channels are not touched.
    void process (juce::AudioBuffer<float>& buffer);

    // The first part of `process`, for an owner that runs the recurrence itself on data it
    // keeps interleaved: re-prepares after a change of order and takes over new values.
    // Returns the number of groups `process` would filter for that many channels.
    int beginProcess (int numChannels);

    // Starts a glide when the coefficient object's values differ from the last ones taken over.
    void updateTarget();

    // One glide step, taken before each sample is filtered.
    void stepInterpolation();

    SIMDFloat processSample (SIMDFloat x, size_t stateIndex) noexcept;
    void processGroup (juce::dsp::AudioBlock<SIMDFloat> group, size_t stateIndex) noexcept;

    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    std::array<float, maxCoefficients> targetCoefficients {};
    std::array<float, maxCoefficients> currentCoefficients {};
    std::array<std::complex<double>, 5> targetPolesZeros {};
    std::array<std::complex<double>, 5> currentPolesZeros {};
    std::array<std::complex<double>, 5> polesZerosIncrements {};
    int activeGroups = 1;
    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    juce::dsp::AudioBlock<SIMDFloat> interleavedBlock;
    juce::dsp::AudioBlock<float> spareChannels;
    juce::HeapBlock<char, true> interleavedStorage; // true: a failed allocation throws
    juce::HeapBlock<char, true> spareStorage;
    juce::HeapBlock<float*, true> channelPointers;
    juce::HeapBlock<char, true> stateStorage;
    SIMDFloat* state = nullptr;
    size_t order = 0;
    bool isGliding = false;
    int numSteps = 1024;
    int stepCounter = 0;

private:
    size_t numValuesForOrder() const noexcept { return std::min (2 * order + 1, maxCoefficients); }
    void filterChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int groups) noexcept;

    void expandCurrentCoefficients (SIMDFloat* c) const noexcept;

    template <size_t recurrenceOrder>
    void processGroupWithOrder (SIMDFloat* samples, size_t numSamples, SIMDFloat* s) const noexcept;

    // The steady path for all active groups at once: the groups' recurrences are independent,
    // so running them side by side sample by sample hides each one's latency.
    void processGroups (size_t groups, size_t numSamples) noexcept;

    template <size_t recurrenceOrder, size_t groups>
    void processGroupsWithOrder (size_t numSamples) noexcept;

    // What the storage was built for, so that an unchanged preparation can reuse it.
    bool storageBuilt = false;
    size_t storageGroups = 0;
    size_t storageBlockSize = 0;
    size_t stateGroups = 0;

    JUCE_DECLARE_NON_COPYABLE (InterpolatingIIRFilterSIMD)
};
