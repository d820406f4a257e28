// Finds the spherical t-designs of ambisonics/SphericalTDesigns.h and writes that header.
// How to build and run it: see CMakeLists.txt next to this file.
//
// For every table the points are the images of a few free generator points under a rotation
// group (or under the point reflection x -> -x). The search minimises the sum of the squared
// means of all N3D real harmonics of degree 1 to t over the points, written through the
// addition theorem as a double sum over point pairs of sum_l (2l + 1) P_l(cos angle), with its
// analytic gradient, by limited-memory BFGS from many random starts on all cores. Among the
// starts that reach zero, the one whose degree t + 1 content is largest is kept and turned so
// that its degree t + 1 zonal harmonic has the largest mean. The angles are then rounded to
// 0.01 degree and polished by moves on that grid (antipodal pairs move together, so the odd
// degrees stay exactly zero).

#include <boost/math/special_functions/spherical_harmonic.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<double, 9>;
using Angles = std::vector<std::array<int, 2>>; // azimuth, elevation in hundredths of a degree

constexpr double pi = 3.14159265358979323846;

struct TableRecipe
{
    int rows;
    int strength;
    std::string symmetry;
};

const std::vector<TableRecipe> allRecipes {
    { 12, 5, "icosahedron" }, { 24, 7, "octahedral" }, { 48, 9, "octahedral" }, { 70, 11, "antipodal" }, { 94, 13, "antipodal" }, { 120, 15, "icosahedral" }, { 156, 17, "antipodal" }, { 204, 19, "antipodal" }, { 240, 21, "antipodal" }
};

int strengthOf (int rows)
{
    for (const auto& recipe : allRecipes)
        if (recipe.rows == rows)
            return recipe.strength;
    return 3; // the octahedron
}

Vec3 rotate (const Mat3& r, const Vec3& v)
{
    return { r[0] * v[0] + r[1] * v[1] + r[2] * v[2],
             r[3] * v[0] + r[4] * v[1] + r[5] * v[2],
             r[6] * v[0] + r[7] * v[1] + r[8] * v[2] };
}

Mat3 multiply (const Mat3& a, const Mat3& b)
{
    Mat3 c {};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            for (size_t k = 0; k < 3; ++k)
                c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return c;
}

double dot (const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 normalised (const Vec3& v)
{
    const double n = std::sqrt (dot (v, v));
    return { v[0] / n, v[1] / n, v[2] / n };
}

Mat3 rotationAbout (Vec3 axis, double angle)
{
    axis = normalised (axis);
    const double c = std::cos (angle), s = std::sin (angle), k = 1.0 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    return { c + x * x * k, x * y * k - z * s, x * z * k + y * s,
             y * x * k + z * s, c + y * y * k, y * z * k - x * s,
             z * x * k - y * s, z * y * k + x * s, c + z * z * k };
}

// Every product of the generators, the identity included.
std::vector<Mat3> closeGroup (const std::vector<Mat3>& generators)
{
    std::vector<Mat3> group { { 1, 0, 0, 0, 1, 0, 0, 0, 1 } };
    for (size_t i = 0; i < group.size(); ++i)
        for (const auto& g : generators)
        {
            const Mat3 candidate = multiply (g, group[i]);
            const bool known = std::any_of (group.begin(), group.end(), [&] (const Mat3& h) {
                double d = 0;
                for (size_t k = 0; k < 9; ++k)
                    d += std::abs (h[k] - candidate[k]);
                return d < 1e-9;
            });
            if (! known)
                group.push_back (candidate);
        }
    return group;
}

const double goldenRatio = (1.0 + std::sqrt (5.0)) / 2.0;

std::vector<Mat3> symmetryGroup (const std::string& symmetry)
{
    const Mat3 cyclic { 0, 0, 1, 1, 0, 0, 0, 1, 0 };
    if (symmetry == "antipodal")
        return { { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, { -1, 0, 0, 0, -1, 0, 0, 0, -1 } };
    if (symmetry == "octahedral")
        return closeGroup ({ rotationAbout ({ 0, 0, 1 }, pi / 2), cyclic });
    if (symmetry == "icosahedral" || symmetry == "icosahedron")
        return closeGroup ({ rotationAbout ({ 0, 1, goldenRatio }, 2 * pi / 5), cyclic });
    return { { 1, 0, 0, 0, 1, 0, 0, 0, 1 } };
}

// K(z) = sum_{l=1..t} (2l + 1) P_l(z) and its derivative, by the Legendre recurrences.
void kernel (int t, double z, double& value, double& slope)
{
    z = std::clamp (z, -1.0, 1.0);
    double p0 = 1, p1 = z, d0 = 0, d1 = 1;
    value = 3 * p1;
    slope = 3 * d1;
    for (int l = 1; l < t; ++l)
    {
        const double p2 = ((2 * l + 1) * z * p1 - l * p0) / (l + 1);
        const double d2 = d0 + (2 * l + 1) * p1;
        p0 = p1;
        p1 = p2;
        d0 = d1;
        d1 = d2;
        value += (2 * l + 3) * p1;
        slope += (2 * l + 3) * d1;
    }
}

double legendre (int l, double z)
{
    z = std::clamp (z, -1.0, 1.0);
    double p0 = 1, p1 = z;
    if (l == 0)
        return 1;
    for (int k = 1; k < l; ++k)
    {
        const double p2 = ((2 * k + 1) * z * p1 - k * p0) / (k + 1);
        p0 = p1;
        p1 = p2;
    }
    return p1;
}

// The points of a table: the images of the normalised generators (free 3-vectors) under the group.
std::vector<Vec3> imagesOf (const std::vector<Mat3>& group, const std::vector<double>& p)
{
    std::vector<Vec3> x;
    for (size_t k = 0; k < p.size() / 3; ++k)
    {
        const Vec3 v = normalised ({ p[3 * k], p[3 * k + 1], p[3 * k + 2] });
        for (const auto& g : group)
            x.push_back (rotate (g, v));
    }
    return x;
}

// Sum of the squared means of every N3D harmonic of degree 1..t over the images of the
// generators, and its gradient with respect to the generators. As the set is invariant under
// the group, each generator's share is the group size times its sum over all points.
double energy (int t, const std::vector<Mat3>& group, const std::vector<double>& p, std::vector<double>& gradient)
{
    const auto x = imagesOf (group, p);
    const double n = double (x.size()), groupSize = double (group.size());
    double e = 0;
    gradient.assign (p.size(), 0.0);
    for (size_t k = 0; k < p.size() / 3; ++k)
    {
        const Vec3 raw { p[3 * k], p[3 * k + 1], p[3 * k + 2] };
        const double length = std::sqrt (dot (raw, raw));
        const Vec3 v = normalised (raw);
        Vec3 g { 0, 0, 0 };
        for (const auto& xb : x)
        {
            double value, slope;
            kernel (t, dot (v, xb), value, slope);
            e += value;
            for (size_t c = 0; c < 3; ++c)
                g[c] += slope * xb[c];
        }
        const double radial = dot (g, v);
        for (size_t c = 0; c < 3; ++c)
            gradient[3 * k + c] = 2 * groupSize / (n * n) * (g[c] - radial * v[c]) / length;
    }
    return e * groupSize / (n * n);
}

// Limited-memory BFGS with a backtracking line search; returns the final energy.
double minimise (int t, const std::vector<Mat3>& group, std::vector<double>& p, int maxIterations,
                 const std::atomic<bool>& stop)
{
    constexpr size_t memory = 16;
    std::vector<std::vector<double>> s, y;
    std::vector<double> rho;
    std::vector<double> g, gNew, pNew, d (p.size());
    double e = energy (t, group, p, g);
    for (int iteration = 0; iteration < maxIterations && e > 1e-26 && ! stop; ++iteration)
    {
        // Two-loop recursion for d = -H g.
        std::vector<double> q = g, alpha (s.size());
        for (size_t i = s.size(); i-- > 0;)
        {
            double a = 0;
            for (size_t j = 0; j < q.size(); ++j)
                a += s[i][j] * q[j];
            alpha[i] = rho[i] * a;
            for (size_t j = 0; j < q.size(); ++j)
                q[j] -= alpha[i] * y[i][j];
        }
        double gamma = 1;
        if (! s.empty())
        {
            double sy = 0, yy = 0;
            for (size_t j = 0; j < q.size(); ++j)
            {
                sy += s.back()[j] * y.back()[j];
                yy += y.back()[j] * y.back()[j];
            }
            gamma = sy / yy;
        }
        else
        {
            double gg = 0;
            for (double v : g)
                gg += v * v;
            gamma = 0.01 / std::sqrt (gg + 1e-300);
        }
        for (auto& v : q)
            v *= gamma;
        for (size_t i = 0; i < s.size(); ++i)
        {
            double b = 0;
            for (size_t j = 0; j < q.size(); ++j)
                b += y[i][j] * q[j];
            b *= rho[i];
            for (size_t j = 0; j < q.size(); ++j)
                q[j] += s[i][j] * (alpha[i] - b);
        }
        double slope = 0;
        for (size_t j = 0; j < d.size(); ++j)
        {
            d[j] = -q[j];
            slope += d[j] * g[j];
        }
        if (slope >= 0)
        {
            s.clear();
            y.clear();
            rho.clear();
            continue;
        }

        double step = 1, eNew = 0;
        bool accepted = false;
        for (int tries = 0; tries < 40; ++tries, step *= 0.5)
        {
            pNew = p;
            for (size_t j = 0; j < p.size(); ++j)
                pNew[j] += step * d[j];
            eNew = energy (t, group, pNew, gNew);
            if (eNew <= e + 1e-4 * step * slope)
            {
                accepted = true;
                break;
            }
        }
        if (! accepted)
        {
            if (s.empty())
                break;
            s.clear();
            y.clear();
            rho.clear();
            continue;
        }

        std::vector<double> sk (p.size()), yk (p.size());
        double sy = 0;
        for (size_t j = 0; j < p.size(); ++j)
        {
            sk[j] = pNew[j] - p[j];
            yk[j] = gNew[j] - g[j];
            sy += sk[j] * yk[j];
        }
        if (sy > 1e-300)
        {
            if (s.size() == memory)
            {
                s.erase (s.begin());
                y.erase (y.begin());
                rho.erase (rho.begin());
            }
            s.push_back (sk);
            y.push_back (yk);
            rho.push_back (1.0 / sy);
        }
        p.swap (pNew);
        g.swap (gNew);
        e = eNew;

        // Keep the generators near unit length; the energy does not see their length.
        if (iteration % 200 == 199)
        {
            for (size_t k = 0; k < p.size() / 3; ++k)
            {
                const Vec3 v = normalised ({ p[3 * k], p[3 * k + 1], p[3 * k + 2] });
                for (size_t c = 0; c < 3; ++c)
                    p[3 * k + c] = v[c];
            }
            s.clear();
            y.clear();
            rho.clear();
            e = energy (t, group, p, g);
        }
    }
    return e;
}

// Mean of the zonal N3D harmonic of degree l about the axis a: sqrt(2l + 1) mean P_l(a . x).
double zonalMean (int l, const Vec3& a, const std::vector<Vec3>& x)
{
    double sum = 0;
    for (const auto& xi : x)
        sum += legendre (l, dot (a, xi));
    return std::sqrt (2.0 * l + 1.0) * sum / double (x.size());
}

// The axis about which the zonal harmonic of degree l has the largest mean in magnitude.
Vec3 peakAxis (int l, const std::vector<Vec3>& x, double& peak)
{
    const int candidates = 6000;
    Vec3 best { 0, 0, 1 };
    peak = 0;
    for (int i = 0; i < candidates; ++i)
    {
        const double z = 1.0 - (2.0 * i + 1.0) / candidates;
        const double r = std::sqrt (1.0 - z * z), phi = i * pi * (3.0 - std::sqrt (5.0));
        const Vec3 a { r * std::cos (phi), r * std::sin (phi), z };
        const double value = std::abs (zonalMean (l, a, x));
        if (value > peak)
        {
            peak = value;
            best = a;
        }
    }
    for (double radius = 0.05; radius > 1e-7; radius *= 0.7)
        for (bool improved = true; improved;)
        {
            improved = false;
            for (int direction = 0; direction < 6; ++direction)
            {
                Vec3 a = best;
                a[size_t (direction / 2)] += (direction % 2 == 0 ? radius : -radius);
                a = normalised (a);
                const double value = std::abs (zonalMean (l, a, x));
                if (value > peak)
                {
                    peak = value;
                    best = a;
                    improved = true;
                }
            }
        }
    return best;
}

// Turns the points so that the axis a becomes the upward direction (elevation 90 degrees).
std::vector<Vec3> turnToPole (const Vec3& a, const std::vector<Vec3>& x)
{
    const Vec3 up { 0, 0, 1 };
    const Vec3 cross { a[1] * up[2] - a[2] * up[1], a[2] * up[0] - a[0] * up[2], a[0] * up[1] - a[1] * up[0] };
    const double sine = std::sqrt (dot (cross, cross));
    Mat3 r { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    if (sine > 1e-12)
        r = rotationAbout (cross, std::atan2 (sine, dot (a, up)));
    else if (a[2] < 0)
        r = { 1, 0, 0, 0, -1, 0, 0, 0, -1 };
    std::vector<Vec3> turned;
    for (const auto& xi : x)
        turned.push_back (rotate (r, xi));
    return turned;
}

// N3D real harmonics of degrees 1..maxDegree in ACN order (entry 0, degree 0, is left 1), from
// Boost's complex orthonormal harmonics with their Condon-Shortley phase taken out.
void harmonics (double azimuthDeg, double elevationDeg, int maxDegree, std::vector<double>& y)
{
    const double azimuth = azimuthDeg * pi / 180.0, polar = (90.0 - elevationDeg) * pi / 180.0;
    y.assign (size_t ((maxDegree + 1) * (maxDegree + 1)), 0.0);
    y[0] = 1;
    for (int l = 1; l <= maxDegree; ++l)
    {
        y[size_t (l * l + l)] = std::sqrt (4 * pi) * boost::math::spherical_harmonic_r (unsigned (l), 0, polar, azimuth);
        for (int m = 1; m <= l; ++m)
        {
            const double scale = std::sqrt (8 * pi) * (m % 2 == 0 ? 1.0 : -1.0);
            y[size_t (l * l + l + m)] = scale * boost::math::spherical_harmonic_r (unsigned (l), m, polar, azimuth);
            y[size_t (l * l + l - m)] = scale * boost::math::spherical_harmonic_i (unsigned (l), m, polar, azimuth);
        }
    }
}

// The same N3D harmonics, degree 0..t, quicker for the many evaluations of the polishing:
// Boost's sectoral Legendre functions carried up in degree by its recurrence, with the phase
// (-1)^m taken out, times N3D factors worked out once through log-gamma.
std::vector<double> n3dFactors (int t)
{
    std::vector<double> f (size_t ((t + 1) * (t + 1)));
    for (int l = 0; l <= t; ++l)
        for (int m = 0; m <= l; ++m)
            f[size_t (l * l + m)] = std::sqrt ((2.0 * l + 1.0) * (m == 0 ? 1.0 : 2.0)
                                               * std::exp (std::lgamma (l - m + 1.0) - std::lgamma (l + m + 1.0)));
    return f;
}

void quickHarmonics (double azimuthDeg, double elevationDeg, int t, const std::vector<double>& factors, std::vector<double>& y)
{
    const double azimuth = azimuthDeg * pi / 180.0, x = std::sin (elevationDeg * pi / 180.0);
    y.resize (size_t ((t + 1) * (t + 1)));
    for (int m = 0; m <= t; ++m)
    {
        const double c = std::cos (m * azimuth), sn = std::sin (m * azimuth);
        double previous = 0, p = boost::math::legendre_p (m, m, x) * (m % 2 == 0 ? 1.0 : -1.0);
        for (int l = m; l <= t; ++l)
        {
            const double value = p * factors[size_t (l * l + m)];
            y[size_t (l * l + l + m)] = value * c;
            if (m > 0)
                y[size_t (l * l + l - m)] = value * sn;
            const double following = boost::math::legendre_next (unsigned (l), unsigned (m), x, p, previous);
            previous = p;
            p = following;
        }
    }
}

std::string formatHundredths (int h)
{
    char text[32];
    std::snprintf (text, sizeof text, "%s%d.%02d", h < 0 ? "-" : "", std::abs (h) / 100, std::abs (h) % 100);
    return text;
}

// The angle exactly as the table holds it: the float nearest to the written decimal.
double asStored (int h) { return double (std::strtof (formatHundredths (h).c_str(), nullptr)); }

// Worst mean in magnitude over degrees 1..t and largest over degree t + 1, from the stored floats.
void measure (const Angles& angles, int t, double& worstInside, double& largestNext)
{
    std::vector<double> sums (size_t ((t + 2) * (t + 2)), 0.0), y;
    for (const auto& a : angles)
    {
        harmonics (asStored (a[0]), asStored (a[1]), t + 1, y);
        for (size_t i = 0; i < y.size(); ++i)
            sums[i] += y[i];
    }
    worstInside = largestNext = 0;
    for (size_t i = 1; i < sums.size(); ++i)
    {
        const double mean = std::abs (sums[i] / double (angles.size()));
        if (i < size_t ((t + 1) * (t + 1)))
            worstInside = std::max (worstInside, mean);
        else
            largestNext = std::max (largestNext, mean);
    }
}

int partnerAzimuth (int az) { return az <= 0 ? az + 18000 : az - 18000; }

// Greedy moves of up to 0.02 degree in each angle that lower the sum over degrees 1..t of the
// means raised to the given even power (2 first, then higher powers to pull down the worst).
// With antipodal pairs, row 2k + 1 is the antipode of row 2k and follows its moves.
void polish (Angles& angles, int t, bool antipodal, int power)
{
    const size_t count = size_t ((t + 1) * (t + 1));
    const double n = double (angles.size());
    const auto factors = n3dFactors (t);
    std::vector<double> sums (count, 0.0), y, yOld;
    for (const auto& a : angles)
    {
        quickHarmonics (a[0] / 100.0, a[1] / 100.0, t, factors, y);
        for (size_t i = 0; i < count; ++i)
            sums[i] += y[i];
    }
    auto cost = [&] (const std::vector<double>& s) {
        double c = 0;
        for (size_t i = 1; i < count; ++i)
            c += std::pow (s[i] / n * 1e4, power);
        return c;
    };
    // The sums after a row (and its partner) moves from one place to another.
    auto shifted = [&] (std::array<int, 2> from, std::array<int, 2> to) {
        std::vector<double> s = sums;
        quickHarmonics (from[0] / 100.0, from[1] / 100.0, t, factors, yOld);
        quickHarmonics (to[0] / 100.0, to[1] / 100.0, t, factors, y);
        for (int l = 1; l <= t; ++l)
        {
            const double factor = antipodal ? (l % 2 == 0 ? 2.0 : 0.0) : 1.0;
            for (size_t i = size_t (l * l); i < size_t ((l + 1) * (l + 1)); ++i)
                s[i] += factor * (y[i] - yOld[i]);
        }
        return s;
    };

    double current = cost (sums);
    const size_t stride = antipodal ? 2 : 1;
    for (int pass = 0; pass < 40; ++pass)
    {
        bool improved = false;
        for (size_t r = 0; r < angles.size(); r += stride)
            for (int dAz = -2; dAz <= 2; ++dAz)
                for (int dEl = -2; dEl <= 2; ++dEl)
                {
                    auto to = angles[r];
                    to[0] += dAz;
                    to[1] += dEl;
                    if ((dAz == 0 && dEl == 0) || to[1] > 9000 || to[1] < -9000)
                        continue;
                    if (to[0] > 18000)
                        to[0] -= 36000;
                    if (to[0] < -18000)
                        to[0] += 36000;
                    auto s = shifted (angles[r], to);
                    const double c = cost (s);
                    if (c < current)
                    {
                        current = c;
                        sums.swap (s);
                        angles[r] = to;
                        if (antipodal)
                            angles[r + 1] = { partnerAzimuth (to[0]), -to[1] };
                        improved = true;
                    }
                }
        if (! improved)
            break;
    }
}

Angles toAngles (const std::vector<Vec3>& x, bool antipodal)
{
    Angles angles;
    auto hundredths = [] (double radians) { return int (std::lround (radians * 18000.0 / pi)); };
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Images come in pairs x, -x under the point reflection; write the first, derive the second.
        if (antipodal && i % 2 == 1)
        {
            const auto& a = angles.back();
            angles.push_back ({ partnerAzimuth (a[0]), -a[1] });
            continue;
        }
        const double el = std::asin (std::clamp (x[i][2], -1.0, 1.0));
        int az = hundredths (std::atan2 (x[i][1], x[i][0]));
        if (az == -18000)
            az = 18000;
        angles.push_back ({ az, hundredths (el) });
    }
    return angles;
}

std::vector<Vec3> search (const TableRecipe& recipe, int threads)
{
    const auto group = symmetryGroup (recipe.symmetry);

    if (recipe.symmetry == "icosahedron")
    {
        std::vector<Vec3> vertices;
        for (const auto& g : group)
        {
            const Vec3 v = rotate (g, normalised ({ 0, 1, goldenRatio }));
            if (std::none_of (vertices.begin(), vertices.end(), [&] (const Vec3& w) { return dot (v, w) > 1 - 1e-9; }))
                vertices.push_back (v);
        }
        double peak;
        const Vec3 axis = peakAxis (recipe.strength + 1, vertices, peak);
        std::printf ("  %d: icosahedron, degree %d zonal peak %.4f\n", recipe.rows, recipe.strength + 1, peak);
        return turnToPole (axis, vertices);
    }

    const size_t generators = size_t (recipe.rows) / group.size();
    const int maxStarts = 20000, wantedSuccesses = 8;
    const double timeLimit = 240; // seconds
    std::atomic<int> next { 0 }, successes { 0 }, finished { 0 };
    std::atomic<bool> enough { false };
    std::mutex lock;
    double bestPeak = -1;
    std::vector<Vec3> best;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };

    auto worker = [&] {
        for (;;)
        {
            const int run = next++;
            if (run >= maxStarts || successes >= wantedSuccesses || elapsed() > timeLimit)
                return;
            std::mt19937_64 random (uint64_t (0x9e3779b97f4a7c15) + uint64_t (recipe.rows) * uint64_t (7919) + uint64_t (run));
            std::normal_distribution<double> normal;
            std::vector<double> p (3 * generators);
            for (auto& v : p)
                v = normal (random);
            const double e = minimise (recipe.strength, group, p, 60000, enough);
            ++finished;
            if (e > 1e-12)
            {
                std::printf ("  %d: start %d stopped at %.2e (%.0f s)\n", recipe.rows, run, e, elapsed());
                std::fflush (stdout);
                continue;
            }
            const auto x = imagesOf (group, p);
            double peak;
            const Vec3 axis = peakAxis (recipe.strength + 1, x, peak);
            std::lock_guard<std::mutex> guard (lock);
            if (++successes >= wantedSuccesses)
                enough = true;
            std::printf ("  %d: start %d reached %.2e, degree %d zonal peak %.4f (%.0f s)\n", recipe.rows, run, e,
                         recipe.strength + 1, peak, elapsed());
            std::fflush (stdout);
            if (peak > bestPeak)
            {
                bestPeak = peak;
                best = turnToPole (axis, x);
            }
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back (worker);
    for (auto& thread : pool)
        thread.join();
    std::printf ("  %d: %d of %d starts reached a design\n", recipe.rows, successes.load(), finished.load());
    return best;
}

// Rounds the points to the 0.01 degree grid in many turns about the vertical, polishes each on
// the grid and keeps the one with the smallest worst mean of degree 1..t.
Angles roundAndPolish (const TableRecipe& recipe, const std::vector<Vec3>& x, int threads)
{
    const bool antipodal = recipe.symmetry == "antipodal";
    const int maxTurns = 4000;
    const double timeLimit = 60; // seconds
    std::atomic<int> next { 0 };
    std::mutex lock;
    Angles best;
    double bestWorst = 1e9, bestNext = 0;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };
    auto worker = [&] {
        for (;;)
        {
            const int turn = next++;
            if (turn >= maxTurns || elapsed() > timeLimit)
                return;
            const Mat3 r = rotationAbout ({ 0, 0, 1 }, 2 * pi * turn * (std::sqrt (5.0) - 1) / 2);
            std::vector<Vec3> turned;
            for (const auto& xi : x)
                turned.push_back (rotate (r, xi));
            auto angles = toAngles (turned, antipodal);
            for (int power : { 2, 8, 16 })
                polish (angles, recipe.strength, antipodal, power);
            double worst, largestNext;
            measure (angles, recipe.strength, worst, largestNext);
            std::lock_guard<std::mutex> guard (lock);
            if (worst < bestWorst && largestNext >= 0.2)
            {
                bestWorst = worst;
                bestNext = largestNext;
                best = angles;
                std::printf ("  %d: turn %d: worst mean %.2e, degree %d mean %.4f (%.0f s)\n", recipe.rows, turn, worst,
                             recipe.strength + 1, largestNext, elapsed());
                std::fflush (stdout);
            }
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back (worker);
    for (auto& thread : pool)
        thread.join();
    return best;
}

// The unrounded points of a search are kept in the working folder, so that rounding and
// polishing can be run again without searching.
std::string pointFile (const TableRecipe& recipe)
{
    return "tdesign" + std::to_string (recipe.rows) + "-" + recipe.symmetry + ".points";
}

void savePoints (const TableRecipe& recipe, const std::vector<Vec3>& x)
{
    std::ofstream out (pointFile (recipe));
    out.precision (17);
    for (const auto& v : x)
        out << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
}

std::vector<Vec3> loadPoints (const TableRecipe& recipe)
{
    std::vector<Vec3> x;
    std::ifstream in (pointFile (recipe));
    Vec3 v;
    while (in >> v[0] >> v[1] >> v[2])
        x.push_back (v);
    return x;
}

// Tables already in the header, by row count, so that a partial run keeps the others.
std::map<int, Angles> readHeader (const std::string& path)
{
    std::map<int, Angles> tables;
    std::ifstream in (path);
    std::string line;
    int current = 0;
    while (std::getline (in, line))
    {
        int rows = 0;
        double az = 0, el = 0;
        if (std::sscanf (line.c_str(), "const arma::Mat<float> tDesign%d", &rows) == 1)
            current = rows;
        else if (current != 0 && std::sscanf (line.c_str(), " { %lff, %lff }", &az, &el) == 2)
            tables[current].push_back ({ int (std::lround (az * 100)), int (std::lround (el * 100)) });
        else if (line.rfind ("};", 0) == 0)
            current = 0;
    }
    return tables;
}

void writeHeader (const std::string& path, const std::map<int, Angles>& tables)
{
    std::ofstream out (path);
    out << "#pragma once\n\n#include <armadillo>\n\n"
           "// Spherical t-designs: sets of directions over which the mean of every real spherical\n"
           "// harmonic of degree 1 to t vanishes; no part of the plug-in reads them. One row per\n"
           "// direction: column 0 the azimuth, column 1 the elevation, in degrees, each a multiple of\n"
           "// 0.01. As given, the means of the N3D harmonics of degree 1 to t stay below 5e-4, while\n"
           "// some harmonic of degree t + 1 keeps a mean of at least 0.2. The tables after the\n"
           "// octahedron were computed, and this file written, by tools/tdesign. Being constants at\n"
           "// namespace scope, the tables are built during static initialisation once for every\n"
           "// source file that includes this header.\n"
           "namespace SphericalTDesigns\n{\n";
    for (const auto& [rows, angles] : tables)
    {
        const int strength = strengthOf (rows);
        out << "// " << rows << " directions, strength " << strength << (rows == 6 ? ": the octahedron." : ".") << "\n";
        out << "const arma::Mat<float> tDesign" << rows << " = {\n";
        for (const auto& a : angles)
            out << "    { " << formatHundredths (a[0]) << "f, " << formatHundredths (a[1]) << "f },\n";
        out << "};\n\n";
    }
    out << "} // namespace SphericalTDesigns\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: find_tdesigns <SphericalTDesigns.h> [rows[:symmetry] ...]\n";
        return 1;
    }
    const std::string path = argv[1];
    auto tables = readHeader (path);
    tables[6] = { { 0, 0 }, { -18000, 0 }, { 9000, 0 }, { -9000, 0 }, { 0, 9000 }, { 0, -9000 } };

    std::vector<TableRecipe> chosenRecipes;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const int rows = std::atoi (arg.c_str());
        if (rows == 6)
            continue; // the octahedron is written as it is
        auto recipe = std::find_if (allRecipes.begin(), allRecipes.end(), [&] (const TableRecipe& s) { return s.rows == rows; });
        if (recipe == allRecipes.end())
        {
            std::cerr << "no table with " << rows << " rows\n";
            return 1;
        }
        TableRecipe chosen = *recipe;
        if (const auto colon = arg.find (':'); colon != std::string::npos)
            chosen.symmetry = arg.substr (colon + 1);
        chosenRecipes.push_back (chosen);
    }
    if (argc == 2)
        chosenRecipes = allRecipes;

    const int threads = int (std::max (1u, std::thread::hardware_concurrency()));
    for (const auto& recipe : chosenRecipes)
    {
        std::printf ("table %d, strength %d, %s\n", recipe.rows, recipe.strength, recipe.symmetry.c_str());
        auto x = loadPoints (recipe);
        if (x.size() == size_t (recipe.rows))
            std::printf ("  %d: points taken from %s\n", recipe.rows, pointFile (recipe).c_str());
        else if (x = search (recipe, threads); ! x.empty())
            savePoints (recipe, x);
        const auto angles = x.empty() ? Angles {} : roundAndPolish (recipe, x, threads);
        if (angles.empty())
        {
            std::printf ("  %d: no design found, table left as it was\n", recipe.rows);
            continue;
        }
        tables[recipe.rows] = angles;
        writeHeader (path, tables);
    }
    writeHeader (path, tables);
    for (const auto& [rows, angles] : tables)
    {
        const int strength = strengthOf (rows);
        double worstInside, largestNext;
        measure (angles, strength, worstInside, largestNext);
        std::printf ("tDesign%d: worst mean of degree 1..%d %.2e, largest mean of degree %d %.4f\n", rows, strength,
                     worstInside, strength + 1, largestNext);
    }
    return 0;
}
