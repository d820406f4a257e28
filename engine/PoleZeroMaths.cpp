#include "engine/PoleZeroMaths.h"

namespace
{
using Complex = std::complex<double>;

constexpr int numPoleZeroEntries = 5;

// Roots of z^2 + b z + c, written as 2c / (-b -/+ sqrt(D)) so that a small root does not
// lose its digits to cancellation. A zero denominator only happens when c is zero; that
// root is then -b. With the principal square root, real roots come out smaller first.
void quadraticRoots (Complex b, Complex c, Complex& first, Complex& second) noexcept
{
    const auto discriminant = b * b - 4.0 * c;
    const auto root = std::sqrt (discriminant);

    const auto firstDenominator = -b + root;
    const auto secondDenominator = -b - root;

    first = firstDenominator == 0.0 ? -b : 2.0 * c / firstDenominator;
    second = secondDenominator == 0.0 ? -b : 2.0 * c / secondDenominator;
}
} // namespace

void polesZerosFromCoefficients (const float* coefficients, std::complex<double>* polesZeros) noexcept
{
    const Complex gain (static_cast<double> (coefficients[0]), 0.0);
    const auto q = Complex (static_cast<double> (coefficients[1]), 0.0) / gain;
    const auto s = Complex (static_cast<double> (coefficients[2]), 0.0) / gain;

    polesZeros[0] = gain;
    quadraticRoots (q, s, polesZeros[1], polesZeros[2]);
    quadraticRoots (Complex (static_cast<double> (coefficients[3]), 0.0),
                    Complex (static_cast<double> (coefficients[4]), 0.0),
                    polesZeros[3], polesZeros[4]);
}

juce::Array<std::complex<double>> polesZerosFromCoefficients (juce::Array<float> coefficients)
{
    float firstFive[numPoleZeroEntries] {};

    for (int i = 0; i < numPoleZeroEntries; ++i)
        firstFive[i] = coefficients[i]; // out-of-range entries read as 0

    juce::Array<std::complex<double>> polesZeros;
    polesZeros.resize (coefficients.size());

    while (polesZeros.size() < numPoleZeroEntries)
        polesZeros.add ({});

    polesZerosFromCoefficients (firstFive, polesZeros.getRawDataPointer());
    return polesZeros;
}

juce::Array<float> coefficientsFromPolesZeros (juce::Array<std::complex<double>> polesZeros)
{
    Complex firstFive[numPoleZeroEntries] {};

    for (int i = 0; i < numPoleZeroEntries; ++i)
        firstFive[i] = polesZeros[i]; // out-of-range entries read as 0

    juce::Array<float> coefficients;
    coefficients.resize (numPoleZeroEntries);
    coefficientsFromPolesZeros (firstFive, coefficients.getRawDataPointer());
    return coefficients;
}
