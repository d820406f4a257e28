#pragma once

#include "engine/PoleZeroMaths.h"

#include <algorithm>
#include <complex>

// The glide both gliding filters take to a new second-order set: gain, zeros and poles walk
// in straight lines, one step per sample, and the k-th root travels to the k-th root of the
// target. The filters keep their own containers; this is the arithmetic they share.
namespace PoleZeroGlide
{
// The glide moves the five entries of a second-order pole-zero set.
constexpr size_t glidingOrder = 2;
constexpr int numEntries = 5;

// A new target: its pole-zero set, and the increments that reach it from where the glide
// stands in numSteps fresh steps.
inline void start (const float* targetCoefficients, std::complex<double>* targetPolesZeros,
                   const std::complex<double>* currentPolesZeros, std::complex<double>* increments,
                   int numSteps) noexcept
{
    polesZerosFromCoefficients (targetCoefficients, targetPolesZeros);

    const auto steps = static_cast<double> (numSteps);

    for (int i = 0; i < numEntries; ++i)
        increments[i] = (targetPolesZeros[i] - currentPolesZeros[i]) / steps;
}

// One step, counted in stepCounter. False once the glide has taken its numSteps steps: the
// caller then installs the exact target set and ends the glide.
inline bool advance (std::complex<double>* currentPolesZeros, const std::complex<double>* increments,
                     int& stepCounter, int numSteps, float* currentCoefficients) noexcept
{
    if (stepCounter++ >= numSteps)
        return false;

    for (int i = 0; i < numEntries; ++i)
        currentPolesZeros[i] += increments[i];

    coefficientsFromPolesZeros (currentPolesZeros, currentCoefficients);
    return true;
}
// Up to maxSteps ordinary steps in a row with the position held in locals, for a caller that
// filters one sample per step: afterStep (coefficients) runs after each. Stops before the step
// that would end the glide, and stores the position, the count and the last set back.
// Returns the number of steps taken.
template <typename AfterStep>
inline int advanceRun (std::complex<double>* currentPolesZeros, const std::complex<double>* increments,
                       int& stepCounter, int numSteps, int maxSteps, float* currentCoefficients,
                       AfterStep&& afterStep) noexcept
{
    const auto steps = std::max (0, std::min (maxSteps, numSteps - stepCounter));
    double position[2 * numEntries], increment[2 * numEntries];

    for (int i = 0; i < numEntries; ++i)
    {
        position[2 * i] = currentPolesZeros[i].real();
        position[2 * i + 1] = currentPolesZeros[i].imag();
        increment[2 * i] = increments[i].real();
        increment[2 * i + 1] = increments[i].imag();
    }

    float coefficients[numEntries] {};

    for (int s = 0; s < steps; ++s)
    {
        for (int j = 0; j < 2 * numEntries; ++j)
            position[j] += increment[j];

        coefficientsFromPolesZeroParts (position, [&coefficients] (int k, double value) { coefficients[k] = static_cast<float> (value); });
        afterStep (static_cast<const float*> (coefficients));
    }

    if (steps > 0)
    {
        for (int i = 0; i < numEntries; ++i)
            currentPolesZeros[i] = { position[2 * i], position[2 * i + 1] };

        std::copy (coefficients, coefficients + numEntries, currentCoefficients);
        stepCounter += steps;
    }

    return steps;
}
} // namespace PoleZeroGlide
