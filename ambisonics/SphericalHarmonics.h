#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Real spherical harmonics in ACN channel order (entry l*l + l + m for degree l, index m),
// SN3D scaled and without the Condon-Shortley phase, plus the in-phase order weights and the
// factorials and normalisation factors behind them. Angles are in degrees at this interface.
// None of these functions hold state; all may be called from any thread. A negative order
// yields no channels.

// Resizes the vector to (order+1)^2 entries and fills it with the SN3D harmonics of the direction.
void computeSphericalHarmonics (float azimuthDeg, float elevationDeg, int order, std::vector<float>& coefficients);

// Associated Legendre function P(l, m, sin(elevation)) without the Condon-Shortley phase, 0 <= m <= l.
float legendreTerm (int l, int m, float elevationRad);

// SN3D factor sqrt((2 - delta(m)) * (l - m)! / (l + m)!) for 0 <= m <= l; 0 for m < 0.
float sn3dFactor (int l, int m);

// n! for n from 0 to 20; 1 for any n below 2.
int64_t factorial (int n);

// Scales the first (order+1)^2 entries in place from SN3D to N3D, i.e. by sqrt(2l + 1).
void toN3D (float* coefficients, int order);

// Resizes the vector to order+1 entries and fills it with the in-phase weight of each degree
// (orders up to 9, the largest whose factorials fit in 64 bits).
void inPhaseWeights (int order, std::vector<float>& weights);

// N3D harmonics of the direction, (order+1)^2 entries.
void sphericalHarmonicsN3D (float azimuthDeg, float elevationDeg, int order, std::vector<float>& coefficients);

// Channels of a full set of the given order, (order+1)^2, for orders from 0 up.
constexpr int channelCountFromOrder (int order) { return (order + 1) * (order + 1); }

// Ambisonic order of a full set of channels: floor(sqrt(channels)) - 1.
int orderFromChannelCount (int channels);

// Degree of an ACN channel position: floor(sqrt(acn)).
int acnDegree (int acn);

// Numerators of a second-order Linkwitz-Riley high-pass and low-pass pair at the cut-off and
// their shared denominator, three coefficients each, the denominator's first being 1.
void linkwitzRiley2Coefficients (float* highPass, float* lowPass, float* denominator, float cutoffHz, float sampleRate);

// The same pair as two six-value sets (b0, b1, b2, a0, a1, a2) with a0 = 1, the form a
// second-order filter's coefficient object is assigned.
struct LinkwitzRiley2Sections
{
    std::array<float, 6> highPass, lowPass;
};

LinkwitzRiley2Sections linkwitzRiley2Sections (float cutoffHz, float sampleRate);
