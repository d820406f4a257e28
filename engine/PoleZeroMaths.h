#pragma once

#include <juce_core/juce_core.h>

#include <complex>

// Conversions between a second-order coefficient set (b0, b1, b2, a1, a2, already divided by
// a0) and its pole-zero set (gain, zero 1, zero 2, pole 1, pole 2) in complex double, so
// that the gliding filters can move gain, zeros and poles in straight lines.

// Array form: entries missing from the input read as 0; the result has max(5, input length)
// entries, of which 0 to 4 hold the pole-zero set.
juce::Array<std::complex<double>> polesZerosFromCoefficients (juce::Array<float> coefficients);

// In-place form: reads exactly five coefficients and writes entries 0 to 4 of polesZeros.
void polesZerosFromCoefficients (const float* coefficients, std::complex<double>* polesZeros) noexcept;

// Array form: entries missing from the input read as 0; always returns five coefficients.
juce::Array<float> coefficientsFromPolesZeros (juce::Array<std::complex<double>> polesZeros);

// In-place form: reads exactly five pole-zero entries and writes five coefficients.
void coefficientsFromPolesZeros (const std::complex<double>* polesZeros, float* coefficients) noexcept;
