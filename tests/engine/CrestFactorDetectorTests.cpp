/*
 * Checks that the detector puts out the peak square over the mean square, both on long signals and
 * on three samples worked out by hand.
 */
#include "engine/CrestFactorDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
CrestFactorDetector makeDetector()
{
    // The two zeros clear the states; the last value gives a 200 ms time constant at 48000 Hz.
    return { 48000.0, 512, 1, 0.0f, 0.0f, std::exp (-1000.0f / (48000.0f * 200.0f)) };
}
} // namespace

TEST (CrestFactorDetector, ReadsAboutOneForASteadySignalAndItsSpacingForSparseClicks)
{
    auto steady = makeDetector();
    auto sparse = makeDetector();
    // Two seconds are ten time constants, enough for the mean to settle.
    std::vector<float> input (96000), output (96000);

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f;
    steady.process (input.data(), output.data(), static_cast<int> (input.size()));
    EXPECT_NEAR (output.back(), 1.0f, 1.0e-3f);

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = i % 100 == 0 ? 1.0f : 0.0f;
    sparse.process (input.data(), output.data(), static_cast<int> (input.size()));
    EXPECT_NEAR (output[input.size() - 100], 100.0f, 5.0f); // a click: peak 1 over a mean of 1/100
}

TEST (CrestFactorDetector, PeakJumpsToANewSquareAndDecaysWithTheMean)
{
    auto detector = makeDetector();
    const auto k = detector.coefficient;
    const float input[] { 0.0f, 2.0f, 0.0f };
    float output[3] {};
    detector.process (input, output, 3);

    EXPECT_EQ (output[0], 0.0f); // silence from a cleared state reads 0, not a division by 0
    // The click sets the peak to its square, 4, and the silent sample after it decays that once by
    // k. The mean took only (1 - k) * 4 and decays alike.
    EXPECT_FLOAT_EQ (detector.peakState, 4.0f * k);
    EXPECT_FLOAT_EQ (detector.meanSquareState, 4.0f * (1.0f - k) * k);
    EXPECT_FLOAT_EQ (output[1], 4.0f / (4.0f * (1.0f - k) + 1.1920929e-7f));
}
