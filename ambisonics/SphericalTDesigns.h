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

// 12 directions, strength 5.
const arma::Mat<float> tDesign12 = {
    { 163.08f, -26.56f },
    { 91.08f, -26.57f },
    { -89.19f, -90.00f },
    { -124.92f, -26.56f },
    { -160.92f, 26.57f },
    { 127.08f, 26.57f },
    { 55.08f, 26.56f },
    { 19.08f, -26.57f },
    { -52.92f, -26.56f },
    { -88.92f, 26.57f },
    { 114.66f, 90.00f },
    { -16.92f, 26.56f },
};

// 24 directions, strength 7.
const arma::Mat<float> tDesign24 = {
    { -44.78f, 15.47f },
    { -13.04f, -60.02f },
    { -103.03f, -60.02f },
    { 83.22f, -15.47f },
    { -6.78f, -15.46f },
    { 126.33f, -25.00f },
    { 36.33f, -25.00f },
    { 51.49f, 60.03f },
    { -38.53f, 60.03f },
    { -53.67f, -24.99f },
    { 141.48f, 60.02f },
    { 45.22f, 15.46f },
    { -134.78f, 15.47f },
    { -143.67f, -24.99f },
    { 76.97f, -60.03f },
    { -87.89f, 25.00f },
    { -177.89f, 24.99f },
    { 2.11f, 25.00f },
    { 173.22f, -15.47f },
    { 92.11f, 24.99f },
    { 166.98f, -60.03f },
    { 135.22f, 15.46f },
    { -96.78f, -15.46f },
    { -128.54f, 60.03f },
};

} // namespace SphericalTDesigns
