/*
 * Checks real spherical harmonics, their SN3D and N3D scaling, in-phase order weights and
 * second-order Linkwitz-Riley coefficients against closed forms, known values and identities.
 * Channels follow ACN order: degree l and index m stand at l * l + l + m. The functions under test
 * size the vectors they are given, so several tests pass in a vector that is too long or already
 * used. The tests share no state, only the small helpers at the top.
 */
#include "ambisonics/SphericalHarmonics.h"

#include "support/AllocationCounter.h"
#include "support/FilterTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The closed forms below take radians, while the harmonic functions under test take degrees.
double radians (double degrees) { return degrees * pi / 180.0; }

struct Direction
{
    float azimuth;
    float elevation;
};

// A spread of directions over the whole sphere, the same on every run.
std::vector<Direction> spreadOfDirections (int count)
{
    std::mt19937 generator (20261226u);
    std::uniform_real_distribution<float> azimuth (-180.0f, 180.0f);
    std::uniform_real_distribution<float> height (-1.0f, 1.0f);

    // The front, the left and two directions behind, one of them on the 180 degree seam, come
    // first; a count below four still returns all four.
    std::vector<Direction> directions { { 0.0f, 0.0f }, { 90.0f, 0.0f }, { -135.0f, 45.0f }, { 180.0f, -30.0f } };

    // Equal bands of height on a sphere have equal area, so a uniform height turned into an angle
    // by asin spreads evenly; a uniform elevation would crowd the poles. A height of 0.5 becomes
    // 30 degrees.
    while (static_cast<int> (directions.size()) < count)
        directions.push_back ({ azimuth (generator), static_cast<float> (std::asin (height (generator)) * 180.0 / pi) });

    return directions;
}
} // namespace

TEST (SphericalHarmonics, DegreesUpToTwoMatchTheirClosedFormsInEveryDirection)
{
    using Form = std::function<double (double, double)>;
    const double r3 = std::sqrt (3.0);
    // In ACN order, so a form's place is its channel number; p is the azimuth and t the elevation.
    // At p = 45 and t = 0 degrees, channel 4 is sqrt(3) / 2 * sin(90 degrees) = 0.866.
    const std::vector<Form> forms {
        [] (double, double) { return 1.0; },
        [] (double p, double t) { return std::sin (p) * std::cos (t); },
        [] (double, double t) { return std::sin (t); },
        [] (double p, double t) { return std::cos (p) * std::cos (t); },
        [r3] (double p, double t) { return r3 / 2 * std::sin (2 * p) * std::cos (t) * std::cos (t); },
        [r3] (double p, double t) { return r3 * std::sin (p) * std::sin (t) * std::cos (t); },
        [] (double, double t) { return (3 * std::sin (t) * std::sin (t) - 1) / 2; },
        [r3] (double p, double t) { return r3 * std::cos (p) * std::sin (t) * std::cos (t); },
        [r3] (double p, double t) { return r3 / 2 * std::cos (2 * p) * std::cos (t) * std::cos (t); },
    };

    std::vector<float> coefficients;

    for (const auto& d : spreadOfDirections (200))
    {
        computeSphericalHarmonics (d.azimuth, d.elevation, 2, coefficients);
        // Stops the test here on a wrong size, before the loop below reads past the end.
        ASSERT_EQ (coefficients.size(), 9u);

        for (std::size_t acn = 0; acn < forms.size(); ++acn)
            EXPECT_NEAR (coefficients[acn], forms[acn](radians (d.azimuth), radians (d.elevation)), 2e-6)
                << "ACN " << acn << " at " << d.azimuth << ", " << d.elevation;
    }
}

TEST (SphericalHarmonics, FrontDirectionAtOrderThreeHasTheKnownSn3dAndN3dValues)
{
    struct Case
    {
        int acn;
        double sn3d;
        double n3d;
    };
    // At azimuth 0 the sine terms (m < 0) vanish, and at elevation 0 so do the terms with l - m
    // odd, which leaves these six of sixteen. N3D is SN3D times sqrt(2l + 1): channel 13 has l =
    // 3, so -0.612372 * 2.645751 = -1.620185.
    const std::vector<Case> nonZero {
        { 0, 1.0, 1.0 },
        { 3, 1.0, std::sqrt (3.0) },
        { 6, -0.5, -std::sqrt (5.0) / 2 },
        { 8, std::sqrt (3.0) / 2, std::sqrt (15.0) / 2 },
        { 13, -std::sqrt (3.0 / 8.0), -1.620185 },
        { 15, std::sqrt (5.0 / 8.0), 2.091650 },
    };

    std::vector<float> sn3d;
    computeSphericalHarmonics (0.0f, 0.0f, 3, sn3d);
    ASSERT_EQ (sn3d.size(), 16u);

    // toN3D scales in place, so it works on a copy and the SN3D values stay for the comparison
    // below.
    std::vector<float> n3d = sn3d;
    toN3D (n3d.data(), 3);

    std::vector<double> expectedSn3d (16, 0.0), expectedN3d (16, 0.0);
    for (const auto& c : nonZero)
    {
        expectedSn3d[static_cast<std::size_t> (c.acn)] = c.sn3d;
        expectedN3d[static_cast<std::size_t> (c.acn)] = c.n3d;
    }

    for (std::size_t acn = 0; acn < 16; ++acn)
    {
        EXPECT_NEAR (sn3d[acn], expectedSn3d[acn], 1e-6) << "ACN " << acn;
        EXPECT_NEAR (n3d[acn], expectedN3d[acn], 2e-6) << "ACN " << acn;
    }

    std::vector<float> direct;
    sphericalHarmonicsN3D (0.0f, 0.0f, 3, direct);
    // Compared for equality, not nearness: the direct call must give the very values of the two
    // separate steps.
    EXPECT_EQ (direct, n3d);
}

// At a pole the cosine of the elevation is 0 and with it every term with m other than 0, whatever
// the azimuth. What remains is the Legendre polynomial at 1 or -1, which is 1 or (-1)^l.
TEST (SphericalHarmonics, AtThePolesOnlyTheZonalChannelsAreNonZero)
{
    std::vector<float> coefficients;

    for (const float elevation : { 90.0f, -90.0f })
    {
        for (const float azimuth : { 0.0f, 37.0f, 90.0f, -150.0f, 180.0f })
        {
            computeSphericalHarmonics (azimuth, elevation, 3, coefficients);

            for (int acn = 0; acn < 16; ++acn)
            {
                const int l = acnDegree (acn);
                // Inverts the ACN formula: channel 7 has l = 2, so m = 7 - 4 - 2 = 1.
                const int m = acn - l * l - l;
                const double expected = m != 0 ? 0.0 : std::pow (elevation > 0 ? 1.0 : -1.0, l);
                EXPECT_NEAR (coefficients[static_cast<std::size_t> (acn)], expected, 1e-6)
                    << "ACN " << acn << " at " << azimuth << ", " << elevation;
            }
        }
    }
}

TEST (SphericalHarmonics, SignsFollowTheConventionWithoutCondonShortleyPhase)
{
    struct Case
    {
        float azimuth, elevation;
        int acn;
        float expected;
    };
    // The phase would flip the sign of every odd m, so the rows for channels 1, 3, 7 and 15 would
    // fail with it; channels 2 and 4 have an even m and fix the remaining signs.
    const Case cases[] {
        { 90.0f, 0.0f, 1, 1.0f }, // left is positive Y
        { -90.0f, 0.0f, 1, -1.0f },
        { 0.0f, 90.0f, 2, 1.0f }, // up is positive Z
        { 0.0f, -90.0f, 2, -1.0f },
        { 0.0f, 0.0f, 3, 1.0f }, // front is positive X
        { 180.0f, 0.0f, 3, -1.0f },
        { 45.0f, 0.0f, 4, std::sqrt (3.0f) / 2 },
        { 0.0f, 45.0f, 7, std::sqrt (3.0f) / 2 },
        { 0.0f, 0.0f, 15, std::sqrt (5.0f / 8.0f) },
    };

    std::vector<float> coefficients;
    for (const auto& c : cases)
    {
        computeSphericalHarmonics (c.azimuth, c.elevation, 3, coefficients);
        EXPECT_NEAR (coefficients[static_cast<std::size_t> (c.acn)], c.expected, 1e-6)
            << "ACN " << c.acn << " at " << c.azimuth << ", " << c.elevation;
    }
}

// By the addition theorem this sum does not depend on the direction, so a wrong factor on a single
// channel shows up wherever that channel is not small.
TEST (SphericalHarmonics, SquaresOfOneDegreeSumToOneInSn3dAndToTwoLPlusOneInN3d)
{
    std::vector<float> sn3d, n3d;

    for (const auto& d : spreadOfDirections (500))
    {
        computeSphericalHarmonics (d.azimuth, d.elevation, 3, sn3d);
        sphericalHarmonicsN3D (d.azimuth, d.elevation, 3, n3d);

        for (int l = 0; l <= 3; ++l)
        {
            double sumSn3d = 0.0, sumN3d = 0.0;
            // The channels of one degree lie together: degree 2 takes 4 to 8.
            for (int acn = l * l; acn < (l + 1) * (l + 1); ++acn)
            {
                sumSn3d += sn3d[static_cast<std::size_t> (acn)] * sn3d[static_cast<std::size_t> (acn)];
                sumN3d += n3d[static_cast<std::size_t> (acn)] * n3d[static_cast<std::size_t> (acn)];
            }

            EXPECT_NEAR (sumSn3d, 1.0, 1e-5) << "degree " << l << " at " << d.azimuth << ", " << d.elevation;
            // The tolerance grows with the sum, so degree 3 may miss 7 by 7e-5.
            EXPECT_NEAR (sumN3d, 2 * l + 1, 1e-5 * (2 * l + 1)) << "degree " << l;
        }
    }
}

TEST (SphericalHarmonics, VectorEndsWithExactlyTheChannelsOfTheOrder)
{
    // Longer than any result and filled with a value no harmonic here takes, so leftover entries
    // would be noticed.
    std::vector<float> coefficients (40, 7.0f);

    for (const auto& d : spreadOfDirections (20))
    {
        computeSphericalHarmonics (d.azimuth, d.elevation, 0, coefficients);
        EXPECT_EQ (coefficients, std::vector<float> { 1.0f });
    }

    // Falling orders make the vector shrink at each step: 16, 9, 4, then 1 channel.
    for (int order = 3; order >= 0; --order)
    {
        computeSphericalHarmonics (10.0f, 20.0f, order, coefficients);
        EXPECT_EQ (coefficients.size(), static_cast<std::size_t> ((order + 1) * (order + 1)));
    }

    // A negative order has no channels; nothing is written past the end.
    computeSphericalHarmonics (10.0f, 20.0f, -1, coefficients);
    EXPECT_TRUE (coefficients.empty());
    inPhaseWeights (-1, coefficients);
    EXPECT_TRUE (coefficients.empty());
}

TEST (SphericalHarmonics, LegendreTermsCarryNoCondonShortleyPhase)
{
    using Form = std::function<double (double)>; // of cos(elevation)
    struct Case
    {
        int l, m;
        Form form;
    };
    // The forms rebuild the sine of the elevation as sqrt(1 - c * c), which is never negative, so
    // they hold only for elevations from 0 upwards, as used below. At elevation 0 the (3, 1) form
    // gives 1.5 * (0 - 1) * 1 = -1.5: a minus sign from the polynomial, not from a phase.
    const Case cases[] {
        { 1, 1, [] (double c) { return c; } },
        { 2, 1, [] (double c) { return 3 * std::sqrt (1 - c * c) * c; } },
        { 2, 2, [] (double c) { return 3 * c * c; } },
        { 3, 1, [] (double c) { const double s = std::sqrt (1 - c * c); return 1.5 * (5 * s * s - 1) * c; } },
        { 3, 3, [] (double c) { return 15 * c * c * c; } },
    };

    for (const auto& c : cases)
        for (const float elevation : { 0.0f, 0.4f, 1.1f })
            EXPECT_NEAR (legendreTerm (c.l, c.m, elevation), c.form (std::cos (elevation)), 1e-5)
                << "P(" << c.l << ", " << c.m << ") at " << elevation;
}

TEST (SphericalHarmonics, Sn3dFactorsMatchTheirDefinition)
{
    struct Case
    {
        int l, m;
        double expected;
    };
    // The factor is sqrt(k * (l - m)! / (l + m)!) with k = 1 for m = 0 and 2 above it: (3, 2)
    // gives sqrt(2 * 1 / 120) = 1 / sqrt(60). A negative m has no factor of its own and gives 0.
    const Case cases[] {
        { 0, 0, 1.0 },
        { 1, 0, 1.0 },
        { 3, 0, 1.0 },
        { 1, 1, 1.0 },
        { 2, 1, 1.0 / std::sqrt (3.0) },
        { 2, 2, 1.0 / std::sqrt (12.0) },
        { 3, 2, 1.0 / std::sqrt (60.0) },
        { 3, 3, 1.0 / std::sqrt (360.0) },
        { 2, -1, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (sn3dFactor (c.l, c.m), c.expected, 1e-7) << "S(" << c.l << ", " << c.m << ")";
}

// 20! is the last factorial an int64_t can hold: 21! is about 5.1e19 and the limit about 9.2e18.
TEST (SphericalHarmonics, FactorialsAreExactUpToTwenty)
{
    struct Case
    {
        int n;
        int64_t expected;
    };
    const Case cases[] {
        { 0, 1 }, { 1, 1 }, { 2, 2 }, { 5, 120 }, { 10, 3628800 }, { 19, 121645100408832000 }, { 20, 2432902008176640000 }, { -3, 1 }, // outside the range: ends at once instead of recursing without end
    };

    for (const auto& c : cases)
        EXPECT_EQ (factorial (c.n), c.expected) << c.n << "!";
}

TEST (SphericalHarmonics, InPhaseWeightsOfOrdersZeroToThree)
{
    // Weight n of order N is N! (N + 1)! / ((N + n + 1)! (N - n)!): for N = 3 and n = 1 that is 6
    // * 24 / (120 * 2) = 0.6.
    const std::vector<std::vector<float>> expected {
        { 1.0f },
        { 1.0f, 1.0f / 3 },
        { 1.0f, 0.5f, 0.1f },
        { 1.0f, 0.6f, 0.2f, 1.0f / 35 },
    };

    // More entries than any order here needs, so each call must cut the vector as well as fill it.
    std::vector<float> weights (10, 5.0f);
    for (std::size_t order = 0; order < expected.size(); ++order)
    {
        inPhaseWeights (static_cast<int> (order), weights);
        ASSERT_EQ (weights.size(), order + 1);

        for (std::size_t n = 0; n <= order; ++n)
            EXPECT_NEAR (weights[n], expected[order][n], 1e-7) << "order " << order << ", degree " << n;
    }
}

// Degree n has 2n + 1 channels, so this sum is the beam's gain on its axis before scaling. For
// order 2 it is 1 + 3 * 0.5 + 5 * 0.1 = 3.
TEST (SphericalHarmonics, InPhaseWeightsSumToOnePlusOrderUpToOrderNine)
{
    std::vector<float> weights;

    for (int order = 0; order <= 9; ++order)
    {
        inPhaseWeights (order, weights);

        double sum = 0.0;
        for (std::size_t n = 0; n < weights.size(); ++n)
        {
            EXPECT_GT (weights[n], 0.0f) << "order " << order << ", degree " << n;
            sum += (2.0 * static_cast<double> (n) + 1.0) * weights[n];
        }

        EXPECT_NEAR (sum, order + 1, 1e-5 * (order + 1)) << "order " << order;
    }
}

TEST (SphericalHarmonics, ToN3DScalesEachDegreeAndOnlyTheOrdersChannels)
{
    // With ones as input the output is the scale itself; the seventeenth entry lies just past
    // order 3 and must stay as it is.
    std::vector<float> coefficients (17, 1.0f);
    toN3D (coefficients.data(), 3);

    const float scale[] { 1.0f, std::sqrt (3.0f), std::sqrt (5.0f), std::sqrt (7.0f) };
    for (int acn = 0; acn < 16; ++acn)
        EXPECT_FLOAT_EQ (coefficients[static_cast<std::size_t> (acn)], scale[acnDegree (acn)]) << "ACN " << acn;

    EXPECT_EQ (coefficients[16], 1.0f);
}

TEST (SphericalHarmonics, DegreeAndOrderFollowFromChannelCounts)
{
    struct Case
    {
        int value, degree, order;
    };
    // Each value is read both as a channel index and as a number of channels. Index 15 has degree
    // 3, but 15 channels fall one short of order 3 and count as order 2; no channels give order
    // -1.
    const Case cases[] {
        { 0, 0, -1 },
        { 1, 1, 0 },
        { 3, 1, 0 },
        { 4, 2, 1 },
        { 8, 2, 1 },
        { 9, 3, 2 },
        { 15, 3, 2 },
        { 16, 4, 3 },
        { 24, 4, 3 },
        { 25, 5, 4 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (acnDegree (c.value), c.degree) << "ACN " << c.value;
        EXPECT_EQ (orderFromChannelCount (c.value), c.order) << c.value << " channels";
    }
}

TEST (SphericalHarmonics, LinkwitzRileyPairIsHalfGainAtCutoffAndItsDifferenceIsAllPass)
{
    constexpr float sampleRate = 48000.0f;
    constexpr float cutoff = 3000.0f;

    float highPass[3], lowPass[3], denominator[3];
    linkwitzRiley2Coefficients (highPass, lowPass, denominator, cutoff, sampleRate);
    EXPECT_EQ (denominator[0], 1.0f);

    const auto response = [&] (const float* numerator, double frequency) {
        // This is the delay of one sample, z^-1, on the unit circle, so the coefficients run from
        // no delay to two samples. At 0 Hz it is 1 and the polynomial is the plain sum; at half
        // the sample rate it is -1 and the middle coefficient changes sign.
        const auto z = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
        const auto polynomial = [z] (const float* c) { return static_cast<double> (c[0]) + static_cast<double> (c[1]) * z + static_cast<double> (c[2]) * z * z; };
        return polynomial (numerator) / polynomial (denominator);
    };

    EXPECT_NEAR (std::abs (response (lowPass, 0.0)), 1.0, 1e-5);
    EXPECT_NEAR (std::abs (response (highPass, 0.0)), 0.0, 1e-6);
    EXPECT_NEAR (std::abs (response (lowPass, sampleRate / 2)), 0.0, 1e-6);
    EXPECT_NEAR (std::abs (response (highPass, sampleRate / 2)), 1.0, 1e-5);
    // Two cascaded first-order Butterworth stages make each side, and each stage gives 1 / sqrt(2)
    // at the cutoff, hence 0.5.
    EXPECT_NEAR (std::abs (response (lowPass, cutoff)), 0.5, 1e-5);
    EXPECT_NEAR (std::abs (response (highPass, cutoff)), 0.5, 1e-5);

    // With s the frequency over the cutoff, the sides are 1 / (1 + s)^2 and s^2 / (1 + s)^2, and
    // their difference is (1 - s) / (1 + s), of magnitude 1 everywhere. At the cutoff the sides
    // are opposite in phase, so their sum would cancel there.
    for (const double frequency : { 20.0, 500.0, 3000.0, 9000.0, 20000.0 })
        EXPECT_NEAR (std::abs (response (lowPass, frequency) - response (highPass, frequency)), 1.0, 1e-5)
            << frequency << " Hz";
}

TEST (SphericalHarmonics, LinkwitzRileyPairMatchesTheBilinearTransformOfItsAnaloguePrototype)
{
    struct Case
    {
        float cutoff, sampleRate;
    };
    // The cutoffs run from far below the sample rate to 20000 Hz at 44100 Hz, close to the limit
    // of 22050 Hz, where the bilinear transform warps most.
    const Case cases[] { { 20.0f, 96000.0f }, { 1000.0f, 48000.0f }, { 3535.5f, 44100.0f }, { 7071.1f, 48000.0f }, { 13523.0f, 44100.0f }, { 20000.0f, 44100.0f }, { 20000.0f, 96000.0f } };

    for (const auto& c : cases)
    {
        const auto sections = linkwitzRiley2Sections (c.cutoff, c.sampleRate);
        float highPass[3], lowPass[3], denominator[3];
        linkwitzRiley2Coefficients (highPass, lowPass, denominator, c.cutoff, c.sampleRate);

        for (const bool isLowPass : { false, true })
        {
            const auto expected = FilterTestSignals::bilinearLinkwitzRiley (isLowPass, c.cutoff, c.sampleRate);
            const auto& six = isLowPass ? sections.lowPass : sections.highPass;
            const auto* numerator = isLowPass ? lowPass : highPass;

            for (int i = 0; i < 6; ++i)
            {
                // Each section holds three numerator coefficients and then three denominator ones,
                // so index 4 is denominator[1].
                const auto triple = i < 3 ? numerator[i] : denominator[i - 3];
                EXPECT_NEAR (six[(size_t) i], expected[(size_t) i], 2e-6) << c.cutoff << " Hz at " << c.sampleRate << ", " << (isLowPass ? "low" : "high") << "-pass " << i;
                // The sections and the separate arrays must agree exactly; only the reference gets
                // a tolerance.
                EXPECT_EQ (triple, six[(size_t) i]) << c.cutoff << " Hz at " << c.sampleRate << ", coefficient " << i;
            }
        }
    }
}

TEST (SphericalHarmonics, FillingVectorsWithEnoughCapacityDoesNotAllocate)
{
    // Sized for order 3 before the counter starts, so these allocations are not counted.
    std::vector<float> coefficients (16), weights (4);

    AllocationCounter counter;
    for (int order = 3; order >= 0; --order)
    {
        computeSphericalHarmonics (30.0f, -20.0f, order, coefficients);
        sphericalHarmonicsN3D (30.0f, -20.0f, order, coefficients);
        inPhaseWeights (order, weights);
    }
    // A vector keeps its capacity when it shrinks, so going back from order 0 to order 3 must not
    // allocate either.
    computeSphericalHarmonics (30.0f, -20.0f, 3, coefficients);
    inPhaseWeights (3, weights);
    EXPECT_EQ (counter.count(), 0u);
}
