#include "engine/CrestFactorDetector.h"

#include <algorithm>

void CrestFactorDetector::process (const float* input, float* output, int numSamples) noexcept
{
    // Keeps the ratio finite while both trackers are still at zero.
    constexpr float epsilon = 1.1920929e-7f;
    const auto k = coefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto square = input[i] * input[i];
        meanSquareState = k * meanSquareState + (1.0f - k) * square;
        peakState = std::max (k * peakState + (1.0f - k) * square, square);
        output[i] = peakState / (meanSquareState + epsilon);
    }
}
