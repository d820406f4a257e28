/*
 * Checks the conversion between five biquad coefficients and a gain with two zeros and two poles,
 * in both directions. One table fixes the roots and their order for hand-picked polynomials,
 * Linkwitz-Riley sets then make the round trip, and a last test gives the array forms too few or
 * too many entries.
 */
#include "engine/PoleZeroMaths.h"

#include "support/FilterTestSignals.h"

#include <gtest/gtest.h>

namespace
{
using Complex = std::complex<double>;

struct RootCase
{
    const char* name;
    // The numerator's three coefficients, then the denominator's last two; its leading 1 is
    // implied.
    std::array<float, 5> coefficients;
    // The gain first, then the two zeros, then the two poles.
    std::array<Complex, 5> polesZeros;
};

// { 2, -6, 4 } is divided by its gain of 2 to z^2 - 3z + 2, whose roots are 1 and 2. Real roots
// are listed smaller first. In a complex pair a positive linear term puts the negative imaginary
// part first, and a negative term the positive one.
const RootCase rootCases[] = {
    { "identity set", { 1, 0, 0, 0, 0 }, { { 1.0, 0.0, 0.0, 0.0, 0.0 } } },
    { "real distinct roots", { 1, -3, 2, -3, 2 }, { { 1.0, 1.0, 2.0, 1.0, 2.0 } } },
    { "zeros scaled by the gain", { 2, -6, 4, 0, 0 }, { { 2.0, 1.0, 2.0, 0.0, 0.0 } } },
    { "complex pair from a positive linear term", { 1, 2, 5, 2, 5 }, { { 1.0, { -1.0, -2.0 }, { -1.0, 2.0 }, { -1.0, -2.0 }, { -1.0, 2.0 } } } },
    { "complex pair from a negative linear term", { 1, -2, 5, -2, 5 }, { { 1.0, { 1.0, 2.0 }, { 1.0, -2.0 }, { 1.0, 2.0 }, { 1.0, -2.0 } } } },
    { "no constant term with a positive linear term", { 1, 4, 0, 4, 0 }, { { 1.0, -4.0, 0.0, -4.0, 0.0 } } },
    { "no constant term with a negative linear term", { 1, -4, 0, -4, 0 }, { { 1.0, 0.0, 4.0, 0.0, 4.0 } } },
    { "edge at a quarter of the sample rate", { 0.25f, 0.5f, 0.25f, 0, 0 }, { { 0.25, -1.0, -1.0, 0.0, 0.0 } } },
};

void expectSame (Complex actual, Complex expected, const std::string& what)
{
    EXPECT_NEAR (actual.real(), expected.real(), 1e-12) << what;
    EXPECT_NEAR (actual.imag(), expected.imag(), 1e-12) << what;
    // The order of a conjugate pair is part of the result: the glide pairs roots by index.
    if (expected.imag() != 0.0)
    {
        // Real roots skip this check, as a zero imaginary part may carry either sign.
        EXPECT_EQ (std::signbit (actual.imag()), std::signbit (expected.imag())) << what;
    }
}
} // namespace

TEST (PoleZeroMaths, RootsComeOutInTheirDocumentedOrderAndConvertBack)
{
    for (const auto& c : rootCases)
    {
        Complex polesZeros[5];
        polesZerosFromCoefficients (c.coefficients.data(), polesZeros);

        for (size_t i = 0; i < 5; ++i)
            expectSame (polesZeros[i], c.polesZeros[i], std::string (c.name) + ", entry " + std::to_string (i));

        float rebuilt[5];
        coefficientsFromPolesZeros (polesZeros, rebuilt);

        for (size_t i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ (rebuilt[i], c.coefficients[i]) << c.name << ", coefficient " << i;
    }
}

TEST (PoleZeroMaths, LinkwitzRileyZerosSitExactlyOnTheUnitCircleAndTheSetSurvivesTheRoundTrip)
{
    for (const auto edge : { 3535.5f, 7071.1f, 20.0f, 19000.0f })
    {
        for (const auto lowPass : { true, false })
        {
            const auto six = FilterTestSignals::linkwitzRiley (lowPass, edge, 44100.0f);
            // Index 3, the leading denominator coefficient, has no place in the five-entry form.
            const float five[] = { six[0], six[1], six[2], six[4], six[5] };

            Complex polesZeros[5];
            polesZerosFromCoefficients (five, polesZeros);

            // A low-pass has both zeros at -1, which is half the sample rate, and a high-pass has
            // them at 1, which is 0 Hz.
            const Complex zero (lowPass ? -1.0 : 1.0, 0.0);
            EXPECT_EQ (polesZeros[1], zero) << edge;
            EXPECT_EQ (polesZeros[2], zero) << edge;
            // The two poles ideally coincide, and a double root moves with the square root of a
            // coefficient error: an error of about 1e-7 can part them by about 3e-4.
            EXPECT_NEAR (std::abs (polesZeros[3] - polesZeros[4]), 0.0, 1e-3) << "a close pair at " << edge;

            float rebuilt[5];
            coefficientsFromPolesZeros (polesZeros, rebuilt);

            for (size_t i = 0; i < 5; ++i)
                EXPECT_FLOAT_EQ (rebuilt[i], five[i]) << edge << (lowPass ? " low" : " high") << ", coefficient " << i;
        }
    }
}

TEST (PoleZeroMaths, ArrayFormsReadMissingEntriesAsZeroAndKeepTheInputLength)
{
    // The two missing denominator entries count as 0, which puts both poles at 0.
    const auto fromThree = polesZerosFromCoefficients (juce::Array<float> { 1.0f, -3.0f, 2.0f });
    ASSERT_EQ (fromThree.size(), 5);
    EXPECT_EQ (fromThree[1], Complex (1.0));
    EXPECT_EQ (fromThree[2], Complex (2.0));
    EXPECT_EQ (fromThree[3], Complex (0.0));
    EXPECT_EQ (fromThree[4], Complex (0.0));

    const auto fromSeven = polesZerosFromCoefficients (juce::Array<float> { 1.0f, 2.0f, 5.0f, -3.0f, 2.0f, 7.0f, 9.0f });
    ASSERT_EQ (fromSeven.size(), 7);
    EXPECT_EQ (fromSeven[3], Complex (1.0));
    EXPECT_EQ (fromSeven[5], Complex (0.0)) << "entries past the pole-zero set are zeros, not copies";
    EXPECT_EQ (fromSeven[6], Complex (0.0));

    const auto fromGainAlone = coefficientsFromPolesZeros (juce::Array<Complex> { Complex (0.5) });
    EXPECT_EQ (fromGainAlone, (juce::Array<float> { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f }));

    // 2 (z - 1)(z - 2) gives 2, -6, 4 and the poles give -3, 2; the sixth entry has no effect and
    // the result has five entries.
    const auto fromSix = coefficientsFromPolesZeros (juce::Array<Complex> { 2.0, 1.0, 2.0, 1.0, 2.0, 99.0 });
    EXPECT_EQ (fromSix, (juce::Array<float> { 2.0f, -6.0f, 4.0f, -3.0f, 2.0f }));
}
