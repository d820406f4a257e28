/*
 * Checks both conversions between linear gain and decibels, which share a floor at -100 dB.
 */
#include "engine/Decibels.h"

#include <gtest/gtest.h>

#include <limits>

struct DecibelCase
{
    float gain, expected;
};

class DecibelsConversion : public ::testing::TestWithParam<DecibelCase>
{};

TEST_P (DecibelsConversion, GivesTwentyLogTenLimitedBelowAtMinusOneHundred)
{
    const auto c = GetParam();
    EXPECT_FLOAT_EQ (Decibels::gainToDecibels (c.gain), c.expected);
}

// A gain of 1e-5 lies right on the floor, while 1e-6 would be -120 dB and is raised to it. Zero,
// negative and NaN gains have no usable logarithm and must land there too.
INSTANTIATE_TEST_SUITE_P (Values, DecibelsConversion, ::testing::Values (DecibelCase { 1.0f, 0.0f }, DecibelCase { 0.1f, -20.0f }, DecibelCase { 10.0f, 20.0f }, DecibelCase { 1.0e-5f, -100.0f }, DecibelCase { 1.0e-6f, -100.0f }, DecibelCase { 0.0f, -100.0f }, DecibelCase { -0.5f, -100.0f }, DecibelCase { std::numeric_limits<float>::quiet_NaN(), -100.0f }, DecibelCase { std::numeric_limits<float>::denorm_min(), -100.0f }));

TEST (Decibels, BackToGainIsTenToTheTwentiethAndSilenceAtOrBelowTheFloor)
{
    EXPECT_FLOAT_EQ (Decibels::decibelsToGain (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (Decibels::decibelsToGain (-20.0f), 0.1f);
    // 10^(6 / 20) is 10^0.3, just short of a doubling.
    EXPECT_FLOAT_EQ (Decibels::decibelsToGain (6.0f), 1.9952623f);
    EXPECT_NEAR (Decibels::decibelsToGain (-99.9f), 1.0116e-5f, 1.0e-9f); // just above the floor: not yet silence
    // Compared exactly, since the floor must give true silence and not the 1e-5 of the formula.
    EXPECT_EQ (Decibels::decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (Decibels::decibelsToGain (-400.0f), 0.0f);
}
