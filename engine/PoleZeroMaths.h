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
// of gain, zero 1, zero 2, pole 1, pole 2), for a double or for a vector of doubles holding
// several sets side by side; store (k, value) receives coefficient k. It runs once per sample
// of every glide, so the complex products are written out: the same sums and products as the
// complex type's, without its library call for infinite operands.
template <typename Real, typename Store>
inline void coefficientsFromPolesZeroParts (const Real (&part)[10], Store&& store) noexcept
{
    const auto &gr = part[0], &gi = part[1], &z1r = part[2], &z1i = part[3], &z2r = part[4], &z2i = part[5];
    const auto &p1r = part[6], &p1i = part[7], &p2r = part[8], &p2i = part[9];

    // Re(-gain (zero 1 + zero 2)), Re(gain zero 1 zero 2), -Re(pole 1 + pole 2), Re(pole 1 pole 2)
    const Real sumR = z1r + z2r, sumI = z1i + z2i;
    const Real productR = gr * z1r - gi * z1i, productI = gr * z1i + gi * z1r;

    store (0, gr);
    store (1, Real ((-gr) * sumR - (-gi) * sumI));
    store (2, Real (productR * z2r - productI * z2i));
    store (3, Real (-(p1r + p2r)));
    store (4, Real (p1r * p2r - p1i * p2i));
}

// In-place form: reads exactly five pole-zero entries and writes five coefficients.
inline void coefficientsFromPolesZeros (const std::complex<double>* polesZeros, float* coefficients) noexcept
{
    // std::complex<double> is laid out as its real and imaginary part.
    const auto& parts = *reinterpret_cast<const double (*)[10]> (polesZeros);
    coefficientsFromPolesZeroParts (parts, [coefficients] (int k, double value) { coefficients[k] = static_cast<float> (value); });
}
