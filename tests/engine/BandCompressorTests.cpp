/*
 * Drives BandCompressor through its fields and checks the linear gains it produces: static curve,
 * smoothing, block handling, bad input and allocation. Settings go in first, prepare then sizes
 * the gain vector and derives the coefficients, and process fills that vector and, when given a
 * pointer, a second output. Level and smoothing states carry over from call to call until reset or
 * prepare clears them. Tests that need an instant level detector overwrite rmsCoefficient after
 * prepare, because prepare would derive it anew.
 */
#include "engine/BandCompressor.h"
#include "engine/Decibels.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

// A compressor prepared with its times set first, as the processor does in its reset.
BandCompressor makeCompressor (float threshold, float ratio, float attackMs = 5.0f, float releaseMs = 5.0f,
                               double sampleRate = testRate, int blockSize = testBlock)
{
    BandCompressor compressor;
    compressor.threshold = threshold;
    compressor.ratio = ratio;
    compressor.attackTime = attackMs;
    compressor.releaseTime = releaseMs;
    // The attack and release coefficients are computed in here from the stored times, so the times
    // must be in place by now.
    compressor.prepare (sampleRate, blockSize);
    return compressor;
}

// Runs a constant input through the compressor in blocks; returns the last gain.
float runConstant (BandCompressor& compressor, float value, int numSamples)
{
    // The input block is as long as the gain vector, so the compressor must already be prepared.
    // With an empty vector n would be 0 and gains[n - 1] would be out of range.
    std::vector<float> input (compressor.gains.size(), value);
    float last = 1.0f;

    for (int done = 0; done < numSamples;)
    {
        // Shortens the last block when the length is no multiple of the block size: 48000 samples
        // in blocks of 512 are 93 full blocks and one of 384.
        const auto n = std::min (numSamples - done, static_cast<int> (input.size()));
        compressor.process (input.data(), n, nullptr);
        // Index n - 1 rather than back(), because a short block leaves zeros behind its last gain.
        last = compressor.gains[static_cast<size_t> (n - 1)];
        done += n;
    }

    return last;
}

// Single-sample clicks every `spacing` samples: a signal with a high crest factor.
std::vector<float> clickTrain (int numSamples, int spacing, float amplitude)
{
    // The first click is at index 0. The mean square is about amplitude squared over spacing, so
    // the peak square over the mean square is about the spacing.
    std::vector<float> signal (static_cast<size_t> (numSamples), 0.0f);

    for (int i = 0; i < numSamples; i += spacing)
        signal[static_cast<size_t> (i)] = amplitude;

    return signal;
}
} // namespace

TEST (BandCompressor, StartsWithTheConstructionValues)
{
    const BandCompressor compressor;
    EXPECT_EQ (compressor.threshold, -25.0f);
    EXPECT_EQ (compressor.ratio, 4.0f);
    EXPECT_EQ (compressor.kneeWidth, 0.0f);
    EXPECT_EQ (compressor.attackTime, 0.05f);
    EXPECT_EQ (compressor.releaseTime, 0.1f);
    EXPECT_EQ (compressor.makeupGain, 0.0f);
    // The one-pole factor for a time in ms is exp (-1000 / (rate * ms)). Until prepare runs it
    // rests on 44100 Hz and 10 ms, afterwards on the given rate and 200 ms.
    EXPECT_FLOAT_EQ (compressor.rmsCoefficient, std::exp (-1000.0f / (44100.0f * 10.0f)));
    EXPECT_TRUE (compressor.gains.empty());
    EXPECT_FALSE (compressor.adaptiveRelease);
    EXPECT_EQ (compressor.crestBuffer.getNumSamples(), 0);
}

TEST (BandCompressor, PreparationDerivesTheCoefficientsFromTheRateAndTheStoredTimes)
{
    BandCompressor compressor;
    compressor.attackTime = 12.0f;
    compressor.releaseTime = 80.0f;
    // Both states start away from zero, so that the zero checks at the end can pass only if
    // prepare clears them.
    compressor.gainState = -7.0f;
    compressor.rmsState = 0.3f;
    compressor.prepare (96000.0, 256);

    EXPECT_EQ (compressor.sampleRate, 96000.0);
    EXPECT_EQ (compressor.gains.size(), 256u);
    // 200 ms at 96000 Hz are 19200 samples, so each step keeps exp (-1 / 19200) of the old level.
    EXPECT_FLOAT_EQ (compressor.rmsCoefficient, std::exp (-1000.0f / (96000.0f * 200.0f)));
    EXPECT_FLOAT_EQ (compressor.attackCoefficient, std::exp (-1000.0f / (96000.0f * 12.0f)));
    EXPECT_FLOAT_EQ (compressor.releaseCoefficient, std::exp (-1000.0f / (96000.0f * 80.0f)));

    EXPECT_EQ (compressor.crestDetector.sampleRate, 96000.0);
    EXPECT_EQ (compressor.crestDetector.blockSize, 256);
    EXPECT_EQ (compressor.crestDetector.numChannels, 1);
    EXPECT_FLOAT_EQ (compressor.crestDetector.coefficient, compressor.rmsCoefficient);
    EXPECT_EQ (compressor.crestBuffer.getNumChannels(), 1);
    EXPECT_EQ (compressor.crestBuffer.getNumSamples(), 256);

    // Preparation ends with a reset.
    EXPECT_EQ (compressor.gainState, 0.0f);
    EXPECT_EQ (compressor.rmsState, 0.0f);
}

// One point of the static curve. Threshold and input are in dB, the expected result is a linear
// gain.
struct SteadyLevelCase
{
    float threshold, ratio, inputDb, expectedGain;
};

class BandCompressorSteadyLevel : public ::testing::TestWithParam<SteadyLevelCase>
{};

TEST_P (BandCompressorSteadyLevel, SettlesAtTheGainOfTheStaticCurve)
{
    const auto c = GetParam();
    auto compressor = makeCompressor (c.threshold, c.ratio);

    // Four seconds: twenty time constants of the 200 ms level detector.
    const auto gain = runConstant (compressor, Decibels::decibelsToGain (c.inputDb), 4 * static_cast<int> (testRate));
    // After twenty time constants only e^-20, about 2e-9, of the starting error is left, so the
    // tolerance is there for rounding.
    EXPECT_NEAR (gain, c.expectedGain, 1.0e-4f);
}

// A change of x dB is a gain of 10^(x / 20), hence the exponents -15 / 20 = -0.75 and -27 / 20 =
// -1.35. In the first row the input is 20 dB over the threshold, ratio 4 leaves 5 dB of that, and
// -20 - (-5) gives the -15 dB.
INSTANTIATE_TEST_SUITE_P (Curve, BandCompressorSteadyLevel, ::testing::Values (SteadyLevelCase { -25.0f, 4.0f, -5.0f, std::pow (10.0f, -0.75f) },   // curve -20 dB, change -15 dB
                                                                               SteadyLevelCase { -40.0f, 10.0f, -10.0f, std::pow (10.0f, -1.35f) }, // curve -37 dB, change -27 dB
                                                                               SteadyLevelCase { -25.0f, 4.0f, -30.0f, 1.0f },                      // below the threshold
                                                                               SteadyLevelCase { -25.0f, 4.0f, -25.0f, 1.0f },                      // at the threshold
                                                                               SteadyLevelCase { -25.0f, 1.0f, 0.0f, 1.0f }));                      // ratio 1

TEST (BandCompressor, KneeBendsTheCurveBetweenItsBounds)
{
    // Half-way into a 10 dB knee at T -20 dB, R 2: curve = L + (1/R - 1)(L - lo)^2 / (2W).
    auto compressor = makeCompressor (-20.0f, 2.0f);
    compressor.kneeWidth = 10.0f;
    const auto gain = runConstant (compressor, Decibels::decibelsToGain (-20.0f), 4 * static_cast<int> (testRate));
    // The knee runs from -25 to -15 dB, so L - lo is 5 and the change is -0.5 * 25 / 20 = -0.625
    // dB. A hard knee would give no change at all at the threshold.
    EXPECT_NEAR (Decibels::gainToDecibels (gain), -0.5f * 25.0f / 20.0f, 5.0e-3f);
}

TEST (BandCompressor, RatioOneKeepsEveryGainAtOne)
{
    auto compressor = makeCompressor (-60.0f, 1.0f, 5.0f, 50.0f);

    std::mt19937 generator (1234u); // fixed start value: the same bursts every run
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> block (testBlock);

    for (int b = 0; b < 200; ++b)
    {
        // Twenty full-scale blocks alternate with twenty that are 60 dB quieter, so the level
        // keeps rising and falling while the slope 1/R - 1 stays 0.
        const auto amplitude = (b / 20) % 2 == 0 ? 1.0f : 0.001f;

        for (auto& sample : block)
            sample = amplitude * noise (generator);

        compressor.process (block.data(), testBlock, nullptr);

        for (auto gain : compressor.gains)
            ASSERT_NEAR (gain, 1.0f, 1.0e-6f) << "block " << b;
    }
}

TEST (BandCompressor, SilenceAfterResetGivesGainsOfExactlyOne)
{
    auto compressor = makeCompressor (-25.0f, 4.0f);
    runConstant (compressor, 1.0f, testBlock * 20);
    // Proves that the compressor was really reducing before the reset; otherwise the checks below
    // would pass without showing anything.
    ASSERT_LT (compressor.gains.back(), 0.5f);

    compressor.reset();
    EXPECT_EQ (compressor.gainState, 0.0f);
    EXPECT_EQ (compressor.rmsState, 0.0f);
    // Reset leaves zeros in the vector, not ones. Unity gain appears only once process has run.
    for (auto gain : compressor.gains)
        EXPECT_EQ (gain, 0.0f);

    const std::vector<float> silence (testBlock, 0.0f);
    // No gain is negative, so a -1 left in the output would show a sample that was not written.
    std::vector<float> out (testBlock, -1.0f);
    compressor.process (silence.data(), testBlock, out.data());

    for (int i = 0; i < testBlock; ++i)
    {
        ASSERT_EQ (compressor.gains[static_cast<size_t> (i)], 1.0f) << i;
        ASSERT_EQ (out[static_cast<size_t> (i)], 1.0f) << i;
    }
}

// A makeup gain in dB and a linear input value, with the side of the floor on which their total
// must end.
struct FloorCase
{
    float makeupGain;
    float inputValue;
    bool exactlyZero;
};

class BandCompressorOutputFloor : public ::testing::TestWithParam<FloorCase>
{};

TEST_P (BandCompressorOutputFloor, MapsATotalOfMinusOneHundredDecibelsOrLessToExactlyZero)
{
    const auto c = GetParam();
    // T -90 dB, R 20 and a +20 dB input ask for a change of -104.5 dB.
    auto compressor = makeCompressor (-90.0f, 20.0f, 0.1f, 5.0f);
    // Makeup adds to the gain change in dB before the floor applies. Silence asks for no change,
    // so the total is the makeup alone; an input of 10 is 110 dB over the threshold and asks for
    // (1/20 - 1) * 110 = -104.5 dB.
    compressor.makeupGain = c.makeupGain;
    const auto gain = runConstant (compressor, c.inputValue, 4 * static_cast<int> (testRate));

    if (c.exactlyZero)
        EXPECT_EQ (gain, 0.0f);
    else
        EXPECT_GT (gain, 0.0f);
}

// Rows one and three sit on either side of the limit: -100 dB is already silence, while -99.9 dB
// still gives a gain of about 1.01e-5.
INSTANTIATE_TEST_SUITE_P (Totals, BandCompressorOutputFloor, ::testing::Values (FloorCase { -100.0f, 0.0f, true },                                                                       // exactly -100 dB
                                                                                FloorCase { -120.0f, 0.0f, true }, FloorCase { -99.9f, 0.0f, false }, FloorCase { 0.0f, 10.0f, true })); // a gain change below -100 dB

struct TimeConstantCase
{
    double sampleRate;
    float attackMs, releaseMs;
};

class BandCompressorTimeConstants : public ::testing::TestWithParam<TimeConstantCase>
{};

TEST_P (BandCompressorTimeConstants, MoveTheGainChangeOneMinusOneOverEOfItsWayInTheirTimes)
{
    const auto c = GetParam();
    // A time constant in samples: 10 ms at 44100 Hz are 441, 40 ms are 1764.
    const auto attackSamples = static_cast<int> (std::lround (c.sampleRate * c.attackMs / 1000.0));
    const auto releaseSamples = static_cast<int> (std::lround (c.sampleRate * c.releaseMs / 1000.0));
    // Thirty times the longer constant lets each move finish within a single block.
    const auto length = 30 * std::max (attackSamples, releaseSamples);

    // Prepared for the whole length as one block, since process cuts a longer input to the
    // prepared size.
    auto compressor = makeCompressor (-25.0f, 4.0f, c.attackMs, c.releaseMs, c.sampleRate, length);
    compressor.rmsCoefficient = 0.0f; // the level follows each sample: only the gain smoothing is left

    // -5 dB against T -25 dB, R 4: the target change is -15 dB.
    constexpr float target = -15.0f;
    // About 0.632, so the attack should stand at -9.48 dB after its time and the release at -5.52
    // dB after its own.
    const auto towards = 1.0f - std::exp (-1.0f);

    const std::vector<float> step (static_cast<size_t> (length), Decibels::decibelsToGain (-5.0f));
    compressor.process (step.data(), length, nullptr);
    // Index attackSamples - 1 holds the result of exactly attackSamples smoothing steps, because
    // the first sample already takes one.
    EXPECT_NEAR (Decibels::gainToDecibels (compressor.gains[static_cast<size_t> (attackSamples - 1)]), target * towards, 0.02f);
    // Single-precision smoothing with a slow coefficient stalls a few thousandths of a dB short.
    EXPECT_NEAR (Decibels::gainToDecibels (compressor.gains.back()), target, 5.0e-3f);

    const std::vector<float> silence (static_cast<size_t> (length), 0.0f);
    // Continues from the settled -15 dB that the step left in the smoothing state, so this block
    // is a pure release towards 0 dB.
    compressor.process (silence.data(), length, nullptr);
    EXPECT_NEAR (Decibels::gainToDecibels (compressor.gains[static_cast<size_t> (releaseSamples - 1)]), target * (1.0f - towards), 0.02f);
}

// One row has the slower release and the other the slower attack, so mixing up the two
// coefficients would fail.
INSTANTIATE_TEST_SUITE_P (Rates, BandCompressorTimeConstants, ::testing::Values (TimeConstantCase { 44100.0, 10.0f, 40.0f }, TimeConstantCase { 96000.0, 40.0f, 5.0f }));

TEST (BandCompressor, KeepsItsMemoriesFromOneBlockToTheNext)
{
    // One long block and the same samples in pieces of uneven length give the same gains.
    auto whole = makeCompressor (-30.0f, 3.0f, 5.0f, 20.0f, testRate, 4096);
    auto pieces = makeCompressor (-30.0f, 3.0f, 5.0f, 20.0f, testRate, 4096);

    std::vector<float> signal (4096);
    // Bursts of 700 samples alternate with 700 of silence, so block edges fall into both attack
    // and release.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (i / 700) % 2 == 0 ? 0.5f * std::sin (0.3f * static_cast<float> (i)) : 0.0f;

    whole.process (signal.data(), 4096, nullptr);

    std::vector<float> joined;
    // The lengths run 1, 5, 13, 29 and so on up to 2045. These add up to 4062, and the last piece
    // is cut to the remaining 34.
    for (int start = 0, n = 1; start < 4096; start += n, n = 2 * n + 3)
    {
        n = std::min (n, 4096 - start);
        pieces.process (signal.data() + start, n, nullptr);
        // Only the first n gains belong to this piece; the rest of the vector is cleared.
        joined.insert (joined.end(), pieces.gains.begin(), pieces.gains.begin() + n);
    }

    ASSERT_EQ (joined.size(), whole.gains.size());
    // Exact equality is fair here: both runs do the same arithmetic in the same order, provided
    // the states survive between calls.
    for (size_t i = 0; i < joined.size(); ++i)
        ASSERT_EQ (joined[i], whole.gains[i]) << i;
}

TEST (BandCompressor, WritesTheSameGainsToItsVectorAndToTheGainOutputAndNeedsNone)
{
    auto withOutput = makeCompressor (-30.0f, 4.0f);
    auto withoutOutput = makeCompressor (-30.0f, 4.0f);

    std::vector<float> input (testBlock);
    for (int i = 0; i < testBlock; ++i)
        input[static_cast<size_t> (i)] = 0.8f * std::sin (0.05f * static_cast<float> (i));

    // Eight spare samples follow the block; the first of them must still be -1 afterwards, which
    // shows that process stops at the block end.
    std::vector<float> out (testBlock + 8, -1.0f);
    withOutput.process (input.data(), testBlock, out.data());
    withoutOutput.process (input.data(), testBlock, nullptr);

    for (int i = 0; i < testBlock; ++i)
    {
        ASSERT_EQ (out[static_cast<size_t> (i)], withOutput.gains[static_cast<size_t> (i)]) << i;
        ASSERT_EQ (withoutOutput.gains[static_cast<size_t> (i)], withOutput.gains[static_cast<size_t> (i)]) << i;
    }

    EXPECT_EQ (out[testBlock], -1.0f);
    // Makes sure the compared gains come from real compression and are not all one.
    EXPECT_LT (withOutput.gains.back(), 1.0f);
}

TEST (BandCompressor, AShortBlockClearsTheRestOfTheGainVector)
{
    auto compressor = makeCompressor (-25.0f, 4.0f);
    // Silence fills the whole vector with ones first, so zeros from index 100 on can only come
    // from the short call.
    runConstant (compressor, 0.0f, testBlock);

    const std::vector<float> input (100, 0.0f);
    compressor.process (input.data(), 100, nullptr);
    EXPECT_EQ (compressor.gains[99], 1.0f);
    EXPECT_EQ (compressor.gains[100], 0.0f);
    EXPECT_EQ (compressor.gains.back(), 0.0f);
}

TEST (BandCompressor, ABlockLongerThanPreparedIsCutToThePreparedSize)
{
    auto compressor = makeCompressor (-25.0f, 4.0f, 5.0f, 5.0f, testRate, 64);

    const std::vector<float> input (128, 0.0f);
    std::vector<float> out (128, -1.0f);
    // Asks for 128 samples with 64 prepared: out[63] is the last one written and out[64] keeps its
    // mark.
    compressor.process (input.data(), 128, out.data());

    EXPECT_EQ (compressor.gains.size(), 64u);
    EXPECT_EQ (out[63], 1.0f);
    EXPECT_EQ (out[64], -1.0f);

    // Before any preparation there is nothing to write into.
    BandCompressor unprepared;
    // Must neither fail nor grow the vector.
    unprepared.process (input.data(), 128, out.data());
    EXPECT_TRUE (unprepared.gains.empty());
}

TEST (BandCompressor, RecoversFromNonFiniteInputSamples)
{
    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto compressor = makeCompressor (-25.0f, 4.0f);
        // Ten blocks bring the gain down first, so the bad sample arrives while both states are
        // well away from zero.
        runConstant (compressor, Decibels::decibelsToGain (-5.0f), testBlock * 10);

        std::vector<float> block (testBlock, Decibels::decibelsToGain (-5.0f));
        block[100] = bad;
        compressor.process (block.data(), testBlock, nullptr);

        for (auto gain : compressor.gains)
            ASSERT_TRUE (std::isfinite (gain) && gain >= 0.0f && gain <= 1.0f) << bad;

        // Each state feeds back into its next value, so a single NaN left here would spoil the
        // gains that follow.
        EXPECT_TRUE (std::isfinite (compressor.gainState));
        EXPECT_TRUE (std::isfinite (compressor.rmsState));

        // Finite states are not enough: the gain must also find its way back to the -15 dB change,
        // about 0.178.
        const auto settled = runConstant (compressor, Decibels::decibelsToGain (-5.0f), 4 * static_cast<int> (testRate));
        EXPECT_NEAR (settled, std::pow (10.0f, -0.75f), 1.0e-4f) << bad;
    }
}

TEST (BandCompressor, AdaptiveReleaseRecoversSoonerAfterAHighCrestFactor)
{
    const auto clicks = clickTrain (testBlock * 40, 50, 1.0f);
    const std::vector<float> silence (testBlock, 0.0f);
    // Index 0 holds the plain release, index 1 the adaptive one.
    float recovered[2] {};

    for (int adaptive = 0; adaptive < 2; ++adaptive)
    {
        auto compressor = makeCompressor (-40.0f, 8.0f, 5.0f, 100.0f);
        // The level now drops right after each click, so the gain is in release for the 49 samples
        // between clicks. The crest detector has its own coefficient from prepare.
        compressor.rmsCoefficient = 0.0f;
        compressor.adaptiveRelease = adaptive == 1;

        // The shorter release also works between the clicks, so the adaptive run enters the
        // silence with less reduction to undo.
        for (size_t start = 0; start < clicks.size(); start += testBlock)
            compressor.process (clicks.data() + start, testBlock, nullptr);

        // A little after the last click of the train.
        compressor.process (silence.data(), testBlock, nullptr);
        // The last click is at 20450 and the silence starts at 20480, so index 40 is 70 samples
        // after that click.
        recovered[adaptive] = compressor.gains[40];
    }

    // A crest factor of about 50 turns the 100 ms release into 2 * 100 / sqrt (50) - 5, about 23 ms.
    EXPECT_LT (recovered[0], 0.5f);
    EXPECT_GT (recovered[1], recovered[0] * 1.5f);
}

TEST (BandCompressor, ResetAlsoForgetsTheCrestFactorHistoryOfTheAdaptiveRelease)
{
    // Clicks leave a high peak behind; after a reset a burst and its release must come out
    // as from a compressor that never heard them.
    const auto clicks = clickTrain (testBlock * 8, 50, 1.0f);
    // Two blocks at 0.3 followed by six of silence, so the comparison covers both the attack and a
    // long release.
    std::vector<float> burst (testBlock * 8, 0.0f);
    std::fill (burst.begin(), burst.begin() + testBlock * 2, 0.3f);

    auto heard = makeCompressor (-40.0f, 8.0f, 5.0f, 100.0f);
    auto fresh = makeCompressor (-40.0f, 8.0f, 5.0f, 100.0f);
    heard.adaptiveRelease = fresh.adaptiveRelease = true;
    for (size_t start = 0; start < clicks.size(); start += testBlock)
        heard.process (clicks.data() + start, testBlock, nullptr);
    // A peak square near 1 left over from the clicks would swamp the burst's 0.09, raise the crest
    // factor and so shorten the release.
    heard.reset();

    for (size_t start = 0; start < burst.size(); start += testBlock)
    {
        heard.process (burst.data() + start, testBlock, nullptr);
        fresh.process (burst.data() + start, testBlock, nullptr);
        ASSERT_EQ (heard.gains, fresh.gains) << "block " << start / testBlock;
    }
}

TEST (BandCompressor, AdaptiveReleaseStaysStableWhenTheReleaseWouldTurnNegative)
{
    // With the attack longer than twice the release the adaptive time is always below zero.
    auto compressor = makeCompressor (-40.0f, 8.0f, 250.0f, 5.0f);
    // At a crest factor of 1 the adaptive time is 2 * 5 - 250 = -240 ms. Put into exp (-1000 /
    // (rate * ms)), a negative time gives a coefficient above 1, and the smoothing state would
    // grow instead of settling.
    compressor.rmsCoefficient = 0.0f;
    compressor.adaptiveRelease = true;

    // 37 shares no factor with 512, so the clicks fall at shifting places in the blocks.
    const auto clicks = clickTrain (testBlock * 40, 37, 1.0f);

    for (size_t start = 0; start < clicks.size(); start += testBlock)
    {
        // A click at 0 dB asks for -35 dB. One step of a 250 ms attack covers about 1/12000 of
        // that, some -0.003 dB, which is far inside the 0.99 bound.
        compressor.process (clicks.data() + start, testBlock, nullptr);

        // Each click pulls the gain down by a slow attack step, the quiet samples release it.
        for (auto gain : compressor.gains)
            ASSERT_TRUE (gain > 0.99f && gain <= 1.0f) << gain;
    }

    // Once the level has fallen away the gain is back at one.
    EXPECT_NEAR (runConstant (compressor, 0.0f, static_cast<int> (testRate)), 1.0f, 1.0e-6f);
}

TEST (BandCompressor, ProcessAndResetAllocateNothing)
{
    // Both modes are run because the adaptive one also uses the crest detector and its buffer.
    for (auto adaptive : { false, true })
    {
        auto compressor = makeCompressor (-30.0f, 4.0f);
        compressor.adaptiveRelease = adaptive;
        const std::vector<float> input (testBlock, 0.5f);
        std::vector<float> out (testBlock);

        // Created after the compressor and the vectors, so that their own allocations stay out of
        // the count.
        AllocationCounter counter;
        compressor.process (input.data(), testBlock, out.data());
        // Half a block also takes the path that clears the rest of the gain vector.
        compressor.process (input.data(), testBlock / 2, nullptr);
        compressor.reset();
        EXPECT_EQ (counter.count(), 0u);
    }
}
