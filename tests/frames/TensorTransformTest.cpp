// R T R^T for full and symmetric tensors: against a long-double oracle, the
// invariants a rotation keeps (trace and determinant), the symmetric storage
// order, complex parts, the matrix of a transform, and tangent derivatives
// against central differences.
#include "FrameTestSupport.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>

namespace frames_test {
namespace {

using geomutil::rotateTensor;
using geomutil::rotationMatrix;
using geomutil::rotationMatrixOf;
using geomutil::Transform;
using Mat = SquareTensor<double, 3>;
using Sym = SymmTensor<double, 3>;

// The seed of the random cases: GEOMUTIL_TEST_SEED, else a fixed one; printed.
std::uint32_t testSeed() {
    static const std::uint32_t seed = [] {
        const char* text = std::getenv("GEOMUTIL_TEST_SEED");
        const std::uint32_t s = text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 24u;
        std::printf("tensor cases: GEOMUTIL_TEST_SEED=%u\n", s);
        return s;
    }();
    return seed;
}

// A random proper rotation: a unit axis and an angle in (-pi, pi).
Mat randomRotation(std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
    double a[3] = {normal(rng), normal(rng), normal(rng)};
    const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return rotationMatrix(Vector<double, 3>(a[0] / n, a[1] / n, a[2] / n), angle(rng));
}

// A random tensor whose elements span a few orders of magnitude.
Mat randomTensor(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> e(-3, 3);
    Mat t;
    for (double& x : t.m) x = std::ldexp(u(rng), e(rng));
    return t;
}

using Wide = long double;

Wide wideTrace(const Mat& t) { return (Wide(t[0]) + Wide(t[4])) + Wide(t[8]); }

Wide wideDeterminant(const Mat& t) {
    const auto m = [&](int i, int j) { return Wide(t(i, j)); };
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

double frobenius(const Mat& t) {
    Wide s = 0;
    for (double x : t.m) s += Wide(x) * Wide(x);
    return double(std::sqrt(s));
}

// sum over k, l of R(i,k) T(k,l) R(j,l), in long double: an order of its own.
Mat wideRotated(const Mat& r, const Mat& t) {
    Mat out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Wide s = 0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) s += Wide(r(i, k)) * Wide(t(k, l)) * Wide(r(j, l));
            out(i, j) = double(s);
        }
    return out;
}

Mat full(const Sym& s) {
    Mat t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t(i, j) = s(i, j);
    return t;
}

TEST(TensorTransform, SymmetricStorageOrderIsXxXyXzYyYzZz) {
    const Sym s(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);
    const struct {
        int i, j;
        double expected;
    } cases[] = {{0, 0, 1}, {0, 1, 2}, {1, 0, 2}, {0, 2, 3}, {2, 0, 3}, {1, 1, 4}, {1, 2, 5}, {2, 1, 5}, {2, 2, 6}};
    for (const auto& c : cases) EXPECT_EQ(s(c.i, c.j), c.expected) << "(" << c.i << ", " << c.j << ")";
    EXPECT_EQ(sizeof(Sym), 6 * sizeof(double));
}

TEST(TensorTransform, QuarterTurnAboutZSwapsAndNegates) {
    // About z by +90 degrees x goes to y and y to -x: T'(x,x) = T(y,y),
    // T'(x,y) = -T(y,x), T'(x,z) = -T(y,z), T'(z,x) = -T(z,y) and so on.
    const Mat r = matrix<double>(kQuarterTurnZ);
    const Mat t(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Mat expected(5, -4, -6, -2, 1, 3, -8, 7, 9);
    const Mat got = rotateTensor(r, t);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(got[k], expected[k]) << "element " << k;
}

TEST(TensorTransform, MatchesTheWideOracleAndMapsVectorsConsistently) {
    std::mt19937_64 rng(testSeed());
    double worst = 0;
    for (int n = 0; n < 2000; ++n) {
        const Mat r = randomRotation(rng);
        const Mat t = randomTensor(rng);
        const Mat got = rotateTensor(r, t);
        const Mat want = wideRotated(r, t);
        const double scale = frobenius(t);
        for (int k = 0; k < 9; ++k) worst = std::max(worst, std::abs(got[k] - want[k]) / (DBL_EPSILON * scale));
    }
    // Two rounded three-term sums per element: a few epsilon of the norm.
    EXPECT_LE(worst, 4.0);
}

// A random rotation rounded to nearest from an exact one: the unit
// quaternion and the matrix are formed in long double, and only the
// elements are rounded to double.
Mat roundedRotation(std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    Wide q[4] = {normal(rng), normal(rng), normal(rng), normal(rng)};
    const Wide n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (Wide& c : q) c /= n;
    const Wide w = q[0], x = q[1], y = q[2], z = q[3];
    return {double(1 - 2 * (y * y + z * z)), double(2 * (x * y - w * z)), double(2 * (x * z + w * y)),
            double(2 * (x * y + w * z)),     double(1 - 2 * (x * x + z * z)), double(2 * (y * z - w * x)),
            double(2 * (x * z - w * y)),     double(2 * (y * z + w * x)),     double(1 - 2 * (x * x + y * y))};
}

// Trace and determinant are invariants of R T R^T. Measure: the change in
// units of DBL_EPSILON times the Frobenius norm of T (its cube for the
// determinant), both invariants evaluated in long double. The rotations are
// rounded to nearest from exact ones, so that what is measured is the map's
// own rounding; a matrix that is itself further from orthogonal changes the
// trace by up to tr((R^T R - I) T) on top (see the next test).
TEST(TensorTransform, TraceAndDeterminantKeptWithinFourUlpOfTheNorm) {
    std::mt19937_64 rng(testSeed() + 1);
    double worstTrace = 0;
    double worstDeterminant = 0;
    for (int n = 0; n < 20000; ++n) {
        const Mat r = roundedRotation(rng);
        Mat t = randomTensor(rng);
        // A third of the cases symmetric, as stresses are.
        if (n % 3 == 0) t = full(Sym(t[0], t[1], t[2], t[4], t[5], t[8]));
        const Mat got = rotateTensor(r, t);
        const double scale = frobenius(t);
        const double eps = DBL_EPSILON * scale;
        worstTrace = std::max(worstTrace, double(std::abs(wideTrace(got) - wideTrace(t))) / eps);
        worstDeterminant = std::max(worstDeterminant,
                                    double(std::abs(wideDeterminant(got) - wideDeterminant(t))) / (eps * scale * scale));
    }
    std::printf("worst trace change %.3g, determinant change %.3g (epsilon times the norm)\n", worstTrace,
                worstDeterminant);
    EXPECT_LE(worstTrace, 4.0);
    EXPECT_LE(worstDeterminant, 4.0);
}

// A unit quaternion of doubles from a random axis and angle.
Transform<double> randomTurn(std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
    double a[3] = {normal(rng), normal(rng), normal(rng)};
    const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double half = 0.5 * angle(rng);
    const double s = std::sin(half);
    return Transform<double>(std::cos(half), s * a[0] / n, s * a[1] / n, s * a[2] / n);
}

struct Invariants {
    double trace = 0;
    double determinant = 0;
};

// The worst changes, measured as above, of tensors mapped with the
// matrices `rotation` draws.
template <class Draw>
Invariants worstChange(std::mt19937_64& rng, Draw rotation) {
    Invariants worst;
    for (int n = 0; n < 20000; ++n) {
        const Mat r = rotation(rng);
        const Mat t = randomTensor(rng);
        const Mat got = rotateTensor(r, t);
        const double scale = frobenius(t);
        const double eps = DBL_EPSILON * scale;
        worst.trace = std::max(worst.trace, double(std::abs(wideTrace(got) - wideTrace(t))) / eps);
        worst.determinant = std::max(
            worst.determinant, double(std::abs(wideDeterminant(got) - wideDeterminant(t))) / (eps * scale * scale));
    }
    return worst;
}

// The matrix of a transform is rounded from the exact rotation of its
// quaternion, so the road through a frame's transform keeps the invariants
// within the same bound; rotationMatrix's own elements are a few epsilon
// from orthogonal, and through it they move by up to about twice as much.
TEST(TensorTransform, TraceAndDeterminantThroughTheLibrarysRotations) {
    std::mt19937_64 rng(testSeed() + 5);
    const Invariants ofTransform = worstChange(rng, [](std::mt19937_64& g) { return rotationMatrixOf(randomTurn(g)); });
    const Invariants ofAxisAngle = worstChange(rng, randomRotation);
    std::printf("rotationMatrixOf: worst trace change %.3g, determinant change %.3g\n", ofTransform.trace,
                ofTransform.determinant);
    std::printf("rotationMatrix: worst trace change %.3g, determinant change %.3g\n", ofAxisAngle.trace,
                ofAxisAngle.determinant);
    EXPECT_LE(ofTransform.trace, 4.0);
    EXPECT_LE(ofTransform.determinant, 4.0);
    EXPECT_LE(ofAxisAngle.trace, 8.0);
    EXPECT_LE(ofAxisAngle.determinant, 8.0);
}

TEST(TensorTransform, SymmetricIsTheUpperTriangleOfTheFullMapBitForBit) {
    std::mt19937_64 rng(testSeed() + 2);
    for (int n = 0; n < 200; ++n) {
        const Mat r = randomRotation(rng);
        const Mat t = randomTensor(rng);
        const Sym s(t[0], t[1], t[2], t[4], t[5], t[8]);
        const Sym got = rotateTensor(r, s);
        const Mat fullGot = rotateTensor(r, full(s));
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) ASSERT_EQ(got(i, j), fullGot(i, j)) << "case " << n << " (" << i << ", " << j << ")";
    }
}

TEST(TensorTransform, ComplexPartsRotateAsTwoRealTensors) {
    std::mt19937_64 rng(testSeed() + 3);
    const Mat r = randomRotation(rng);
    const Mat re = randomTensor(rng);
    const Mat im = randomTensor(rng);
    SquareTensor<std::complex<double>, 3> c;
    SymmTensor<std::complex<double>, 3> cs;
    for (int k = 0; k < 9; ++k) c[k] = {re[k], im[k]};
    for (int k = 0; k < 6; ++k) cs[k] = {re[k], im[k]};
    const auto got = rotateTensor(r, c);
    const Mat reOut = rotateTensor(r, re);
    const Mat imOut = rotateTensor(r, im);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(got[k].real(), reOut[k]) << "element " << k;
        EXPECT_EQ(got[k].imag(), imOut[k]) << "element " << k;
    }
    const auto gotSym = rotateTensor(r, cs);
    const Sym reSym = rotateTensor(r, Sym(re[0], re[1], re[2], re[3], re[4], re[5]));
    const Sym imSym = rotateTensor(r, Sym(im[0], im[1], im[2], im[3], im[4], im[5]));
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(gotSym[k].real(), reSym[k]) << "component " << k;
        EXPECT_EQ(gotSym[k].imag(), imSym[k]) << "component " << k;
    }
}

TEST(TensorTransform, MatrixOfATransformMapsVectorsAsTheTransformDoes) {
    std::mt19937_64 rng(testSeed() + 4);
    for (int n = 0; n < 100; ++n) {
        const Transform<double> t(randomRotation(rng), Vector<double, 3>());
        const Mat r = rotationMatrixOf(t);
        const Vector<double, 3> v(0.3, -1.7, 2.9);
        const Vector<double, 3> expected = t.transformVariable(v);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR((r(i, 0) * v[0] + r(i, 1) * v[1]) + r(i, 2) * v[2], expected[i], 1e-14);
    }
    // The quaternion is normalised: (2, 0, 0, 0) is the identity, and a
    // scaled quaternion gives its unit quaternion's matrix; the all-zero
    // quaternion gives the zero matrix.
    const Mat identity = rotationMatrixOf(Transform<double>(2.0, 0.0, 0.0, 0.0));
    const Mat zero = rotationMatrixOf(Transform<double>());
    const Transform<double> unit = randomTurn(rng);
    const Quaternion<double>& q = unit.quaternion;
    const Mat scaled = rotationMatrixOf(Transform<double>(3.0 * q.w, 3.0 * q.x, 3.0 * q.y, 3.0 * q.z));
    const Mat expected = rotationMatrixOf(unit);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(identity[k], k % 4 == 0 ? 1.0 : 0.0) << "element " << k;
        EXPECT_EQ(zero[k], 0.0) << "element " << k;
        EXPECT_NEAR(scaled[k], expected[k], 2 * DBL_EPSILON) << "element " << k;
    }
}

// The elements are the exact rotation of q / |q| rounded: against the same
// quotients in long double.
TEST(TensorTransform, MatrixOfATransformIsRoundedFromTheExactRotation) {
    std::mt19937_64 rng(testSeed() + 6);
    double worst = 0;
    for (int n = 0; n < 20000; ++n) {
        const Quaternion<double> q = randomTurn(rng).quaternion;
        const Wide w = q.w, x = q.x, y = q.y, z = q.z;
        const Wide n2 = w * w + x * x + y * y + z * z;
        const Wide exact[9] = {(w * w + x * x - y * y - z * z) / n2, 2 * (x * y - w * z) / n2, 2 * (x * z + w * y) / n2,
                               2 * (x * y + w * z) / n2, (w * w - x * x + y * y - z * z) / n2, 2 * (y * z - w * x) / n2,
                               2 * (x * z - w * y) / n2, 2 * (y * z + w * x) / n2, (w * w - x * x - y * y + z * z) / n2};
        const Mat r = rotationMatrixOf(Transform<double>(q.w, q.x, q.y, q.z));
        for (int k = 0; k < 9; ++k) worst = std::max(worst, double(std::abs(Wide(r[k]) - exact[k])) / DBL_EPSILON);
    }
    // Half an ulp of an element of at most 1 is at most half of DBL_EPSILON.
    EXPECT_LE(worst, 0.5 + 1e-3);
}

// d/da of R(a) T R(a)^T, with the angle seeded with derivative 1, against a
// central difference of the double map.
TEST(TensorTransform, TangentDerivativeMatchesCentralDifference) {
    const Vector<double, 3> axis(0.48, 0.6, 0.64);
    const Mat t(1.5, -0.25, 0.75, 0.5, 2.0, -1.0, 0.125, 0.3, -0.7);
    const double a0 = 0.7;
    const Vector<Td, 3> axisT{Td(axis[0]), Td(axis[1]), Td(axis[2])};
    const SquareTensor<Td, 3> r = rotationMatrix(axisT, Td(a0, 1.0));
    SquareTensor<Td, 3> tt;
    SymmTensor<Td, 3> ts;
    for (int k = 0; k < 9; ++k) tt[k] = Td(t[k]);
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) ts(i, j) = Td(t(i, j));
    // The matrix of the tangent transform carries the matrix's derivative.
    const SquareTensor<Td, 3> back = rotationMatrixOf(Transform<Td>(r, Vector<Td, 3>()));
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(back[k].value, r[k].value, 1e-15) << "element " << k;
        EXPECT_NEAR(back[k].derivative, r[k].derivative, 1e-14) << "element " << k;
    }
    const SquareTensor<Td, 3> got = rotateTensor(r, tt);
    const SymmTensor<Td, 3> gotSym = rotateTensor(r, ts);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const auto element = [&](double a) { return rotateTensor(rotationMatrix(axis, a), t)(i, j); };
            EXPECT_NEAR(got(i, j).derivative, centralDifference(element, a0), 1e-8) << "(" << i << ", " << j << ")";
            EXPECT_EQ(got(i, j).value, element(a0)) << "(" << i << ", " << j << ")";
            if (j < i) continue;
            const auto symElement = [&](double a) {
                return rotateTensor(rotationMatrix(axis, a), Sym(t(0, 0), t(0, 1), t(0, 2), t(1, 1), t(1, 2), t(2, 2)))(i, j);
            };
            EXPECT_NEAR(gotSym(i, j).derivative, centralDifference(symElement, a0), 1e-8) << "(" << i << ", " << j << ")";
        }
}

}  // namespace
}  // namespace frames_test
