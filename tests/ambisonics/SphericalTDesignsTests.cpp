/*
 * Checks that each table of directions averages the spherical harmonics to zero up to its stated
 * degree and no further, and that its size, angles and rounding are right. The reference harmonics
 * are computed here in double precision and are themselves tested first. meanHarmonics averages
 * them over a table's rows, and largestMean picks the worst one in a range of degrees. Rows hold
 * azimuth and elevation in degrees; the same four checks run on each entry of tables.
 */
#include "ambisonics/SphericalTDesigns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// One above the highest strength in tables, 21, because the last check looks at the degree after
// it.
constexpr int highestDegree = 22;

// N3D real harmonics of degree 0 to maxDegree in ACN order, without the Condon-Shortley phase,
// in double precision. The associated Legendre functions are carried fully normalised through
// their recurrences, so no factorial is ever formed and high degrees stay accurate.
std::vector<double> harmonicsN3D (double azimuthDeg, double elevationDeg, int maxDegree)
{
    const double azimuth = azimuthDeg * pi / 180.0, elevation = elevationDeg * pi / 180.0;
    const double x = std::sin (elevation), u = std::cos (elevation);
    const auto size = static_cast<size_t> (maxDegree + 1);
    std::vector<double> q (size * size, 0.0); // q[l * size + m], 0 <= m <= l
    auto at = [size] (int l, int m) { return static_cast<size_t> (l) * size + static_cast<size_t> (m); };

    q[at (0, 0)] = 1.0;
    // Each m starts from its diagonal term, which needs the diagonal of m - 1, so m must rise.
    // From there the terms of higher degree follow from the one or two below them.
    for (int m = 0; m <= maxDegree; ++m)
    {
        // Real harmonics with m above 0 carry an extra sqrt(2), taken in once at this step: sqrt(3
        // / 2) * sqrt(2) = sqrt(3). The general formula below would leave it out.
        if (m == 1)
            q[at (1, 1)] = std::sqrt (3.0) * u;
        else if (m > 1)
            q[at (m, m)] = u * std::sqrt ((2.0 * m + 1.0) / (2.0 * m)) * q[at (m - 1, m - 1)];
        // The last m has no degree above it; without the check this would write outside its
        // column.
        if (m + 1 <= maxDegree)
            q[at (m + 1, m)] = x * std::sqrt (2.0 * m + 3.0) * q[at (m, m)];
        for (int l = m + 2; l <= maxDegree; ++l)
        {
            // For l = 2 and m = 0, a is sqrt(15) / 2 and b is sqrt(5) / 2, so the term is sqrt(5)
            // * (3 * x * x - 1) / 2, the known form.
            const double a = std::sqrt ((2.0 * l - 1.0) * (2.0 * l + 1.0) / ((l - m) * (l + m)));
            const double b = std::sqrt ((2.0 * l + 1.0) * (l + m - 1.0) * (l - m - 1.0) / ((l - m) * (l + m) * (2.0 * l - 3.0)));
            q[at (l, m)] = a * x * q[at (l - 1, m)] - b * q[at (l - 2, m)];
        }
    }

    std::vector<double> y (size * size);
    // A negative m takes the sine and the others the cosine, both with the same Legendre part.
    // Degree 2 with m = -1 lands at 4 + 2 - 1 = 5.
    for (int l = 0; l <= maxDegree; ++l)
        for (int m = -l; m <= l; ++m)
            y[static_cast<size_t> (l * l + l + m)] = q[at (l, std::abs (m))]
                                                     * (m < 0 ? std::sin (-m * azimuth) : std::cos (m * azimuth));
    return y;
}

// Mean over the rows of a table of every N3D harmonic of degree 0 to maxDegree, in ACN order.
std::vector<double> meanHarmonics (const arma::Mat<float>& table, int maxDegree)
{
    std::vector<double> sums (static_cast<size_t> ((maxDegree + 1) * (maxDegree + 1)), 0.0);
    for (arma::uword row = 0; row < table.n_rows; ++row)
    {
        const auto y = harmonicsN3D (table (row, 0), table (row, 1), maxDegree);
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] += y[i];
    }
    for (auto& s : sums)
        s /= static_cast<double> (table.n_rows);
    return sums;
}

// Largest mean in magnitude over the harmonics of degrees first to last, and where it is.
struct LargestMean
{
    double magnitude = 0.0;
    int degree = 0, index = 0;
};

LargestMean largestMean (const std::vector<double>& means, int first, int last)
{
    // Starts at magnitude 0 and moves only to a strictly larger mean, so of equal means the first
    // is reported.
    LargestMean largest;
    for (int l = first; l <= last; ++l)
        for (int m = -l; m <= l; ++m)
            if (const double v = std::abs (means[static_cast<size_t> (l * l + l + m)]); v > largest.magnitude)
                largest = { v, l, m };
    return largest;
}

TEST (TestHarmonicsN3D, MatchTheClosedFormsOfDegreesOneAndTwo)
{
    // A direction off every axis, where none of the nine harmonics is 0 and a wrong sign or factor
    // cannot hide.
    const double az = 37.0 * pi / 180.0, el = -21.0 * pi / 180.0;
    const double s3 = std::sqrt (3.0), s5 = std::sqrt (5.0);
    const double expected[] = { 1.0,
                                s3 * std::sin (az) * std::cos (el),
                                s3 * std::sin (el),
                                s3 * std::cos (az) * std::cos (el),
                                s5 * s3 / 2.0 * std::sin (2.0 * az) * std::cos (el) * std::cos (el),
                                s5 * s3 * std::sin (az) * std::sin (el) * std::cos (el),
                                s5 * (3.0 * std::sin (el) * std::sin (el) - 1.0) / 2.0,
                                s5 * s3 * std::cos (az) * std::sin (el) * std::cos (el),
                                s5 * s3 / 2.0 * std::cos (2.0 * az) * std::cos (el) * std::cos (el) };
    const auto y = harmonicsN3D (37.0, -21.0, 2);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR (y[i], expected[i], 1e-12) << "ACN " << i;
}

TEST (TestHarmonicsN3D, HaveSquaresOfOneDegreeSummingToTwiceTheDegreePlusOne)
{
    // Includes a pole and a point just beside it, where high powers of the cosine become tiny and
    // the recurrences are put under strain.
    for (const auto& [az, el] : { std::pair { 0.0, 0.0 }, { 123.45, 67.89 }, { -80.0, -89.99 }, { 10.0, 90.0 } })
    {
        const auto y = harmonicsN3D (az, el, highestDegree);
        for (int l = 0; l <= highestDegree; ++l)
        {
            double sum = 0.0;
            for (int m = -l; m <= l; ++m)
                sum += y[static_cast<size_t> (l * l + l + m)] * y[static_cast<size_t> (l * l + l + m)];
            EXPECT_NEAR (sum, 2.0 * l + 1.0, 1e-9) << "degree " << l << " at " << az << ", " << el;
        }
    }
}

TEST (SphericalTDesigns, OctahedronAveragesDegreesOneToThreeToZeroAndTheFourthZonalHarmonicTo1p75)
{
    const auto means = meanHarmonics (SphericalTDesigns::tDesign6, 4);
    EXPECT_LT (largestMean (means, 1, 3).magnitude, 1e-12);
    // Index 20 is degree 4 with m = 0. That harmonic is 3 at the two poles and 3 * 3 / 8 at the
    // four points of the equator, so the mean is (2 * 3 + 4 * 1.125) / 6 = 1.75.
    EXPECT_NEAR (means[20], 1.75, 1e-12);
}

TEST (SphericalTDesigns, OctahedronListsFrontBackLeftRightUpAndDownInThatOrder)
{
    // The order of the rows matters here, and the back is written as -180, not 180.
    const float expected[6][2] = { { 0, 0 }, { -180, 0 }, { 90, 0 }, { -90, 0 }, { 0, 90 }, { 0, -90 } };
    ASSERT_EQ (SphericalTDesigns::tDesign6.n_rows, 6u);
    for (arma::uword row = 0; row < 6; ++row)
    {
        EXPECT_EQ (SphericalTDesigns::tDesign6 (row, 0), expected[row][0]) << "row " << row;
        EXPECT_EQ (SphericalTDesigns::tDesign6 (row, 1), expected[row][1]) << "row " << row;
    }
}

struct TableCase
{
    const char* name;
    // A pointer, so building the array at start-up needs only the table's address, not its
    // contents.
    const arma::Mat<float>* table;
    arma::uword rows;
    int strength;
};

// GoogleTest finds this by its name and prints the table's name for a failed case instead of raw
// bytes.
void PrintTo (const TableCase& table, std::ostream* out) { *out << table.name; }

const TableCase tables[] = {
    { "tDesign6", &SphericalTDesigns::tDesign6, 6, 3 },
    { "tDesign12", &SphericalTDesigns::tDesign12, 12, 5 },
    { "tDesign24", &SphericalTDesigns::tDesign24, 24, 7 },
    { "tDesign48", &SphericalTDesigns::tDesign48, 48, 9 },
    { "tDesign70", &SphericalTDesigns::tDesign70, 70, 11 },
    { "tDesign94", &SphericalTDesigns::tDesign94, 94, 13 },
    { "tDesign120", &SphericalTDesigns::tDesign120, 120, 15 },
    { "tDesign156", &SphericalTDesigns::tDesign156, 156, 17 },
    { "tDesign204", &SphericalTDesigns::tDesign204, 204, 19 },
    { "tDesign240", &SphericalTDesigns::tDesign240, 240, 21 },
};

class SphericalTDesignTable : public ::testing::TestWithParam<TableCase>
{
};

TEST_P (SphericalTDesignTable, HasTwoColumnsAndItsRowCount)
{
    EXPECT_EQ (GetParam().table->n_cols, 2u);
    EXPECT_EQ (GetParam().table->n_rows, GetParam().rows);
}

TEST_P (SphericalTDesignTable, HoldsWholeHundredthsOfADegreeWithinTheAngleRanges)
{
    const auto& table = *GetParam().table;
    for (arma::uword row = 0; row < table.n_rows; ++row)
    {
        const double az = table (row, 0), el = table (row, 1);
        EXPECT_LE (std::abs (az), 180.0) << "row " << row;
        EXPECT_LE (std::abs (el), 90.0) << "row " << row;
        // A float holds such an angle only to about 8e-6 degrees, which the factor 100 turns into
        // 8e-4, well inside the tolerance.
        for (const double v : { az, el })
            EXPECT_NEAR (v * 100.0, std::round (v * 100.0), 1e-2) << "row " << row;
    }
}

TEST_P (SphericalTDesignTable, AveragesEveryHarmonicOfDegreeOneToItsStrengthToNearlyZero)
{
    const int t = GetParam().strength;
    const auto worst = largestMean (meanHarmonics (*GetParam().table, t), 1, t);
    // The angles are rounded to 0.01 degree, so the means do not vanish as sharply as the
    // octahedron's, whose angles are exact.
    EXPECT_LT (worst.magnitude, 5e-4) << "degree " << worst.degree << ", m = " << worst.index;
}

TEST_P (SphericalTDesignTable, KeepsSomeHarmonicOfTheNextDegreeWellAwayFromZero)
{
    // Guards against a strength stated too low: a design of higher strength would bring this
    // degree close to 0 as well.
    const int next = GetParam().strength + 1;
    EXPECT_GE (largestMean (meanHarmonics (*GetParam().table, next), next, next).magnitude, 0.2);
}

// Names each case after its table, so a failure can be traced and a single table selected.
INSTANTIATE_TEST_SUITE_P (SphericalTDesigns, SphericalTDesignTable, ::testing::ValuesIn (tables),
                          [] (const ::testing::TestParamInfo<TableCase>& table) { return std::string (table.param.name); });
} // namespace
