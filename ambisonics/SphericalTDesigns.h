#pragma once

#include <armadillo>

// Spherical t-designs: sets of directions over which the mean of every real spherical
// harmonic of degree 1 to t vanishes; no part of the plug-in reads them. One row per
// direction: column 0 the azimuth, column 1 the elevation, in degrees, each a multiple of
// 0.01. As given, the means of the N3D harmonics of degree 1 to t stay below 5e-4, while
// some harmonic of degree t + 1 keeps a mean of at least 0.2. The tables after the
// octahedron were computed, and this file written, by tools/tdesign. Being constants at
// namespace scope, the tables are built during static initialisation once for every
// source file that includes this header.
namespace SphericalTDesigns
{
// 6 directions, strength 3: the octahedron.
const arma::Mat<float> tDesign6 = {
    { 0.00f, 0.00f },
    { -180.00f, 0.00f },
    { 90.00f, 0.00f },
    { -90.00f, 0.00f },
    { 0.00f, 90.00f },
    { 0.00f, -90.00f },
};

} // namespace SphericalTDesigns
