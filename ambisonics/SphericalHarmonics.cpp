/*
 * Evaluates real spherical harmonics for a direction, together with the factors that scale or
 * weight them by degree. computeSphericalHarmonics multiplies a Legendre term, a normalisation
 * factor and a sine or cosine of the azimuth for each channel above degree 0, and
 * sphericalHarmonicsN3D rescales that result in place. toN3D and orderFromChannelCount both go
 * from channel positions to degrees through acnDegree. The Linkwitz-Riley functions at the end are
 * independent of the harmonics and turn a cut-off into filter coefficients.
 */
#include "ambisonics/SphericalHarmonics.h"

#include <boost/math/special_functions/legendre.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr float pi = 3.1415927f;

float degreesToRadians (float degrees)
{
    return degrees * pi / 180.0f;
}

std::size_t channelCount (int order)
{
    return static_cast<std::size_t> (channelCountFromOrder (order));
}
} // namespace

void computeSphericalHarmonics (float azimuthDeg, float elevationDeg, int order, std::vector<float>& coefficients)
{
    if (order < 0)
    {
        coefficients.clear();
        return;
    }

    const float azimuth = degreesToRadians (azimuthDeg);
    const float elevation = degreesToRadians (elevationDeg);

    coefficients.resize (channelCount (order));
    // Degree 0 is the same in every direction, so it is written directly and the loop starts at 1.
    coefficients[0] = 1.0f;

    for (int l = 1; l <= order; ++l)
    {
        for (int m = -l; m <= l; ++m)
        {
            const int absM = std::abs (m);
            const float angle = static_cast<float> (absM) * azimuth;
            const float trig = m < 0 ? std::sin (angle) : std::cos (angle);
            // Each degree fills from m = -l upwards, so l = 2 writes entries 4 to 8, the sine
            // terms before the cosine terms.
            coefficients[static_cast<std::size_t> (l * l + l + m)] = legendreTerm (l, absM, elevation) * sn3dFactor (l, absM) * trig;
        }
    }
}

float legendreTerm (int l, int m, float elevationRad)
{
    // Elevation is measured from the horizontal plane, so its sine is the cosine of the polar
    // angle that Legendre functions take.
    const float x = std::sin (elevationRad);

    // Boost includes the Condon-Shortley phase (-1)^m; the toolkit's harmonics do not.
    const float p = boost::math::legendre_p (l, m, x);
    return p * std::pow (-1.0f, static_cast<float> (m));
}

float sn3dFactor (int l, int m)
{
    if (m == 0)
        return 1.0f;

    if (m < 0)
        return 0.0f;

    const auto lower = static_cast<double> (factorial (l - m));
    const auto upper = static_cast<double> (factorial (l + m));
    // For l = 2, m = 1 this is sqrt(2 * 1! / 3!), about 0.577.
    return static_cast<float> (std::sqrt (2.0 * lower / upper));
}

int64_t factorial (int n)
{
    // Anything below 2 ends the recursion, so a negative argument cannot recurse without end.
    if (n <= 1)
        return 1;

    return n * factorial (n - 1);
}

void toN3D (float* coefficients, int order)
{
    if (order < 0)
        return;

    const auto count = static_cast<int> (channelCount (order));

    for (int i = 0; i < count; ++i)
        coefficients[i] *= std::sqrt (2.0f * static_cast<float> (acnDegree (i)) + 1.0f);
}

void inPhaseWeights (int order, std::vector<float>& weights)
{
    if (order < 0)
    {
        weights.clear();
        return;
    }

    weights.resize (static_cast<std::size_t> (order + 1));
    weights[0] = 1.0f;

    for (int n = 1; n <= order; ++n)
    {
        // Order 2 gives 12 / 24 = 0.5 for n = 1 and 12 / 120 = 0.1 for n = 2.
        const int64_t numerator = factorial (order) * factorial (order + 1);
        const int64_t denominator = factorial (order + n + 1) * factorial (order - n);
        weights[static_cast<std::size_t> (n)] = static_cast<float> (numerator) / static_cast<float> (denominator);
    }
}

void sphericalHarmonicsN3D (float azimuthDeg, float elevationDeg, int order, std::vector<float>& coefficients)
{
    computeSphericalHarmonics (azimuthDeg, elevationDeg, order, coefficients);
    // After a negative order the vector is empty, and toN3D returns before it touches the pointer.
    toN3D (coefficients.data(), order);
}

int orderFromChannelCount (int channels)
{
    // 16 channels give 3, an incomplete set of 15 gives 2, and zero or fewer give -1.
    return acnDegree (channels) - 1;
}

int acnDegree (int acn)
{
    // Degree l covers positions l*l to l*l + 2l, so 8 gives 2 and 9 gives 3.
    return static_cast<int> (std::floor (std::sqrt (static_cast<double> (std::max (acn, 0)))));
}

void linkwitzRiley2Coefficients (float* highPass, float* lowPass, float* denominator, float cutoffHz, float sampleRate)
{
    // The cut-off must lie between 0 and half the sample rate, where the tangent is positive and
    // finite. At a quarter of the sample rate k is 1 and d is 4, so the low-pass numerator is
    // 0.25, 0.5, 0.25.
    const float k = std::tan (pi * cutoffHz / sampleRate);
    const float kSquared = k * k;
    const float d = kSquared + 2.0f * k + 1.0f;

    highPass[0] = 1.0f / d;
    highPass[1] = -2.0f / d;
    highPass[2] = 1.0f / d;

    lowPass[0] = kSquared / d;
    lowPass[1] = 2.0f * kSquared / d;
    lowPass[2] = kSquared / d;

    denominator[0] = 1.0f;
    denominator[1] = 2.0f * (kSquared - 1.0f) / d;
    denominator[2] = (kSquared - 2.0f * k + 1.0f) / d;
}

LinkwitzRiley2Sections linkwitzRiley2Sections (float cutoffHz, float sampleRate)
{
    float highPass[3], lowPass[3], denominator[3];
    linkwitzRiley2Coefficients (highPass, lowPass, denominator, cutoffHz, sampleRate);

    return { { highPass[0], highPass[1], highPass[2], denominator[0], denominator[1], denominator[2] },
             { lowPass[0], lowPass[1], lowPass[2], denominator[0], denominator[1], denominator[2] } };
}
