#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>

// One channel filtered in place by one IIR section whose coefficients never jump: when the
// owner writes new values into `coefficients`, the filter walks gain, zeros and poles to the
// new set over `numSteps` samples and then installs the exact values. The glide is defined
// for second-order sets; first- and third-order sets are taken over at once.
// All containers are sized by the first `reset`, so neither `process` (glides included) nor a
// later `reset` touches the heap while the coefficient object's order stays the same.
class InterpolatingIIRFilter
{
public:
    using CoefficientsPtr = juce::ReferenceCountedObjectPtr<juce::dsp::IIR::Coefficients<float>>;

    explicit InterpolatingIIRFilter (CoefficientsPtr coefficientsToUse);
    ~InterpolatingIIRFilter();

    // Takes the coefficient object's values over without a glide and fills the state with
    // resetToValue. A glide under way runs out its remaining steps with zero increments.
    void reset (float resetToValue);

    // Filters channel 0 of the context's block in place; other channels are not touched.
    void process (const juce::dsp::ProcessContextReplacing<float>& context);

    // first.process, then second.process, on the same context: in one pass over the samples
    // when neither glides, or while both glide, so that the two recurrences overlap. The
    // result is the same.
    static void processInSeries (InterpolatingIIRFilter& first, InterpolatingIIRFilter& second,
                                 const juce::dsp::ProcessContextReplacing<float>& context);

    // Starts a glide when the coefficient object's values differ from the last ones taken over.
    void updateTarget();

    // One glide step, taken before each sample is filtered.
    void stepInterpolation();

    CoefficientsPtr coefficients;
    juce::Array<float> targetCoefficients;
    juce::Array<float> currentCoefficients;
    juce::Array<std::complex<double>> targetPolesZeros;
    juce::Array<std::complex<double>> currentPolesZeros;
    juce::Array<std::complex<double>> polesZerosIncrements;
    juce::HeapBlock<float, true> stateStorage; // true: a failed allocation throws
    float* state = nullptr;
    size_t order = 0;
    bool isGliding = false;
    int numSteps = 1024;
    int stepCounter = 0;

private:
    int numValuesForOrder() const noexcept { return 2 * static_cast<int> (order) + 1; }
    void installTargetCoefficients() noexcept;
    void beginProcess();
    void snapState() noexcept;
    void loadCurrentCoefficients (float* c) const noexcept;

    template <int recurrenceOrder>
    void filterSamples (float* samples, int numSamples) noexcept;

    // numSamples ordinary glide steps of two second-order filters, first then second on
    // each sample; neither may end its glide in that span.
    static void glideInSeries (InterpolatingIIRFilter& first, InterpolatingIIRFilter& second, float* samples,
                               int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE (InterpolatingIIRFilter)
};
