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

// The backward conversion on the ten real numbers of a pole-zero set (real and imaginary part
// of gain, zero 1, zero 2, pole 1, pole 2), part p at parts[p * stride] and coefficient k
// written to coefficients[k * stride], so that a caller can lay several sets side by side.
// It runs once per sample of every glide, so the complex products are written out: the same
// sums and products as the complex type's, without its library call for infinite operands.
inline void coefficientsFromPolesZeroParts (const double* parts, float* coefficients, size_t stride = 1) noexcept
{
    const auto part = [parts, stride] (size_t p) { return parts[p * stride]; };
    const auto gr = part (0), gi = part (1), z1r = part (2), z1i = part (3), z2r = part (4), z2i = part (5);
    const auto p1r = part (6), p1i = part (7), p2r = part (8), p2i = part (9);

    // Re(-gain (zero 1 + zero 2)), Re(gain zero 1 zero 2), -Re(pole 1 + pole 2), Re(pole 1 pole 2)
    const auto sumR = z1r + z2r, sumI = z1i + z2i;
    const auto productR = gr * z1r - gi * z1i, productI = gr * z1i + gi * z1r;

    coefficients[0] = static_cast<float> (gr);
    coefficients[stride] = static_cast<float> ((-gr) * sumR - (-gi) * sumI);
    coefficients[2 * stride] = static_cast<float> (productR * z2r - productI * z2i);
    coefficients[3 * stride] = static_cast<float> (-(p1r + p2r));
    coefficients[4 * stride] = static_cast<float> (p1r * p2r - p1i * p2i);
}

// In-place form: reads exactly five pole-zero entries and writes five coefficients.
inline void coefficientsFromPolesZeros (const std::complex<double>* polesZeros, float* coefficients) noexcept
{
    // std::complex<double> is laid out as its real and imaginary part.
    coefficientsFromPolesZeroParts (reinterpret_cast<const double*> (polesZeros), coefficients);
}
