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

// In-place form: reads exactly five pole-zero entries and writes five coefficients. It runs
// once per sample of every glide, so the complex products are written out: the same sums and
// products as the complex type's, without its library call for infinite operands.
inline void coefficientsFromPolesZeros (const std::complex<double>* polesZeros, float* coefficients) noexcept
{
    const auto gr = polesZeros[0].real(), gi = polesZeros[0].imag();
    const auto z1r = polesZeros[1].real(), z1i = polesZeros[1].imag();
    const auto z2r = polesZeros[2].real(), z2i = polesZeros[2].imag();
    const auto p1r = polesZeros[3].real(), p1i = polesZeros[3].imag();
    const auto p2r = polesZeros[4].real(), p2i = polesZeros[4].imag();

    // Re(-gain (zero 1 + zero 2)), Re(gain zero 1 zero 2), -Re(pole 1 + pole 2), Re(pole 1 pole 2)
    const auto sumR = z1r + z2r, sumI = z1i + z2i;
    const auto productR = gr * z1r - gi * z1i, productI = gr * z1i + gi * z1r;

    coefficients[0] = static_cast<float> (gr);
    coefficients[1] = static_cast<float> ((-gr) * sumR - (-gi) * sumI);
    coefficients[2] = static_cast<float> (productR * z2r - productI * z2i);
    coefficients[3] = static_cast<float> (-(p1r + p2r));
    coefficients[4] = static_cast<float> (p1r * p2r - p1i * p2i);
}
