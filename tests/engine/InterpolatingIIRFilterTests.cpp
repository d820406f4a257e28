/*
 * Pins down the mono filter sample by sample: how a glide starts, restarts and ends, what reset
 * and the end of a block do to the state, and what response results. The MonoFilter fixture puts
 * the filter on a band edge with no glide running; a test then writes another set and feeds blocks
 * whose lengths add up to a chosen step. A glide of n steps moves the poles and zeros on samples 1
 * to n, and sample n + 1 installs the exact target, which is why many tests end with a block of
 * one sample. Other tests compare with the framework filter or run two filters in series.
 */
#include "engine/InterpolatingIIRFilter.h"
#include "engine/PoleZeroMaths.h"

#include "support/AllocationCounter.h"
#include "support/FilterTestSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using Complex = std::complex<double>;

// A mono filter as the processor builds it: on the 20 Hz placeholder, then given a band edge.
class MonoFilter : public ::testing::Test
{
protected:
    MonoFilter() : filter (Coefficients::makeLowPass (44100.0, 20.0f)) {}

    void prepare (double sampleRate, float edgeHz, bool lowPass = true)
    {
        // Keeps the glide time the same at each rate: 1024 steps at 44100 Hz, and 1114.56 rounded
        // to 1115 at 48000 Hz.
        filter.numSteps = juce::roundToInt (sampleRate * 1024.0 / 44100.0);
        *filter.coefficients = FilterTestSignals::linkwitzRiley (lowPass, edgeHz, static_cast<float> (sampleRate));
        // Must follow the coefficient write. It makes the new set current at once and zeroes the
        // state; without it the first block would glide away from the placeholder.
        filter.reset (0.0f);
    }

    // Filters in place as a one-channel block. A null pointer is passed only with zero samples, to
    // run just the work done at the start and end of a block.
    void process (float* samples, int numSamples)
    {
        float* channels[] = { samples };
        juce::dsp::AudioBlock<float> block (channels, 1, static_cast<size_t> (numSamples));
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    void process (std::vector<float>& samples) { process (samples.data(), static_cast<int> (samples.size())); }

    std::array<float, 5> current() const
    {
        return { filter.currentCoefficients[0], filter.currentCoefficients[1], filter.currentCoefficients[2],
                 filter.currentCoefficients[3], filter.currentCoefficients[4] };
    }

    // Leaves out a0, which is 1, to match the order of current().
    static std::array<float, 5> fiveOf (const std::array<float, 6>& six) { return { six[0], six[1], six[2], six[4], six[5] }; }

    InterpolatingIIRFilter filter;
};

// The set a glide from `from` to `to` reaches after `steps` of `numSteps` equal steps,
// the increments added one at a time as the filter adds them.
std::array<float, 5> rebuiltAfter (const std::array<float, 5>& from, const std::array<float, 5>& to, int steps, int numSteps)
{
    Complex start[5], target[5];
    polesZerosFromCoefficients (from.data(), start);
    polesZerosFromCoefficients (to.data(), target);

    for (int i = 0; i < 5; ++i)
    {
        // Divided once and then added repeatedly. Multiplying the increment by the number of steps
        // would round once instead of at each step and could differ in the last bits.
        const auto increment = (target[i] - start[i]) / static_cast<double> (numSteps);

        for (int k = 0; k < steps; ++k)
            start[i] += increment;
    }

    std::array<float, 5> rebuilt {};
    coefficientsFromPolesZeros (start, rebuilt.data());
    return rebuilt;
}

// For sets rebuilt from poles and zeros, which need not return the exact coefficients they came
// from.
void expectClose (const std::array<float, 5>& actual, const std::array<float, 5>& expected, float tolerance, const char* what)
{
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance) << what << ", coefficient " << i;
}
} // namespace

// 48 kHz is used because its step count is not the 1024 of 44.1 kHz, so a fixed count in the
// filter would fail.
TEST_F (MonoFilter, GlidesOverItsStepCountAndThenInstallsTheExactTargetAt48kHz)
{
    prepare (48000.0, 3535.5f);
    ASSERT_EQ (filter.numSteps, 1115);

    const auto from = fiveOf (FilterTestSignals::linkwitzRiley (true, 3535.5f, 48000.0f));
    const auto to = fiveOf (FilterTestSignals::linkwitzRiley (true, 7071.1f, 48000.0f));
    *filter.coefficients = FilterTestSignals::linkwitzRiley (true, 7071.1f, 48000.0f);

    // An impulse on zeroed state: the first output is the b0 in use for the first sample.
    std::vector<float> first { 1.0f };
    process (first);
    EXPECT_EQ (current(), rebuiltAfter (from, to, 1, 1115)) << "first sample at 1/1115 of the way";
    EXPECT_EQ (first[0], rebuiltAfter (from, to, 1, 1115)[0]);

    // One sample is done, so these 1114 bring the glide to its last step. It still counts as
    // gliding, since the exact values are installed by the sample after.
    std::vector<float> rest (1114, 0.0f);
    process (rest);
    EXPECT_TRUE (filter.isGliding);
    expectClose (current(), to, 1e-6f, "sample 1115 uses the target rebuilt from its poles and zeros");

    std::vector<float> next (1, 0.0f);
    process (next);
    EXPECT_FALSE (filter.isGliding);
    EXPECT_EQ (current(), to) << "sample 1116 uses the exact target values";
}

// Changes the target after 300 of 1024 steps, when the filter is on neither of the two sets.
TEST_F (MonoFilter, ANewTargetMidGlideRestartsFromThePositionReachedOverFreshSteps)
{
    prepare (44100.0, 3535.5f);
    *filter.coefficients = FilterTestSignals::linkwitzRiley (true, 7071.1f, 44100.0f);

    std::vector<float> silence (300, 0.0f);
    process (silence);

    // Taken before the new target is processed, since the next sample already moves the position.
    Complex reached[5];
    std::copy (filter.currentPolesZeros.begin(), filter.currentPolesZeros.begin() + 5, reached);
    std::array<float, 5> reachedSet {};
    coefficientsFromPolesZeros (reached, reachedSet.data());

    const auto final = FilterTestSignals::linkwitzRiley (true, 5000.0f, 44100.0f);
    *filter.coefficients = final;

    std::vector<float> one (1, 0.0f);
    process (one);

    Complex target[5];
    polesZerosFromCoefficients (fiveOf (final).data(), target);
    for (int i = 0; i < 5; ++i)
    {
        // The first step of the new glide covers 1/1024 of the way from the reached position, not
        // from the old start or the old target.
        const auto expected = reached[i] + (target[i] - reached[i]) / 1024.0;
        EXPECT_NEAR (std::abs (filter.currentPolesZeros[i] - expected), 0.0, 1e-15) << "entry " << i;
    }

    // With the sample above this makes 1024 steps since the restart. Had the old count gone on,
    // the glide would have ended long before.
    std::vector<float> more (1023, 0.0f);
    process (more);
    EXPECT_TRUE (filter.isGliding) << "the restart takes a full 1024 steps, not the 724 left of the first glide";
    // The vector holds the output of its first use by now, which does not matter, as only the
    // coefficients are checked.
    process (one);
    EXPECT_FALSE (filter.isGliding);
    EXPECT_EQ (current(), fiveOf (final));
}

TEST_F (MonoFilter, ZeroStepsEndTheGlideAtItsFirstStepWithTheExactTarget)
{
    prepare (44100.0, 3535.5f);
    // Dividing by this count gives infinite or NaN increments, and a single use of them would ruin
    // the poles and zeros. The count is already reached at the first sample, so that sample takes
    // the exact target.
    filter.numSteps = 0;
    const auto target = FilterTestSignals::linkwitzRiley (false, 7071.1f, 44100.0f);
    *filter.coefficients = target;

    std::vector<float> impulse { 1.0f, 0.0f };
    process (impulse);

    EXPECT_FALSE (filter.isGliding);
    EXPECT_EQ (current(), fiveOf (target));
    EXPECT_EQ (impulse[0], target[0]) << "the increments, infinite here, are never applied";
}

TEST_F (MonoFilter, ResetMidGlideJumpsToTheTargetAndRunsOutTheRemainingSteps)
{
    prepare (44100.0, 3535.5f);
    const auto target = fiveOf (FilterTestSignals::linkwitzRiley (true, 7071.1f, 44100.0f));
    *filter.coefficients = FilterTestSignals::linkwitzRiley (true, 7071.1f, 44100.0f);

    // A constant input of 1 leaves the state non-zero, so that the zeros after the reset mean
    // something.
    std::vector<float> ones (100, 1.0f);
    process (ones);
    filter.reset (0.0f);

    EXPECT_EQ (current(), target);
    EXPECT_EQ (filter.state[0], 0.0f);
    EXPECT_EQ (filter.state[1], 0.0f);

    // The reset does not touch the count: 100 steps are done, so 924 remain, during which the
    // coefficients are still rebuilt at each sample. That explains the tolerance here and the
    // exact comparison straight after the reset.
    std::vector<float> silence (924, 0.0f);
    process (silence);
    EXPECT_TRUE (filter.isGliding);
    expectClose (current(), target, 1e-7f, "zero increments hold the rebuilt target");

    std::vector<float> one (1, 0.0f);
    process (one);
    EXPECT_FALSE (filter.isGliding);
    EXPECT_EQ (current(), target);
}

// Very small state values would decay into denormals, and a NaN would circulate in the recursion
// for good, so both are set to zero when a block ends.
TEST_F (MonoFilter, EndOfBlockSnapClearsTinyAndNaNStateButKeepsTheRest)
{
    struct SnapCase
    {
        float before;
        float after;
    };
    // The values bracket the limit on both sides of zero, between 5e-9 and 2e-8. NaN needs its own
    // case because it compares false with any limit; infinity is kept.
    const SnapCase cases[] = {
        { 5e-9f, 0.0f },
        { -5e-9f, 0.0f },
        { -2e-8f, -2e-8f },
        { 2e-8f, 2e-8f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() },
    };

    prepare (44100.0, 3535.5f);

    for (const auto& c : cases)
    {
        filter.state[0] = c.before;
        filter.state[1] = c.before;
        // With no samples the state is not filtered, so what changes is the work of the end of the
        // block alone.
        process (nullptr, 0);
        EXPECT_EQ (filter.state[0], c.after) << c.before;
        EXPECT_EQ (filter.state[1], c.after) << c.before;
    }
}

// Relies on the clearing of NaN state at the end of a block.
TEST_F (MonoFilter, NaNInputSpoilsOnlyItsOwnBlock)
{
    prepare (44100.0, 3535.5f);

    std::vector<float> spoiled { 1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f };
    process (spoiled);
    // The NaN entered two samples earlier and is still there, fed back through the state.
    EXPECT_TRUE (std::isnan (spoiled[3]));

    std::vector<float> clean (64, 1.0f);
    process (clean);
    for (const auto sample : clean)
        ASSERT_TRUE (std::isfinite (sample));
}

// The new target is noticed even without samples, but steps are counted per sample, so position
// and coefficients stay where they were.
TEST_F (MonoFilter, AnEmptyBlockStartsAGlideWithoutTakingAStep)
{
    prepare (44100.0, 3535.5f);
    const auto before = current();
    *filter.coefficients = FilterTestSignals::linkwitzRiley (true, 7071.1f, 44100.0f);

    process (nullptr, 0);

    EXPECT_TRUE (filter.isGliding);
    EXPECT_EQ (filter.stepCounter, 0);
    EXPECT_EQ (current(), before);
}

// A context may carry more channels than the mono filter handles; the second one must come back as
// it went in.
TEST_F (MonoFilter, TouchesOnlyChannelZeroOfTheContext)
{
    prepare (44100.0, 3535.5f);

    std::vector<float> first (32, 1.0f), second (32, 1.0f);
    float* channels[] = { first.data(), second.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, 32);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));

    // On zero state the first output is b0, about 0.042 for this low-pass, so the input of 1 must
    // have changed.
    EXPECT_NE (first[0], 1.0f);
    EXPECT_EQ (second, std::vector<float> (32, 1.0f));
}

TEST_F (MonoFilter, LinkwitzRileyPairMeasuresMinusSixDecibelsAtTheEdgeInOppositePolarity)
{
    constexpr double sampleRate = 44100.0;
    // The glide and the settling after it fall into the first 4096 samples, which are not
    // measured.
    constexpr int length = 16384, settle = 4096;

    for (const auto edge : { 3535.5f, 7071.1f })
    {
        // Half, one and two times the edge. The highest, 14142.2 Hz, is still below half the
        // sample rate.
        for (const auto ratio : { 0.5, 1.0, 2.0 })
        {
            const auto frequency = edge * ratio;
            FilterTestSignals::Tone tones[2] {};

            for (const auto lowPass : { true, false })
            {
                // Reached by a glide from the placeholder, as in the plug-in.
                InterpolatingIIRFilter gliding (Coefficients::makeLowPass (sampleRate, 20.0f));
                *gliding.coefficients = FilterTestSignals::linkwitzRiley (lowPass, edge, static_cast<float> (sampleRate));

                auto signal = FilterTestSignals::sine (frequency, sampleRate, length);
                float* channels[] = { signal.data() };
                juce::dsp::AudioBlock<float> block (channels, 1, static_cast<size_t> (length));
                gliding.process (juce::dsp::ProcessContextReplacing<float> (block));

                // The response computed from the target set itself. The floor of -200 dB replaces
                // the framework's default of -100 dB, so that strong attenuation would not be cut
                // off.
                const auto expected = juce::Decibels::gainToDecibels (gliding.coefficients->getMagnitudeForFrequency (frequency, sampleRate), -200.0);
                tones[lowPass ? 0 : 1] = FilterTestSignals::measure (signal.data(), settle, length, frequency, sampleRate);
                EXPECT_NEAR (tones[lowPass ? 0 : 1].decibels, expected, 0.02) << edge << " Hz edge at " << frequency << " Hz";

                if (ratio == 1.0)
                {
                    EXPECT_NEAR (tones[lowPass ? 0 : 1].decibels, -6.0206, 0.02) << edge;
                }
            }

            if (ratio == 1.0)
            {
                // Low-pass and high-pass lie a quarter period behind and ahead at the edge, half a
                // period apart. The sign of the folded difference is arbitrary there, so its size
                // is compared.
                EXPECT_NEAR (std::abs (FilterTestSignals::phaseDifference (tones[0].phase, tones[1].phase)),
                             juce::MathConstants<double>::pi, 0.01)
                    << edge;
            }
        }
    }
}

// A set of another order replaces the old one without a glide, so the very first sample must
// already match.
TEST (MonoFilterOrders, FirstAndThirdOrderSetsAreTakenOverAtOnceAndFilterLikeTheFrameworkFilter)
{
    struct OrderCase
    {
        const char* name;
        Coefficients::Ptr values;
    };
    const OrderCase cases[] = {
        { "first order", Coefficients::makeFirstOrderLowPass (44100.0, 1000.0f) },
        { "third order", new Coefficients (0.1f, 0.3f, 0.3f, 0.1f, 1.0f, -0.6f, 0.4f, -0.1f) },
    };

    for (const auto& c : cases)
    {
        // Starts on a second-order set, so the first call also has to follow the change of order.
        InterpolatingIIRFilter filter (Coefficients::makeLowPass (44100.0, 20.0f));
        *filter.coefficients = *c.values;

        // Works on a copy of the set, so the two filters share nothing. The comparison at the end
        // allows a few units in the last place.
        juce::dsp::IIR::Filter<float> reference (new Coefficients (*c.values));
        auto signal = FilterTestSignals::sine (440.0, 44100.0, 256);
        auto expected = signal;

        for (auto& sample : expected)
            sample = reference.processSample (sample);

        float* channels[] = { signal.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, signal.size());
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));

        EXPECT_EQ (filter.order, c.values->getFilterOrder()) << c.name;
        EXPECT_FALSE (filter.isGliding) << c.name;
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_FLOAT_EQ (signal[i], expected[i]) << c.name << ", sample " << i;
    }
}

// Writing a new set is counted too, as are the empty calls, since both happen while the counter is
// open.
TEST_F (MonoFilter, ProcessingAndGlidingNeverTouchTheHeap)
{
    prepare (48000.0, 3535.5f);
    std::vector<float> samples (512, 0.25f);

    const AllocationCounter heapUses;

    // A new target comes before blocks 0, 3, 6 and 9. Three blocks of 512 give 1536 samples, more
    // than the 1115 steps, so each glide starts, runs and ends within the count.
    for (int block = 0; block < 12; ++block)
    {
        if (block % 3 == 0)
            *filter.coefficients = FilterTestSignals::linkwitzRiley (true, 3000.0f + 500.0f * static_cast<float> (block), 48000.0f);

        process (samples);
        process (samples.data(), 0);
    }

    EXPECT_FALSE (filter.isGliding) << "the last glide ran out, so its end was counted too";
    EXPECT_EQ (heapUses.count(), 0u);
}

TEST (AllocationCounterCheck, CountsEachNewOnce)
{
    const AllocationCounter heapUses;
    int* volatile p = new int (1); // volatile, so that the pair cannot be optimised away
    delete p;
    EXPECT_EQ (heapUses.count(), 1u);
}

// Guards the tests that expect a count of zero: a counter blind to the C allocator would let them
// pass whatever the filter did.
TEST (AllocationCounterCheck, SeesTheCopyOfAFrameworkArray)
{
    if (! AllocationCounter::seesCAllocations())
        GTEST_SKIP() << "the C allocator cannot be replaced in this build";

    // Both arrays are built before the counter, so what is counted is the assignment alone.
    const juce::Array<float> source { 1.0f, 2.0f };
    juce::Array<float> copy;
    const AllocationCounter heapUses;
    copy = source;
    EXPECT_GT (heapUses.count(), 0u);
}

// The detector band runs its two filters in one pass when neither glides or both take ordinary
// glide steps; blocks that start, run and end glides on either filter must give, bit for bit,
// what the two passes give.
TEST (MonoFilterPair, InSeriesGivesWhatOneFilterAfterTheOtherGives)
{
    // Four filters starting alike: one pair for the joint pass, one pair for the two separate
    // passes.
    const auto make = [] { return std::make_unique<InterpolatingIIRFilter> (Coefficients::makeLowPass (44100.0, 20.0f)); };
    auto pairHigh = make(), pairLow = make(), aloneHigh = make(), aloneLow = make();

    // The step count for 48 kHz, set by hand because the fixture does not serve here.
    for (auto* f : { pairHigh.get(), pairLow.get(), aloneHigh.get(), aloneLow.get() })
        f->numSteps = 1115;

    // Block sizes and, before each block, new edges for the high-pass, the low-pass or neither.
    struct Step
    {
        int size;
        float highEdge, lowEdge;
    };
    // Both glides start together and end inside the block of 700. The low-pass then glides alone
    // from the block of 128 and ends in the 1200, and the high-pass does so from the 64 into the
    // 1500. Each case of neither, one or both gliding thus occurs, with ends in the middle of a
    // block.
    const Step steps[] { { 256, 3000.0f, 7000.0f }, { 512, 0.0f, 0.0f }, { 700, 0.0f, 0.0f }, { 300, 0.0f, 0.0f }, { 128, 0.0f, 9000.0f }, { 1200, 0.0f, 0.0f }, { 64, 2000.0f, 0.0f }, { 1500, 0.0f, 0.0f } };

    auto input = FilterTestSignals::sine (5000.0, 48000.0, 4660);
    auto pair = input, alone = input;
    auto start = 0;

    for (const auto& step : steps)
    {
        // The assignment runs from right to left: the separate filter takes the values and the
        // paired one copies them, so both get the same target.
        if (step.highEdge > 0.0f)
            *pairHigh->coefficients = *aloneHigh->coefficients = FilterTestSignals::linkwitzRiley (false, step.highEdge, 48000.0f);
        if (step.lowEdge > 0.0f)
            *pairLow->coefficients = *aloneLow->coefficients = FilterTestSignals::linkwitzRiley (true, step.lowEdge, 48000.0f);

        float* pairChannels[] { pair.data() + start };
        float* aloneChannels[] { alone.data() + start };
        juce::dsp::AudioBlock<float> pairBlock (pairChannels, 1, (size_t) step.size), aloneBlock (aloneChannels, 1, (size_t) step.size);

        // The high-pass comes first here as in the separate passes below; another order would
        // round differently and break the exact comparison.
        InterpolatingIIRFilter::processInSeries (*pairHigh, *pairLow, juce::dsp::ProcessContextReplacing<float> (pairBlock));
        aloneHigh->process (juce::dsp::ProcessContextReplacing<float> (aloneBlock));
        aloneLow->process (juce::dsp::ProcessContextReplacing<float> (aloneBlock));
        start += step.size;
    }

    // The block sizes must add up to the 4660 input samples. Samples no block reached would be
    // equal in both vectors and prove nothing.
    ASSERT_EQ (start, (int) input.size());
    EXPECT_FALSE (pairHigh->isGliding || pairLow->isGliding); // the last blocks took the steady pass
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (pair[i], alone[i]) << "sample " << i;
}
