/*
 * Holds the four-lane filter to the output of the mono filter, to the framework's own IIR filter
 * or to a known response. A coefficient set written before prepareFilter is in force at once; a
 * new second-order set written to a filter already running on one is reached by a glide of 1024
 * steps, one per sample. GuardedChannels supplies the input, an untouched copy of it and spare
 * memory around it, while MonoReference carries the matching filter state from block to block.
 * Comparisons with the mono filter are exact; tolerances allow for rebuilt sets, another
 * implementation or a measurement.
 */
#include "engine/InterpolatingIIRFilterSIMD.h"
#include "engine/InterpolatingIIRFilter.h"
#include "engine/PoleZeroMaths.h"

#include "support/AllocationCounter.h"
#include "support/FilterTestSignals.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// The glide tests count on 1024 steps at this rate, in MonoReference as well as in the 1/1024
// increment.
constexpr double sampleRate = 44100.0;
// Also the default allocation per channel, so a GuardedChannels built without explicit sizes can
// hand over at most 512 samples.
constexpr int maxBlock = 512;

// Channel memory with room to spare on every side, so that a write outside the channels
// and samples handed to the filter shows up.
struct GuardedChannels
{
    // The sizes to use must not exceed the allocated ones, as the buffer only refers to this
    // memory. With (6, 200) and the defaults, channels 6 to 15 and samples 200 to 511 of the
    // others are guard area.
    GuardedChannels (int channelsToUse, int samplesToUse, int channelsAllocated = 16, int samplesAllocated = maxBlock)
        : storage (static_cast<size_t> (channelsAllocated), std::vector<float> (static_cast<size_t> (samplesAllocated)))
    {
        // Each channel gets a sine of its own rate, so that mixed-up lanes change the result:
        // sample 0 is sin(0.03) in channel 0 and sin(0.12) in channel 3.
        for (size_t ch = 0; ch < storage.size(); ++ch)
            for (size_t i = 0; i < storage[ch].size(); ++i)
                storage[ch][i] = static_cast<float> (std::sin (0.01 * static_cast<double> ((ch + 1) * (i + 3))));

        // Copied before a filter runs. Tests turn this copy into the expected output and compare
        // whole channels, guard area included.
        original = storage;

        // Resizing a channel vector after this point would leave the pointers, and the buffer
        // built on them, dangling.
        for (auto& channel : storage)
            pointers.push_back (channel.data());

        buffer.setDataToReferTo (pointers.data(), channelsToUse, samplesToUse);
    }

    std::vector<std::vector<float>> storage, original;
    std::vector<float*> pointers;
    juce::AudioBuffer<float> buffer;
};

// The spec's channel count receives the number of groups, not channels: 4 groups stand for sixteen
// channels. The fields are filled in before prepare() so that it works on the values of this call.
void prepareFilter (InterpolatingIIRFilterSIMD& filter, int groups, int activeGroups, int blockSize = maxBlock)
{
    filter.spec = { sampleRate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (groups) };
    filter.activeGroups = activeGroups;
    filter.prepare();
}

// Drops a0, which is 1, and leaves b0, b1, b2, a1, a2, the order in which currentCoefficients
// holds them.
std::array<float, 5> fiveOf (const std::array<float, 6>& six) { return { six[0], six[1], six[2], six[4], six[5] }; }

std::array<float, 5> currentOf (const InterpolatingIIRFilterSIMD& filter)
{
    return { filter.currentCoefficients[0], filter.currentCoefficients[1], filter.currentCoefficients[2],
             filter.currentCoefficients[3], filter.currentCoefficients[4] };
}

// The mono filter, shown correct on its own, as the reference for one lane.
struct MonoReference
{
    explicit MonoReference (const std::array<float, 6>& values)
        : filter (new Coefficients (values[0], values[1], values[2], values[3], values[4], values[5]))
    {
        // Must equal the glide length of the multichannel filter, or the two outputs would part at
        // the first gliding sample.
        filter.numSteps = 1024;
    }

    // Filters in place and keeps the state between calls, so one reference can follow a filter
    // through several blocks.
    void process (float* samples, int numSamples)
    {
        float* channels[] = { samples };
        juce::dsp::AudioBlock<float> block (channels, 1, static_cast<size_t> (numSamples));
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    InterpolatingIIRFilter filter;
};
} // namespace

// The set is written before the preparation, so no glide runs and the cases differ only in which
// channels are filtered.
TEST (MultichannelFilterChannels, FiltersOnlyTheActiveGroupsAndTouchesNothingElse)
{
    struct ChannelCase
    {
        const char* name;
        int channels;
        int activeGroups;
        // Number of leading channels that must change: four per active group, limited by the four
        // groups prepared and by the channels in the buffer. Three groups give 12; two groups have
        // eight lanes but only six channels to fill them; nine groups are held to four, giving 16.
        int filtered;
    };
    const ChannelCase cases[] = {
        { "first order on sixteen channels", 16, 1, 4 },
        { "nine active channels", 16, 3, 12 },
        { "six channels in two groups", 6, 2, 6 },
        { "more active groups than allocated", 16, 9, 16 },
    };

    const auto lowPass = FilterTestSignals::linkwitzRiley (true, 3535.5f, static_cast<float> (sampleRate));

    for (const auto& c : cases)
    {
        InterpolatingIIRFilterSIMD filter;
        *filter.coefficients = lowPass;
        prepareFilter (filter, 4, c.activeGroups);

        GuardedChannels channels (c.channels, 200);
        filter.process (channels.buffer);

        // Runs over all sixteen allocated channels, not just those in the buffer, so a write to a
        // channel that was not handed over is caught.
        for (int ch = 0; ch < 16; ++ch)
        {
            // The copy has all 512 samples but at most 200 of them are filtered below, so the
            // comparison also demands that the last 312 are unchanged.
            auto expected = channels.original[static_cast<size_t> (ch)];

            if (ch < c.filtered)
            {
                MonoReference reference (lowPass);
                reference.process (expected.data(), 200);
            }

            EXPECT_EQ (channels.storage[static_cast<size_t> (ch)], expected) << c.name << ", channel " << ch;
        }
    }
}

// Both filters live across the two blocks, so the second block matches only if state and glide
// position stand exactly where sample 100 left them.
TEST (MultichannelFilterChannels, AShortBlockFiltersExactlyItsSamplesAndTheNextContinuesFromThere)
{
    const auto lowPass = FilterTestSignals::linkwitzRiley (true, 3535.5f, static_cast<float> (sampleRate));
    const auto highPass = FilterTestSignals::linkwitzRiley (false, 7071.1f, static_cast<float> (sampleRate));

    for (const auto glide : { false, true })
    {
        InterpolatingIIRFilterSIMD filter;
        *filter.coefficients = lowPass;
        prepareFilter (filter, 4, 4);
        MonoReference reference (lowPass);

        // Written after the preparation, the high-pass becomes a glide target. The two blocks take
        // 200 of the 1024 steps, so both lie wholly inside the glide.
        if (glide)
        {
            *filter.coefficients = highPass;
            *reference.filter.coefficients = highPass;
        }

        for (int block = 0; block < 2; ++block)
        {
            GuardedChannels channels (16, 100);
            // Channel 5 is the second lane of the second group, which also shows that groups after
            // the first are carried on correctly.
            auto expected = channels.original[5];
            reference.process (expected.data(), 100);

            filter.process (channels.buffer);

            EXPECT_EQ (channels.storage[5], expected) << (glide ? "gliding" : "steady") << ", block " << block;
        }
    }
}

TEST (MultichannelFilterChannels, BlocksLongerThanThePreparationAreFilteredInFull)
{
    const auto lowPass = FilterTestSignals::linkwitzRiley (true, 3535.5f, static_cast<float> (sampleRate));
    InterpolatingIIRFilterSIMD filter;
    *filter.coefficients = lowPass;
    // Prepared for 64 samples but given 300, which is four times 64 and 44 more: stopping at 64 or
    // dropping the remainder would both fail.
    prepareFilter (filter, 1, 1, 64);

    GuardedChannels channels (4, 300, 4, 300);
    filter.process (channels.buffer);

    auto expected = channels.original[2];
    MonoReference reference (lowPass);
    reference.process (expected.data(), 300);
    EXPECT_EQ (channels.storage[2], expected);
}

// One long run in which state and glide position are never renewed, so a slip in one block also
// spoils the blocks after it.
TEST (MultichannelFilterGlide, EveryLaneMatchesTheMonoFilterThroughGlidesRestartsAndBlockSizes)
{
    const auto start = FilterTestSignals::linkwitzRiley (true, 3535.5f, static_cast<float> (sampleRate));
    InterpolatingIIRFilterSIMD filter;
    *filter.coefficients = start;
    prepareFilter (filter, 4, 4);

    std::vector<std::unique_ptr<MonoReference>> references;
    for (int ch = 0; ch < 16; ++ch)
        references.push_back (std::make_unique<MonoReference> (start));

    struct Step
    {
        int numSamples;
        // Zero keeps the current target; a positive value is written to all filters before the
        // block.
        float newEdge;
    };
    // The first block is steady. The second starts a glide and takes one step, the third brings it
    // to 301. The empty block then sets a new target without taking a step. 512, 100 and 411
    // samples make 1023 steps, so the block of 2 takes step 1024 and then installs the exact
    // target in its middle. The last two blocks are steady again.
    const Step steps[] = { { 512, 0 }, { 1, 7071.1f }, { 300, 0 }, { 0, 5000.0f }, { 512, 0 }, { 100, 0 }, { 411, 0 }, { 2, 0 }, { 512, 0 }, { 37, 0 } };

    for (const auto& step : steps)
    {
        if (step.newEdge > 0)
        {
            const auto values = FilterTestSignals::linkwitzRiley (true, step.newEdge, static_cast<float> (sampleRate));
            *filter.coefficients = values;
            for (auto& reference : references)
                *reference->filter.coefficients = values;
        }

        // Fresh input for each block; only the filters remember what came before.
        GuardedChannels channels (16, step.numSamples);
        filter.process (channels.buffer);

        for (size_t ch = 0; ch < 16; ++ch)
        {
            auto expected = channels.original[ch];
            references[ch]->process (expected.data(), step.numSamples);
            ASSERT_EQ (channels.storage[ch], expected) << "channel " << ch << " after a block of " << step.numSamples;
        }

        EXPECT_EQ (filter.isGliding, references[0]->filter.isGliding);
    }

    EXPECT_FALSE (filter.isGliding) << "the restarted glide ran out, the last blocks took the whole-block path";
}

// Pins down the ends of a glide: no sample is filtered with the old set, and the exact target
// arrives one sample after the last step.
TEST (MultichannelFilterGlide, FirstSampleAtOneStepSample1024AtTheRebuiltTargetSample1025Exact)
{
    const auto from = FilterTestSignals::linkwitzRiley (false, 3535.5f, static_cast<float> (sampleRate));
    const auto to = FilterTestSignals::linkwitzRiley (false, 7071.1f, static_cast<float> (sampleRate));

    InterpolatingIIRFilterSIMD filter;
    *filter.coefficients = from;
    prepareFilter (filter, 1, 1);
    *filter.coefficients = to;

    std::complex<double> start[5], target[5], oneStep[5];
    polesZerosFromCoefficients (fiveOf (from).data(), start);
    polesZerosFromCoefficients (fiveOf (to).data(), target);
    // The glide is linear in the poles and zeros, not in the coefficients. The expected set is
    // compared exactly, so this must round as the filter does: difference, division, then sum, in
    // double precision.
    for (int i = 0; i < 5; ++i)
        oneStep[i] = start[i] + (target[i] - start[i]) / 1024.0;
    std::array<float, 5> expectedFirst {};
    coefficientsFromPolesZeros (oneStep, expectedFirst.data());

    juce::AudioBuffer<float> impulse (4, 1);
    impulse.clear();
    // The state is zero after preparation, so the response to a single 1 is b0 itself. The last
    // lane carries it.
    impulse.setSample (3, 0, 1.0f);
    filter.process (impulse);
    EXPECT_EQ (currentOf (filter), expectedFirst);
    EXPECT_EQ (impulse.getSample (3, 0), expectedFirst[0]) << "the first sample is filtered with the one-step set";

    // With the impulse this makes 1024 steps. The set is now the target rebuilt from its poles and
    // zeros, hence the tolerance.
    juce::AudioBuffer<float> silence (4, 1023);
    silence.clear();
    filter.process (silence);
    EXPECT_TRUE (filter.isGliding);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (currentOf (filter)[i], fiveOf (to)[i], 1e-6f) << "coefficient " << i;

    juce::AudioBuffer<float> one (4, 1);
    one.clear();
    filter.process (one);
    EXPECT_FALSE (filter.isGliding);
    EXPECT_EQ (currentOf (filter), fiveOf (to));
}

// Preparing again must drop the half-way position and the old state, yet let the step count run
// on.
TEST (MultichannelFilterGlide, PrepareMidGlideFollowsTheTargetAtOnceWithZeroedState)
{
    const auto from = FilterTestSignals::linkwitzRiley (true, 3535.5f, static_cast<float> (sampleRate));
    const auto to = FilterTestSignals::linkwitzRiley (true, 7071.1f, static_cast<float> (sampleRate));

    InterpolatingIIRFilterSIMD filter;
    *filter.coefficients = from;
    prepareFilter (filter, 4, 4);
    *filter.coefficients = to;

    GuardedChannels first (16, 400);
    filter.process (first.buffer);
    // 400 steps are taken by now. The active groups also fall from four to one, so only channels 0
    // to 3 are filtered from here on.
    prepareFilter (filter, 4, 1);

    EXPECT_EQ (currentOf (filter), fiveOf (to));

    GuardedChannels second (16, 512);
    filter.process (second.buffer);

    auto expected = second.original[0];
    // A new framework filter on the exact target starts from zero state, so leftover state in the
    // tested filter would show in the first samples.
    juce::dsp::IIR::Filter<float> fresh (new Coefficients (to[0], to[1], to[2], to[3], to[4], to[5]));
    for (auto& sample : expected)
        sample = fresh.processSample (sample);

    // Not exact, because the remaining steps use coefficients rebuilt from poles and zeros.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (second.storage[0][i], expected[i], 1e-6f) << "sample " << i;

    EXPECT_TRUE (filter.isGliding) << "624 of 1024 steps taken";
    // 400 and 512 samples leave 112 steps, so sample 113 is the one that installs the exact target
    // and ends the glide.
    GuardedChannels third (4, 113);
    filter.process (third.buffer);
    EXPECT_FALSE (filter.isGliding);
    EXPECT_EQ (currentOf (filter), fiveOf (to));
}

// The set a new filter starts with must return the input exactly, not just closely.
TEST (MultichannelFilterBasics, PassesTheSignalUnchangedBeforeAnyCoefficientsAreWritten)
{
    InterpolatingIIRFilterSIMD filter;
    prepareFilter (filter, 4, 4);

    GuardedChannels channels (16, 512);
    filter.process (channels.buffer);
    EXPECT_EQ (channels.storage, channels.original);
}

TEST (MultichannelFilterBasics, FlushesDenormalsDuringTheCallOnly)
{
    InterpolatingIIRFilterSIMD filter;
    prepareFilter (filter, 1, 1);

    // About 1.4e-42, far below the smallest normal float of about 1.2e-38. The starting set passes
    // signals unchanged, so a zero output can only come from flushing.
    const auto tiny = std::numeric_limits<float>::denorm_min() * 1000.0f;
    juce::AudioBuffer<float> buffer (4, 16);
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), tiny, 16);

    filter.process (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (3, 15), 0.0f);

    // volatile forces a load at run time, so the check meets the processor's actual mode and not a
    // value worked out by the compiler.
    volatile float survivor = tiny;
    EXPECT_GT (survivor * 1.0f, 0.0f) << "the caller's floating-point mode is back after the call";
}

// The new set is written after the preparation, so process() itself has to notice the change of
// order.
TEST (MultichannelFilterBasics, FirstAndThirdOrderSetsFilterLikeTheFrameworkFilterAfterAnOrderChange)
{
    struct OrderCase
    {
        const char* name;
        Coefficients::Ptr values;
    };
    const OrderCase cases[] = {
        { "first order", Coefficients::makeFirstOrderHighPass (sampleRate, 1000.0f) },
        { "third order", new Coefficients (0.1f, 0.3f, 0.3f, 0.1f, 1.0f, -0.6f, 0.4f, -0.1f) },
    };

    for (const auto& c : cases)
    {
        InterpolatingIIRFilterSIMD filter;
        prepareFilter (filter, 2, 2);
        *filter.coefficients = *c.values;

        GuardedChannels channels (8, 256);
        filter.process (channels.buffer);

        EXPECT_EQ (filter.order, c.values->getFilterOrder()) << c.name;

        for (size_t ch = 0; ch < 8; ++ch)
        {
            // Each channel gets its own filter with zero state and its own copy of the set. The
            // comparison allows a few units in the last place, as the framework code may round
            // differently.
            juce::dsp::IIR::Filter<float> reference (new Coefficients (*c.values));
            for (size_t i = 0; i < 256; ++i)
                ASSERT_FLOAT_EQ (channels.storage[ch][i], reference.processSample (channels.original[ch][i])) << c.name << ", channel " << ch;
        }
    }
}

// At the edge both filters halve the amplitude, 20 log10(0.5) = -6.0206 dB, and turn the phase by
// a quarter period in opposite directions, half a period apart.
TEST (MultichannelFilterResponse, LinkwitzRileyPairMeasuresMinusSixDecibelsAtTheEdgeInOppositePolarity)
{
    // 16384 is 32 blocks of 512, so the loop never reads past the signal. The first 4096 samples
    // hold the settling and are not measured; the other 12288 cover about 985 periods at 3535.5
    // Hz.
    constexpr int length = 16384, settle = 4096;

    for (const auto edge : { 3535.5f, 7071.1f })
    {
        const auto signal = FilterTestSignals::sine (edge, sampleRate, length);
        double phases[2] {};

        for (const auto lowPass : { true, false })
        {
            InterpolatingIIRFilterSIMD filter;
            prepareFilter (filter, 1, 1);
            *filter.coefficients = FilterTestSignals::linkwitzRiley (lowPass, edge, static_cast<float> (sampleRate));

            juce::AudioBuffer<float> buffer (4, maxBlock);
            std::vector<float> output;

            for (int start = 0; start < length; start += maxBlock)
            {
                for (int ch = 0; ch < 4; ++ch)
                    buffer.copyFrom (ch, 0, signal.data() + start, maxBlock);

                filter.process (buffer);

                // The four lanes get the same input, so they must agree exactly, and measuring
                // lane 0 is then enough.
                for (int ch = 1; ch < 4; ++ch)
                    for (int i = 0; i < maxBlock; ++i)
                        ASSERT_EQ (buffer.getSample (ch, i), buffer.getSample (0, i)) << "lane " << ch << " differs from lane 0";

                output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + maxBlock);
            }

            const auto tone = FilterTestSignals::measure (output.data(), settle, length, edge, sampleRate);
            EXPECT_NEAR (tone.decibels, -6.0206, 0.02) << edge << (lowPass ? " low-pass" : " high-pass");
            phases[lowPass ? 0 : 1] = tone.phase;
        }

        // Half a period can fold to either +pi or -pi after rounding, hence the absolute value.
        EXPECT_NEAR (std::abs (FilterTestSignals::phaseDifference (phases[0], phases[1])), juce::MathConstants<double>::pi, 0.01) << edge;
    }
}

TEST (MultichannelFilterHeap, ProcessingGlidesAndAnUnchangedPreparationNeverTouchTheHeap)
{
    InterpolatingIIRFilterSIMD filter;
    *filter.coefficients = FilterTestSignals::linkwitzRiley (true, 3535.5f, static_cast<float> (sampleRate));
    prepareFilter (filter, 4, 4);

    // These allocate, so they are built before counting starts.
    GuardedChannels sixteen (16, maxBlock);
    GuardedChannels six (6, 100);
    const auto* interleavedBefore = filter.interleavedBlock.getChannelPointer (0);

    {
        const AllocationCounter heapUses;

        for (int block = 0; block < 12; ++block)
        {
            if (block % 3 == 0)
                *filter.coefficients = FilterTestSignals::linkwitzRiley (true, 3000.0f + 400.0f * static_cast<float> (block), static_cast<float> (sampleRate));

            filter.process (block % 2 == 0 ? sixteen.buffer : six.buffer);

            // The active order changes: same groups, block size and order, fewer active groups.
            filter.activeGroups = block % 2 == 0 ? 1 : 4;
            // Runs after each block, often in the middle of a glide, and may only reuse the
            // storage of the first preparation.
            filter.prepare();
        }

        EXPECT_EQ (heapUses.count(), 0u);
    }

    EXPECT_EQ (filter.interleavedBlock.getChannelPointer (0), interleavedBefore);

    // The reused storage is as a rebuilt one would be: spare lanes and state cleared.
    for (size_t ch = 0; ch < filter.spareChannels.getNumChannels(); ++ch)
        for (size_t i = 0; i < filter.spareChannels.getNumSamples(); ++i)
            ASSERT_EQ (filter.spareChannels.getSample (static_cast<int> (ch), static_cast<int> (i)), 0.0f);

    // A newly built filter brought to the same point; equal output then proves that no remnant of
    // the twelve blocks survives in the reused one.
    InterpolatingIIRFilterSIMD rebuilt;
    *rebuilt.coefficients = *filter.coefficients;
    prepareFilter (rebuilt, 4, filter.activeGroups);
    // The last target came before block 9, and blocks 9 to 11 took 100, 512 and 100 steps. The
    // reused filter is therefore at step 712, and both must end the glide at the same sample of
    // the 512 compared.
    rebuilt.isGliding = filter.isGliding;
    rebuilt.stepCounter = filter.stepCounter;

    GuardedChannels reused (16, maxBlock), fresh (16, maxBlock);
    filter.process (reused.buffer);
    rebuilt.process (fresh.buffer);
    EXPECT_EQ (reused.storage, fresh.storage);
}
