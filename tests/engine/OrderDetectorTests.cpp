/*
 * Drives OrderDetector with synthetic buffers and compares the order it returns with hand-worked
 * tables. Small helpers turn a list of channels and levels into a buffer, and each table row feeds
 * such a buffer to detect. The tests also write the detector's state directly: order is the result
 * kept between calls, and a counter of 0 makes the next call measure. Together they cover what a
 * measurement finds, when one takes place, how a smaller buffer lowers the order at once, and how
 * an onset brings a measurement forward.
 */
#include "engine/OrderDetector.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A level equal to this counts as silent and the next float above it as active; the edge rows
// below sit on both sides of it.
constexpr float epsilon = 1.1920929e-7f;
constexpr int testSamples = 64; // a power of two keeps the RMS of a constant exact

// A buffer with a constant value in the listed channels and silence elsewhere.
juce::AudioBuffer<float> makeBuffer (int numChannels, const std::vector<std::pair<int, float>>& levels, int numSamples = testSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    // The sign alternates from sample to sample, so a listed channel has a mean of zero and an RMS
    // of exactly its value: 0.5 becomes 0.5, -0.5, 0.5 and so on. Channels must lie below
    // numChannels, and one listed twice keeps its last value.
    for (const auto& [channel, value] : levels)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, (i % 2 == 0 ? 1.0f : -1.0f) * value);

    return buffer;
}

std::vector<std::pair<int, float>> channelsAt (int first, int last, float value = 0.5f)
{
    std::vector<std::pair<int, float>> levels;
    // Both ends are included: 0 to 3 covers orders zero and one, 4 to 8 order two, 9 to 15 order
    // three.
    for (int ch = first; ch <= last; ++ch)
        levels.emplace_back (ch, value);
    return levels;
}

std::vector<std::pair<int, float>> joined (std::vector<std::pair<int, float>> a, const std::vector<std::pair<int, float>>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

const auto justAbove = [] (float value) { return std::nextafter (value, 1.0f); };
} // namespace

struct DetectionCase
{
    std::string name;
    int numChannels;
    std::vector<std::pair<int, float>> levels;
    int storedOrder;
    int expectedOrder;
};

class OrderDetectorCases : public ::testing::TestWithParam<DetectionCase>
{};

TEST_P (OrderDetectorCases, FindsTheActiveOrderOnItsFirstCall)
{
    const auto& c = GetParam();
    OrderDetector detector;
    detector.order = c.storedOrder;

    EXPECT_EQ (detector.detect (makeBuffer (c.numChannels, c.levels)), c.expectedOrder);
    EXPECT_EQ (detector.order, c.expectedOrder);
}

// Two silent orders in a row end the search, while a single one does not: with orders nine and ten
// silent the answer is 8 although eleven to thirteen are active, but silent orders two and four
// between active ones still give 6. The input-level rows fit an RMS over the first four channels:
// 2 * epsilon in one of them gives sqrt (4 * epsilon * epsilon / 4) = epsilon, which is silent.
// Silence keeps the stored order, limited to what the buffer can hold.
INSTANTIATE_TEST_SUITE_P (Buffers, OrderDetectorCases, ::testing::Values (DetectionCase { "EveryOrderActive", 16, channelsAt (0, 15), 3, 3 }, DetectionCase { "OnlyOrdersZeroAndOne", 16, channelsAt (0, 3), 3, 1 }, DetectionCase { "OrderTwoSilentOrderThreeActive", 16, joined (channelsAt (0, 3), channelsAt (9, 15)), 3, 3 }, DetectionCase { "OrderThreeSilent", 16, channelsAt (0, 8), 3, 2 }, DetectionCase { "RisesFromAStoredFirstOrder", 16, channelsAt (0, 15), 1, 3 }, DetectionCase { "NineChannelsWithSilentOrderTwo", 9, channelsAt (0, 3), 3, 2 }, DetectionCase { "FourChannels", 4, channelsAt (0, 3), 3, 1 }, DetectionCase { "OnlyChannelZero", 16, channelsAt (0, 0), 3, 1 }, DetectionCase { "CompleteSilenceKeepsTheStoredOrder", 16, {}, 2, 2 }, DetectionCase { "CompleteSilenceIsClampedToTheBuffer", 9, {}, 3, 2 }, DetectionCase { "DegreeTwoOnlyInChannelFive", 16, joined (channelsAt (0, 3), { { 5, 0.5f } }), 3, 1 }, DetectionCase { "DegreeTwoOnlyInChannelsFiveAndSeven", 16, joined (channelsAt (0, 3), { { 5, 0.5f }, { 7, 0.5f } }), 3, 1 }, DetectionCase { "DegreeThreeOnlyInChannelNine", 16, joined (channelsAt (0, 8), { { 9, 0.5f } }), 3, 3 }, DetectionCase { "OrderLevelAtEpsilonIsSilent", 16, joined (channelsAt (0, 8), { { 12, epsilon } }), 3, 2 }, DetectionCase { "OrderLevelJustAboveEpsilonIsActive", 16, joined (channelsAt (0, 8), { { 12, justAbove (epsilon) } }), 3, 3 }, DetectionCase { "InputLevelAtEpsilonIsSilent", 16, { { 0, 2.0f * epsilon } }, 3, 3 }, DetectionCase { "InputLevelJustAboveEpsilonIsMeasured", 16, { { 0, justAbove (2.0f * epsilon) } }, 3, 1 }, DetectionCase { "NoChannels", 0, {}, 3, 0 }, DetectionCase { "OrderEleven", 144, channelsAt (0, 143), 3, OrderDetector::maxMeasuredOrder }, DetectionCase { "OrderThirteen", 196, channelsAt (0, 195), 3, OrderDetector::maxMeasuredOrder },
                                                                          // A single silent order between active ones starts the run of silent orders afresh.
                                                                          DetectionCase { "OrderFourWithSilentOrdersTwoAndFourAroundAnActiveThree", 25, joined (channelsAt (0, 3), channelsAt (9, 15)), 3, 3 }, DetectionCase { "OrderSixWithSilentOrdersTwoAndFourBetweenActiveOnes", 49, joined (joined (channelsAt (0, 3), channelsAt (9, 15)), channelsAt (25, 48)), 3, 6 }, DetectionCase { "OrderThirteenWithSilentOrdersNineAndTen", 196, joined (channelsAt (0, 80), channelsAt (121, 195)), 3, 8 }),
                          [] (const auto& testInfo) { return testInfo.param.name; });

TEST (OrderDetector, KeepsTheStoredOrderForBuffersWithoutSamplesOrClearedOnes)
{
    OrderDetector detector;
    EXPECT_EQ (detector.detect (makeBuffer (16, {}, 0)), 3);

    auto cleared = makeBuffer (16, channelsAt (0, 3));
    cleared.clear();
    // Without this the second call would fall between two measurements and return 3 whatever the
    // buffer held.
    detector.counter = 0;
    EXPECT_EQ (detector.detect (cleared), 3);
}

struct ScheduleCase
{
    int interval;
    std::vector<int> evaluatingCalls;
};

class OrderDetectorSchedule : public ::testing::TestWithParam<ScheduleCase>
{};

TEST_P (OrderDetectorSchedule, EvaluatesOnTheFirstCallAndThenEveryMaxOfTwoAndIntervalCalls)
{
    const auto& c = GetParam();
    const auto full = makeBuffer (16, channelsAt (0, 15));
    const auto firstOrder = makeBuffer (16, channelsAt (0, 3));

    OrderDetector detector;
    detector.interval = c.interval;
    detector.counter = 0;

    // Each call offers the buffer that would change the stored order, so the result moves
    // exactly on the calls that evaluate.
    std::vector<int> evaluating;
    for (int call = 1; call <= 12; ++call)
    {
        // From the initial 3, call 1 gets the first-order buffer and drops to 1; call 2 then gets
        // the full buffer and stays at 1 unless it measures.
        const auto before = detector.order;
        if (detector.detect (before == 3 ? firstOrder : full) != before)
            evaluating.push_back (call);
    }

    EXPECT_EQ (evaluating, c.evaluatingCalls);

    // Restarting the count, as a preparation does, evaluates on the next call.
    detector.counter = 0;
    const auto before = detector.order;
    EXPECT_NE (detector.detect (before == 3 ? firstOrder : full), before);
}

// Interval 1 gives the same calls as interval 2, since the period is never shorter than two calls.
INSTANTIATE_TEST_SUITE_P (Intervals, OrderDetectorSchedule, ::testing::Values (ScheduleCase { 1, { 1, 3, 5, 7, 9, 11 } }, ScheduleCase { 2, { 1, 3, 5, 7, 9, 11 } }, ScheduleCase { 3, { 1, 4, 7, 10 } }, ScheduleCase { 4, { 1, 5, 9 } }),
                          [] (const auto& testInfo) { return "Interval" + std::to_string (testInfo.param.interval); });

// The channel count caps the order even without a measurement: nine channels hold order 2 at most,
// while a stored 3 would stand for 16 channels. The cap is written back to the stored order, so
// calls 3 and 4 return 2 although their buffers hold order three.
TEST (OrderDetector, ClampsToTheBufferOrderAlsoBetweenEvaluations)
{
    OrderDetector detector;
    detector.interval = 4;
    ASSERT_EQ (detector.detect (makeBuffer (16, channelsAt (0, 15))), 3);

    // Call 2 does not evaluate, yet a second-order buffer brings the order down at once,
    // and it stays down on a third-order buffer until the next evaluation (call 5).
    EXPECT_EQ (detector.detect (makeBuffer (9, channelsAt (0, 8))), 2);
    EXPECT_EQ (detector.detect (makeBuffer (16, channelsAt (0, 15))), 2);
    EXPECT_EQ (detector.detect (makeBuffer (16, channelsAt (0, 15))), 2);
    EXPECT_EQ (detector.detect (makeBuffer (16, channelsAt (0, 15))), 3);
}

struct OnsetCase
{
    std::string name;
    int storedOrder;
    int numChannels;
    std::vector<std::pair<int, float>> levels;
    int expectedOrder; // what detect returns on the call after measureAtOnceWhenHigherOrderStarts
};

class OrderDetectorOnsets : public ::testing::TestWithParam<OnsetCase>
{};

// Between two scheduled measurements, only a buffer whose measurement would raise the stored
// order brings the measurement forward; every other buffer leaves the schedule as it is.
TEST_P (OrderDetectorOnsets, MeasuresAtOnceOnlyWhenTheBufferWouldRaiseTheStoredOrder)
{
    const auto& c = GetParam();
    OrderDetector detector;
    // With an interval of 10 and a count of 4 no scheduled measurement is due, so only a count set
    // back to 0 makes the next detect call measure.
    detector.interval = 10;
    detector.order = c.storedOrder;
    detector.counter = 4;

    const auto buffer = makeBuffer (c.numChannels, c.levels);
    detector.measureAtOnceWhenHigherOrderStarts (buffer);
    // A measurement brought forward shows as a count of 4, 0, 1, and otherwise the count goes 4,
    // 4, 5. StoredOrderAboveTheBuffer takes the second path: its drop from 3 to 2 comes from the
    // channel count alone.
    const auto measuresNow = c.expectedOrder > c.storedOrder;
    EXPECT_EQ (detector.counter, measuresNow ? 0 : 4);
    EXPECT_EQ (detector.detect (buffer), c.expectedOrder);
    EXPECT_EQ (detector.counter, measuresNow ? 1 : 5);
}

// Content below the stored order waits for the schedule, and channels 4 to 15 without signal in
// the first four are no onset either.
INSTANTIATE_TEST_SUITE_P (Buffers, OrderDetectorOnsets, ::testing::Values (OnsetCase { "ThirdOrderOverFirst", 1, 16, channelsAt (0, 15), 3 }, OnsetCase { "OnlyOrderThreeOverFirst", 1, 16, joined (channelsAt (0, 3), channelsAt (9, 15)), 3 }, OnsetCase { "ThirdOrderOverSecond", 2, 16, channelsAt (0, 15), 3 }, OnsetCase { "SecondOrderInNineChannels", 1, 9, channelsAt (0, 8), 2 }, OnsetCase { "OrderThreeAtEpsilonStaysSecond", 2, 16, joined (channelsAt (0, 8), { { 12, epsilon } }), 2 }, OnsetCase { "DegreeTwoOnlyInChannelsFiveAndSeven", 1, 16, joined (channelsAt (0, 3), { { 5, 0.5f }, { 7, 0.5f } }), 1 }, OnsetCase { "HigherOrdersWithoutOrdersZeroAndOne", 1, 16, channelsAt (4, 15), 1 }, OnsetCase { "FirstOrderUnderAStoredSecond", 2, 16, channelsAt (0, 3), 2 }, OnsetCase { "FirstOrderUnderAStoredThird", 3, 16, channelsAt (0, 3), 3 }, OnsetCase { "StoredOrderAboveTheBuffer", 3, 9, channelsAt (0, 8), 2 }, OnsetCase { "Silence", 1, 16, {}, 1 }),
                          [] (const auto& testInfo) { return testInfo.param.name; });

TEST (OrderDetector, DetectAllocatesNothing)
{
    const auto buffer = makeBuffer (16, channelsAt (0, 8));
    OrderDetector detector;
    detector.interval = 2;

    // Built after the buffer, so that the buffer's own allocation is not counted. At interval 2
    // the six calls alternate between measuring and not measuring, which covers both paths.
    AllocationCounter counter;
    for (int call = 0; call < 6; ++call)
        detector.detect (buffer);
    EXPECT_EQ (counter.count(), 0u);
    // The initial order is 3, so a 2 shows that a measurement did run.
    EXPECT_EQ (detector.order, 2);
}
