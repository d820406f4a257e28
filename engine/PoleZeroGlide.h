#pragma once

#include "engine/PoleZeroMaths.h"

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
} // namespace PoleZeroGlide
