/*
 * Runs the whole processor inside an offline host and compares its output with an independent
 * double-precision filter model, with other runs of the same processor, or with fixed limits. Most
 * signals are plane waves of repeatable noise, so separate runs can be compared sample by sample.
 * Parameters and layout are set on the host, which then prepares the processor and passes a buffer
 * through it in place, block by block. Band edges and filter coefficients are reached through the
 * test access class. Tests that need untouched filter and detector state create a host of their
 * own instead of using the fixture's.
 */
#include "ambisonics/SphericalHarmonics.h"
#include "engine/ParameterTable.h"
#include "host/OfflineHost.h"
#include "host/PluginFactory.h"
#include "support/AllocationCounter.h"
#include "support/FilterTestSignals.h"
#include "support/SibilixAudioProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using Access = SibilixAudioProcessorTestAccess;

namespace
{
// White noise of a fixed sequence, encoded as a plane wave from a direction (ACN, SN3D).
juce::AudioBuffer<float> planeWave (int order, int numSamples, float azimuth, float elevation, float gain,
                                    unsigned start = 1)
{
    // The generator starts afresh in each call, so equal start values give the same noise whatever
    // the order, direction or gain. Signals that must be independent of each other need different
    // start values.
    std::mt19937 random (start);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> harmonics;
    computeSphericalHarmonics (azimuth, elevation, order, harmonics);

    juce::AudioBuffer<float> audio ((order + 1) * (order + 1), numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // One random value is shared by the channels of a sample and only scaled per channel,
        // which is what makes the result a single plane wave.
        const auto s = gain * uniform (random);
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.setSample (ch, i, s * harmonics[(size_t) ch]);
    }
    return audio;
}

// The LR2 section of an edge, derived independently of the processor, in double precision.
juce::dsp::IIR::Coefficients<double>::Ptr lr2 (double f, double fs, bool highPass)
{
    // The helper takes a low-pass flag, hence the negation.
    const auto c = FilterTestSignals::bilinearLinkwitzRiley (! highPass, f, fs);
    return new juce::dsp::IIR::Coefficients<double> (c[0], c[1], c[2], c[3], c[4], c[5]);
}

struct Reference
{
    Reference (double lower, double upper, double fs)
        : lowL (lr2 (lower, fs, false)), highL (lr2 (lower, fs, true)), lowU (lr2 (upper, fs, false)),
          highU (lr2 (upper, fs, true)), apLow (lr2 (upper, fs, false)), apHigh (lr2 (upper, fs, true)),
          bandHigh (lr2 (lower, fs, true)), bandLow (lr2 (upper, fs, false))
    {
    }

    // The edges of the default band, 5000 Hz and one octave wide.
    static Reference forDefaultBand (double fs) { return { 5000.0 / std::sqrt (2.0), 5000.0 * std::sqrt (2.0), fs }; }

    // low, band and high parts of one sample
    std::array<double, 3> split (double x)
    {
        const auto l = lowL.processSample (x);
        // For a second-order Linkwitz-Riley pair, low-pass minus high-pass is an all-pass: (1 -
        // s^2) / (1 + s)^2 = (1 - s) / (1 + s). The low part thus gets the phase shift of the
        // upper split without a change of level.
        const auto low = apLow.processSample (l) - apHigh.processSample (l);
        const auto band = bandLow.processSample (bandHigh.processSample (x));
        const auto high = highU.processSample (x);
        return { low, band, high };
    }

    // Each filter remembers earlier samples, so one Reference serves one channel only, and its
    // samples must be passed to split in order and once each.
    juce::dsp::IIR::Filter<double> lowL, highL, lowU, highU, apLow, apHigh, bandHigh, bandLow;
};
} // namespace

class SibilixAudioProcessorChain : public ::testing::Test
{
protected:
    // The host must hold a SibilixAudioProcessor, because the result of the cast is dereferenced
    // at once.
    SibilixAudioProcessor& processor() { return *dynamic_cast<SibilixAudioProcessor*> (&host.processor()); }

    void prepare (int order, double fs, int blockSize)
    {
        // The layout has to be set before the prepare call that works with it. A failed assertion
        // leaves only this helper; the calling test runs on.
        ASSERT_TRUE (host.setLayout (juce::AudioChannelSet::ambisonic (order)));
        host.prepare (fs, blockSize);
    }

    // Declared before the host so that JUCE is initialised before the processor is created and
    // shut down after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    OfflineHost host { createProcessorAsPluginWrapper() };
};

TEST_F (SibilixAudioProcessorChain, PlacesTheBandEdgesAroundTheCentre)
{
    struct Row
    {
        float centre, width, lower, upper;
    };
    // The edges lie half the width in octaves to either side of the centre: 1000 Hz with width 3
    // gives 1000 / 2^1.5 = 353.55 and 1000 * 2^1.5 = 2828.43. For 14000 Hz the upper edge would be
    // 39598 Hz and is capped at 20000.
    for (const auto& row : { Row { 5000.0f, 1.0f, 3535.53f, 7071.07f }, Row { 14000.0f, 3.0f, 4949.75f, 20000.0f },
                             Row { 1000.0f, 3.0f, 353.553f, 2828.43f } })
    {
        host.setParameter (ParameterIds::bandCentre, row.centre);
        host.setParameter (ParameterIds::bandWidth, row.width);
        prepare (3, 48000.0, 512);
        EXPECT_NEAR (Access::lowerEdge (processor()), row.lower, 0.05f);
        EXPECT_NEAR (Access::upperEdge (processor()), row.upper, 0.05f);
    }
}

TEST_F (SibilixAudioProcessorChain, RewritesCoefficientsOnlyForAnEdgeThatMoved)
{
    prepare (3, 48000.0, 256);
    juce::AudioBuffer<float> block (16, 256);
    block.clear();

    // Writes 123 over the first coefficient of each set. A set that the processor recomputes loses
    // the mark, so a surviving mark means that the set was left alone.
    const auto markAll = [&] {
        for (auto* c : Access::coefficients (processor()))
            c->coefficients.set (0, 123.0f);
    };
    const auto marked = [&] {
        std::vector<bool> result;
        for (auto* c : Access::coefficients (processor()))
            result.push_back (c->coefficients[0] == 123.0f);
        return result;
    };

    markAll();
    host.processBlock (block);
    EXPECT_EQ (marked(), std::vector<bool> (8, true)) << "unchanged parameters rewrite nothing";

    host.setParameter (ParameterIds::bandWidth, 2.0f);
    host.processBlock (block);
    EXPECT_EQ (marked(), std::vector<bool> (8, false)) << "a new width moves both edges";

    markAll();
    host.setParameter (ParameterIds::bandCentre, 15000.0f / 4.0f); // with width 2 the upper edge is 7500 Hz
    host.processBlock (block);
    markAll();
    host.setParameter (ParameterIds::bandCentre, 14000.0f); // upper edge stays capped at 20000 Hz
    host.setParameter (ParameterIds::bandWidth, 3.0f);
    host.processBlock (block);
    // At width 3 this moves the lower edge from about 4950 to 4596 Hz, while the upper one would
    // be 36770 Hz and stays at the cap. The marks are set after the parameter and before the
    // block, so they show the work of this block alone.
    host.setParameter (ParameterIds::bandCentre, 13000.0f);
    markAll();
    host.processBlock (block);
    const auto afterLowerOnly = marked();
    // The first three sets belong to the lower edge and the other five to the upper one; a change
    // in the order that the access class returns them breaks this split.
    EXPECT_EQ (std::vector<bool> (afterLowerOnly.begin(), afterLowerOnly.begin() + 3), std::vector<bool> (3, false));
    EXPECT_EQ (std::vector<bool> (afterLowerOnly.begin() + 3, afterLowerOnly.end()), std::vector<bool> (5, true));
}

TEST_F (SibilixAudioProcessorChain, ANewSampleRateRecomputesTheCoefficients)
{
    // The first call leaves coefficients for 44100 Hz behind. The parameters stay the same, so
    // edges that are compared in Hz alone would not reveal that the coefficients are out of date.
    prepare (3, 44100.0, 512);
    prepare (3, 96000.0, 512);
    const auto expected = lr2 (5000.0 / std::sqrt (2.0), 96000.0, true);
    // The set at index 0 is the high-pass at the lower edge, so it is compared with the high-pass
    // at 3535.5 Hz.
    const auto* actual = Access::coefficients (processor())[0];
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (actual->coefficients[i], expected->coefficients[i], 1e-5);
}

TEST_F (SibilixAudioProcessorChain, WithoutReductionTheOutputIsLowPlusHighMinusBand)
{
    // A ratio of 1 means no reduction at any level, so the gain stays at 1 and only the filters
    // shape the output.
    host.setParameter (ParameterIds::ratio, 1.0f);
    prepare (1, 44100.0, 512);
    auto audio = planeWave (1, 4096, 0.0f, 0.0f, 0.5f);
    // Processing overwrites the buffer, so the input is kept for the reference.
    const auto input = audio;
    host.process (audio, 512);

    auto reference = Reference::forDefaultBand (44100.0);
    double worst = 0.0;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto [low, band, high] = reference.split (input.getSample (0, i));
        // The band enters with a minus sign because the two halves of a second-order
        // Linkwitz-Riley split are in opposite phase: added with equal signs they would cancel at
        // the crossover frequency.
        worst = std::max (worst, std::abs (audio.getSample (0, i) - (low + high - band)));
    }
    EXPECT_LT (worst, 1e-4);
    EXPECT_NEAR (processor().gainLevel.load(), 1.0f, 1e-6f);
}

TEST_F (SibilixAudioProcessorChain, MonitorGivesTheNegatedGainScaledBandAlone)
{
    host.setParameter (ParameterIds::ratio, 1.0f);
    host.setParameter (ParameterIds::monitorBand, 1.0f);
    prepare (1, 44100.0, 512);
    auto audio = planeWave (1, 2048, 0.0f, 0.0f, 0.5f);
    const auto input = audio;
    host.process (audio, 512);

    for (int ch = 0; ch < 4; ++ch)
    {
        // A new reference for each channel, since the filter memory of one channel would spoil the
        // next. The output is minus the band at a gain of 1, so adding the reference band has to
        // give almost zero.
        auto perChannel = Reference::forDefaultBand (44100.0);
        double worst = 0.0;
        for (int i = 0; i < input.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (audio.getSample (ch, i) + perChannel.split (input.getSample (ch, i))[1]));
        EXPECT_LT (worst, 1e-4) << "channel " << ch;
    }
}

TEST_F (SibilixAudioProcessorChain, ChannelsAboveTheDetectedOrderStaySilent)
{
    struct Row
    {
        int layoutOrder;
        std::vector<int> contentChannels;
        int expectedOrder;
    };
    // In the second row channels 5 and 7 carry signal, yet the detected order is 1, so they have
    // to come out silent as well.
    for (const auto& row : { Row { 3, { 0, 1, 2, 3 }, 1 }, Row { 3, { 0, 1, 2, 3, 5, 7 }, 1 } })
    {
        OfflineHost fresh (createProcessorAsPluginWrapper());
        ASSERT_TRUE (fresh.setLayout (juce::AudioChannelSet::ambisonic (row.layoutOrder)));
        fresh.prepare (48000.0, 512);
        const auto channels = (row.layoutOrder + 1) * (row.layoutOrder + 1);
        // Order 0 gives a single channel of noise, which is then copied unchanged to the channels
        // of the row.
        auto noise = planeWave (0, 8192, 0.0f, 0.0f, 0.5f);
        juce::AudioBuffer<float> audio (channels, 8192);
        audio.clear();
        for (auto ch : row.contentChannels)
            audio.copyFrom (ch, 0, noise, 0, 0, 8192);

        fresh.process (audio, 512);
        auto& p = *dynamic_cast<SibilixAudioProcessor*> (&fresh.processor());
        EXPECT_EQ (p.activeOrder.load(), row.expectedOrder);
        // Only the second half is checked, which leaves the first 4096 samples for the detection
        // and for the channels to fall silent. Channel 1 must still sound, or an output muted as a
        // whole would pass.
        for (int ch = 4; ch < channels; ++ch)
            EXPECT_EQ (audio.getMagnitude (ch, 4096, 4096), 0.0f) << "channel " << ch;
        EXPECT_GT (audio.getMagnitude (1, 4096, 4096), 0.0f);
    }
}

// A common mix: third-order spot sources over a first-order room recording. The source's
// channels 4 to 15 must be heard from its entry on, not muted until the order detector's next
// scheduled measurement, whatever the host's block size.
TEST_F (SibilixAudioProcessorChain, AThirdOrderSourceEnteringOverAFirstOrderBedIsHeardFromItsEntry)
{
    // The entry falls inside a block of every size, and on none that the detector's schedule
    // measures anyway.
    constexpr int length = 24000, entry = 13001;
    // Different start values keep the two signals independent; with the same noise they would add
    // up to one correlated signal.
    const auto bed = planeWave (1, length, -70.0f, 5.0f, 0.3f, 2);
    const auto source = planeWave (3, length, 40.0f, 25.0f, 0.5f, 3);

    for (const auto blockSize : { 64, 512, 4096 })
    {
        OfflineHost fresh (createProcessorAsPluginWrapper());
        ASSERT_TRUE (fresh.setLayout (juce::AudioChannelSet::ambisonic (3)));
        fresh.prepare (48000.0, blockSize);

        juce::AudioBuffer<float> audio (16, length);
        audio.clear();
        for (int ch = 0; ch < 4; ++ch)
            audio.copyFrom (ch, 0, bed, ch, 0, length);
        // Channels 0 to 3 hold the bed and the source together, while 4 to 15 hold the source
        // alone and are exactly zero before the entry.
        for (int ch = 0; ch < 16; ++ch)
            audio.addFrom (ch, entry, source, ch, entry, length - entry);

        fresh.process (audio, blockSize);

        auto& p = *dynamic_cast<SibilixAudioProcessor*> (&fresh.processor());
        EXPECT_EQ (p.activeOrder.load(), 3) << "blocks of " << blockSize;
        for (int ch = 4; ch < 16; ++ch)
        {
            EXPECT_EQ (audio.getMagnitude (ch, 0, entry), 0.0f) << "channel " << ch << ", blocks of " << blockSize;
            // Every stretch of 32 samples from the entry on carries the source.
            auto firstSilentStretch = -1;
            // Only whole stretches are tested: the 10999 samples from the entry on make 343 of
            // them, and the last 23 samples are left out. The search stops at the first silent
            // stretch, and -1 means that there was none.
            for (int start = entry; start + 32 <= length && firstSilentStretch < 0; start += 32)
                if (audio.getMagnitude (ch, start, 32) == 0.0f)
                    firstSilentStretch = start;
            EXPECT_EQ (firstSilentStretch, -1) << "channel " << ch << ", blocks of " << blockSize;
        }
    }
}

// A higher-order stem pausing in digital silence over a first-order bed: the detected order
// falls to 1 and rises again. The channels that stay active must go on as if nothing changed,
// and those that return must start afresh, exactly like channels that enter for the first time.
// At focus 0 the beam is W alone, so the gain does not depend on the order; the band moves
// before every block, so a glide is under way at both changes.
TEST_F (SibilixAudioProcessorChain, AnOrderChangeKeepsTheActiveChannelsAndClearsTheReturningOnes)
{
    // The pause lasts about a second and starts and ends inside a block. It starts 11 samples
    // before a block that the order detector measures, so that the channels that stop hold the
    // state of a block with signal; after a longer silence their state would be zero anyway.
    struct Row
    {
        int blockSize, pauseStart;
    };
    constexpr int length = 120000, pause = 48013;
    const auto scene = planeWave (3, length, 30.0f, 10.0f, 0.5f, 4);

    for (const auto [blockSize, pauseStart] : { Row { 64, 33589 }, Row { 512, 32245 }, Row { 4096, 32757 } })
    {
        const auto pauseEnd = pauseStart + pause;

        // The scene with channels 4 to 15 silent from `from` to pauseEnd, and the orders seen.
        const auto render = [&] (int from, std::vector<int>& orders) {
            OfflineHost fresh (createProcessorAsPluginWrapper());
            EXPECT_TRUE (fresh.setLayout (juce::AudioChannelSet::ambisonic (3)));
            fresh.setParameter (ParameterIds::virtualMicFocus, 0.0f);
            fresh.setParameter (ParameterIds::threshold, -40.0f);
            fresh.prepare (48000.0, blockSize);
            auto& p = *dynamic_cast<SibilixAudioProcessor*> (&fresh.processor());

            auto audio = scene;
            // With from equal to pauseEnd the cleared length is 0 and the scene stays whole.
            for (int ch = 4; ch < 16; ++ch)
                audio.clear (ch, from, pauseEnd - from);

            int block = 0;
            fresh.process (audio, blockSize, [&] (int, int) {
                // The callback runs before each block, so it sees the order that the previous
                // block left; the push after the loop adds that of the last block.
                orders.push_back (p.activeOrder.load());
                // The centre climbs in steps of 50 Hz from 4000 to 5950 Hz and starts again after
                // 40 blocks. It depends on the block number alone, so the three renders get the
                // same movement.
                fresh.setParameter (ParameterIds::bandCentre, 4000.0f + (float) (block++ % 40) * 50.0f);
            });
            orders.push_back (p.activeOrder.load());
            return audio;
        };

        // Steady has no pause, paused has one in the middle, and in entering the upper channels
        // are silent from sample 0 until pauseEnd, so they start there for the first time.
        std::vector<int> steadyOrders, pausedOrders, enteringOrders;
        const auto steady = render (pauseEnd, steadyOrders);
        const auto paused = render (pauseStart, pausedOrders);
        const auto entering = render (0, enteringOrders);

        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        // These three checks make sure that the order really fell and rose in the paused render
        // and did not fall in the steady one; otherwise the comparisons below would prove nothing.
        EXPECT_EQ (std::count (steadyOrders.begin(), steadyOrders.end(), 1), 0);
        EXPECT_GT (std::count (pausedOrders.begin(), pausedOrders.end(), 1), 0);
        EXPECT_EQ (pausedOrders.back(), 3);

        const auto expectSame = [] (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                                    int ch, int from) {
            // The samples must be equal bit for bit. Differences are gathered into one message per
            // channel, since a failure for each sample would flood the log.
            auto mismatches = 0, first = -1;
            auto largest = 0.0f;
            for (int i = from; i < actual.getNumSamples(); ++i)
                if (actual.getSample (ch, i) != expected.getSample (ch, i))
                {
                    first = first < 0 ? i : first;
                    largest = std::max (largest, std::abs (actual.getSample (ch, i) - expected.getSample (ch, i)));
                    ++mismatches;
                }
            EXPECT_EQ (mismatches, 0) << "channel " << ch << ": first at sample " << first << ", largest difference "
                                      << largest;
        };

        // The lower channels must match the steady render from sample 0, through both order
        // changes. The upper ones are compared from a block start, found by integer division: for
        // blocks of 512, 80258 / 512 * 512 = 79872. Earlier samples differ by design, because only
        // the paused render has signal there before the pause.
        for (int ch = 0; ch < 4; ++ch)
            expectSame (paused, steady, ch, 0);
        // From the start of the block in which they return, silent up to the pause's end.
        for (int ch = 4; ch < 16; ++ch)
            expectSame (paused, entering, ch, pauseEnd / blockSize * blockSize);
    }
}

TEST_F (SibilixAudioProcessorChain, ShortAndLongBlocksGiveTheSameResultAsPreparedBlocks)
{
    // With a ratio of 1 the gain is 1 however the signal is cut into blocks, so the comparison
    // concerns the filters and the block handling.
    host.setParameter (ParameterIds::ratio, 1.0f);
    auto reference = planeWave (3, 6000, 40.0f, 10.0f, 0.5f);
    auto shortBlocks = reference, longBlocks = reference;

    // Each run is prepared anew, so that it does not start with the filter memory of the run
    // before. Blocks of 2000 samples exceed the prepared 512, and the output has to stay the same
    // there too.
    prepare (3, 48000.0, 512);
    host.process (reference, 512);
    prepare (3, 48000.0, 512);
    host.process (shortBlocks, 100);
    prepare (3, 48000.0, 512);
    host.process (longBlocks, 2000);

    for (int ch = 0; ch < 16; ++ch)
        for (int i = 0; i < 6000; ++i)
        {
            // An assertion ends the test at the first difference instead of reporting up to 96000
            // of them.
            ASSERT_NEAR (shortBlocks.getSample (ch, i), reference.getSample (ch, i), 1e-5f) << ch << " " << i;
            ASSERT_NEAR (longBlocks.getSample (ch, i), reference.getSample (ch, i), 1e-5f) << ch << " " << i;
        }
}

TEST_F (SibilixAudioProcessorChain, AnEmptyBlockTakesOneMeterStepTowardsZero)
{
    prepare (3, 48000.0, 512);
    auto audio = planeWave (3, 4096, 0.0f, 0.0f, 0.8f);
    host.process (audio, 512);

    const auto a = Access::meterCoefficient (processor());
    const auto band = processor().bandLevel.load(), gain = processor().gainLevel.load();
    // A level of 0 would satisfy the check below whatever the empty block did.
    ASSERT_GT (band, 0.0f);
    // A block without samples counts as a level of 0, and one smoothing step gives level + a * (0
    // - level) = (1 - a) * level. If a were 0.1, a level of 0.5 would become 0.45. The gain meter
    // moves towards 0 in the same way, not towards 1.
    juce::AudioBuffer<float> empty (16, 0);
    host.processBlock (empty);
    EXPECT_FLOAT_EQ (processor().bandLevel.load(), (1.0f - a) * band);
    EXPECT_FLOAT_EQ (processor().gainLevel.load(), (1.0f - a) * gain);
}

TEST_F (SibilixAudioProcessorChain, ReducesSibilanceFromTheLookDirectionButNotFromBehind)
{
    // White noise at full scale: its 3.5 to 7 kHz band sits well above the -25 dB threshold.
    const auto fs = 48000.0;
    struct Result
    {
        float bandDb, gainDb, lowDb, centreDb, highDb;
    };

    const auto narrowLevelChange = [fs] (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after, double f) {
        auto c = juce::dsp::IIR::Coefficients<double>::makeBandPass (fs, f, 4.0);
        // The two filters share their coefficients but not their memory. Both signals pass the
        // same band-pass, so its own gain drops out of the ratio.
        juce::dsp::IIR::Filter<double> a (c), b (c);
        double in = 0.0, out = 0.0;
        for (int i = 0; i < before.getNumSamples(); ++i)
        {
            const auto x = a.processSample (before.getSample (0, i)), y = b.processSample (after.getSample (0, i));
            // The first half only lets the filters and the gain reduction settle. The sums are
            // energies, hence 10 and not 20 in front of the logarithm.
            if (i >= before.getNumSamples() / 2)
            {
                in += x * x;
                out += y * y;
            }
        }
        return (float) (10.0 * std::log10 (out / in));
    };

    const auto measure = [&] (float azimuth) {
        OfflineHost fresh (createProcessorAsPluginWrapper());
        fresh.setParameter (ParameterIds::virtualMicFocus, 100.0f);
        EXPECT_TRUE (fresh.setLayout (juce::AudioChannelSet::ambisonic (3)));
        fresh.prepare (fs, 512);
        auto audio = planeWave (3, 48000, azimuth, 0.0f, 1.0f, 9);
        const auto input = audio;
        fresh.process (audio, 512);

        auto& p = *dynamic_cast<SibilixAudioProcessor*> (&fresh.processor());
        // The tiny offset keeps the logarithm finite for a band level of 0, which then reads -600
        // dB. The three frequencies lie below, inside and above the band of 3.5 to 7 kHz.
        return Result { 20.0f * std::log10 (p.bandLevel.load() + 1e-30f), 20.0f * std::log10 (p.gainLevel.load()),
                        narrowLevelChange (input, audio, 500.0), narrowLevelChange (input, audio, 5000.0),
                        narrowLevelChange (input, audio, 16000.0) };
    };

    const auto front = measure (0.0f);
    // Above the threshold of -25 dB a ratio of 4 lets a quarter of the excess through. A band
    // level of -15 dB, for example, is 10 dB over and is reduced by 10 * 0.75 = 7.5 dB.
    const auto predicted = -(front.bandDb - -25.0f) * (1.0f - 1.0f / 4.0f);
    // Makes sure that the signal calls for a clear reduction, so that the checks after it are not
    // met by a gain near 0 dB.
    EXPECT_LT (predicted, -3.0f);
    EXPECT_NEAR (front.gainDb, predicted, 1.5f) << "the gain follows the static curve";
    EXPECT_LT (front.centreDb, -2.0f) << "the band from the look direction is reduced";
    EXPECT_NEAR (front.lowDb, 0.0f, 0.7f) << "the low part passes";
    EXPECT_NEAR (front.highDb, 0.0f, 0.7f) << "the high part passes";

    const auto behind = measure (180.0f);
    EXPECT_NEAR (behind.gainDb, 0.0f, 0.01f) << "the beam does not see a source behind it";
    EXPECT_NEAR (behind.centreDb, 0.0f, 0.7f);
}

TEST_F (SibilixAudioProcessorChain, EdgesAtHalfTheSampleRateStayStable)
{
    host.setParameter (ParameterIds::bandCentre, 14000.0f);
    host.setParameter (ParameterIds::bandWidth, 3.0f);
    // The upper edge asked for is 39598 Hz, far above half of each rate, and at 8000 Hz even the
    // lower one, 4950 Hz, is. At 40000 Hz the cap of 20000 Hz equals half the rate, so the strict
    // comparison needs a tighter limit. The bilinear transform has no finite value at half the
    // sample rate.
    for (auto fs : { 8000.0, 22050.0, 32000.0, 40000.0 })
    {
        prepare (3, fs, 256);
        EXPECT_LT (Access::upperEdge (processor()), fs / 2);
        auto audio = planeWave (3, 8192, 0.0f, 0.0f, 1.0f);
        host.process (audio, 256);
        for (int ch = 0; ch < 16; ++ch)
        {
            EXPECT_LT (audio.getMagnitude (ch, 0, 8192), 10.0f) << fs;
            // A NaN can slip through a search for the largest sample, but it carries through the
            // sum of squares of an RMS.
            EXPECT_TRUE (std::isfinite (audio.getRMSLevel (ch, 0, 8192))) << fs;
        }
    }

    prepare (3, 44100.0, 256);
    // Half of 44100 Hz is 22050 Hz, so here the fixed cap is the one that applies.
    EXPECT_FLOAT_EQ (Access::upperEdge (processor()), 20000.0f);
}

TEST_F (SibilixAudioProcessorChain, IgnoresChannelsBeyondSixteen)
{
    prepare (3, 48000.0, 256);
    // The extra channels get signal on purpose: they have to be cleared, and passing them through
    // would show as 0.25.
    juce::AudioBuffer<float> wide (24, 256);
    for (int ch = 0; ch < 24; ++ch)
        juce::FloatVectorOperations::fill (wide.getWritePointer (ch), 0.25f, 256);
    host.processBlock (wide);
    for (int ch = 16; ch < 24; ++ch)
        EXPECT_EQ (wide.getMagnitude (ch, 0, 256), 0.0f);
}

TEST_F (SibilixAudioProcessorChain, ProcessesWithoutTouchingTheHeap)
{
    // Each case runs its blocks on a fresh chain; `before` shapes block b (or moves parameters)
    // and `check` makes sure the case reached the path it names.
    using Before = std::function<void (OfflineHost&, int, juce::AudioBuffer<float>&)>;
    using Check = std::function<void (SibilixAudioProcessor&, int, const juce::AudioBuffer<float>&)>;
    struct Case
    {
        const char* name;
        int blocks;
        Before before;
        Check check;
    };

    const auto silenceUpperOrders = [] (juce::AudioBuffer<float>& block) {
        for (int ch = 4; ch < 16; ++ch)
            block.clear (ch, 0, block.getNumSamples());
    };
    std::mt19937 random (3);

    // The upper orders are silent in blocks 50 to 99, 150 to 199 and so on, which makes the order
    // change in both directions while azimuth, centre and focus jump before each block.
    const Before moveEverything = [&] (OfflineHost& h, int b, juce::AudioBuffer<float>& block) {
        if ((b / 50) % 2 == 1)
            silenceUpperOrders (block);
        h.setParameter (ParameterIds::virtualMicAzimuth, (float) (random() % 360) - 180.0f);
        h.setParameter (ParameterIds::bandCentre, 1000.0f + (float) (random() % 13000));
        h.setParameter (ParameterIds::virtualMicFocus, (float) (random() % 101));
    };
    const auto sampleInBlockThree = [] (int ch, int i, float value) -> Before {
        // Captures by value, because the returned function outlives the parameters of the one that
        // builds it.
        return [=] (OfflineHost&, int b, juce::AudioBuffer<float>& block) {
            if (b == 3)
                block.setSample (ch, i, value);
        };
    };
    const auto upperOrdersSilent = [&] (int from, int to) -> Before {
        return [=] (OfflineHost&, int b, juce::AudioBuffer<float>& block) {
            // The range is half open: 2 to 40 silences blocks 2 to 39.
            if (b >= from && b < to)
                silenceUpperOrders (block);
        };
    };
    // The parameters change once, before block 2, and the blocks after it run without a further
    // change.
    const Before glide = [] (OfflineHost& h, int b, juce::AudioBuffer<float>&) {
        if (b != 2)
            return;
        h.setParameter (ParameterIds::bandCentre, 9000.0f);
        h.setParameter (ParameterIds::bandWidth, 2.0f);
        h.setParameter (ParameterIds::virtualMicAzimuth, 120.0f);
        h.setParameter (ParameterIds::virtualMicFocus, 80.0f);
    };

    const Check mutedBlockThree = [] (SibilixAudioProcessor&, int b, const juce::AudioBuffer<float>& block) {
        if (b == 3)
        {
            // The NaN sits in channel 5, yet channel 0 is expected to be silent, so the mute is
            // not confined to the channel that holds the bad sample.
            EXPECT_EQ (block.getMagnitude (0, 0, 512), 0.0f) << "the chain recovers";
        }
    };
    const auto orderAtEnd = [] (int order) -> Check {
        return [order] (SibilixAudioProcessor& p, int b, const juce::AudioBuffer<float>&) {
            // Block 39 is the last of the 40 blocks in the cases that use this check.
            if (b == 39)
            {
                EXPECT_EQ (p.activeOrder.load(), order);
            }
        };
    };

    // The huge sample is finite, but its square of 1e74 exceeds the largest float, about 3.4e38. A
    // case may leave out its check, but before is called for each block and must be set.
    const Case cases[] {
        { "moving parameters, the upper orders silent every other 50 blocks", 400, moveEverything, {} },
        { "a block holding a NaN", 8, sampleInBlockThree (5, 100, std::numeric_limits<float>::quiet_NaN()), mutedBlockThree },
        { "a block holding a huge finite sample", 8, sampleInBlockThree (0, 200, 1.0e37f), mutedBlockThree },
        { "the order falling", 40, upperOrdersSilent (2, 40), orderAtEnd (1) },
        { "the order rising", 40, upperOrdersSilent (0, 20), orderAtEnd (3) },
        { "a parameter glide", 8, glide, {} },
    };

    const auto loud = planeWave (3, 512, 30.0f, 0.0f, 1.0f);

    for (const auto& c : cases)
    {
        OfflineHost fresh (createProcessorAsPluginWrapper());
        ASSERT_TRUE (fresh.setLayout (juce::AudioChannelSet::ambisonic (3)));
        fresh.prepare (48000.0, 512);
        auto& p = *dynamic_cast<SibilixAudioProcessor*> (&fresh.processor());
        juce::AudioBuffer<float> block (16, 512);

        std::size_t allocations = 0;
        for (int b = 0; b < c.blocks; ++b)
        {
            // The previous block was processed in place, so the input is restored here. The second
            // argument keeps the buffer's existing memory where it is large enough.
            block.makeCopyOf (loud, true);
            c.before (fresh, b, block);

            // Counting begins after before has run and the total is read ahead of check, so
            // allocations made by parameter changes or test messages do not count against the
            // processor.
            AllocationCounter counter;
            fresh.processBlock (block);
            allocations += counter.count();

            if (c.check)
                c.check (p, b, block);
        }
        EXPECT_EQ (allocations, 0u) << c.name;
    }
}
