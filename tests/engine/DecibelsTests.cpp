/*
 * Checks a gain-to-decibel conversion against a table of inputs, with one parameterised test body
 * run for every row.
 */
#include "engine/Decibels.h"

#include <gtest/gtest.h>

#include <limits>

struct DecibelCase
{
    float gain, expected;
};

class DecibelsConversion : public ::testing::TestWithParam<DecibelCase> {};

TEST_P (DecibelsConversion, GivesTwentyLogTenLimitedBelowAtMinusOneHundred)
{
    const auto c = GetParam();
    EXPECT_FLOAT_EQ (Decibels::gainToDecibels (c.gain), c.expected);
}

// The gain 1.0e-5 reaches the floor by its own logarithm, while smaller gains, zero, negatives and
// NaN must be held there.
INSTANTIATE_TEST_SUITE_P (Values, DecibelsConversion, ::testing::Values (
    DecibelCase { 1.0f, 0.0f },
    DecibelCase { 0.1f, -20.0f },
    DecibelCase { 10.0f, 20.0f },
    DecibelCase { 1.0e-5f, -100.0f },
    DecibelCase { 1.0e-6f, -100.0f },
    DecibelCase { 0.0f, -100.0f },
    DecibelCase { -0.5f, -100.0f },
    DecibelCase { std::numeric_limits<float>::quiet_NaN(), -100.0f },
    DecibelCase { std::numeric_limits<float>::denorm_min(), -100.0f }));
