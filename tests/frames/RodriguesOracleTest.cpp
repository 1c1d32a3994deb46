// The rotation about an axis, checked for many random axes and angles
// against Rodrigues' formula evaluated in long double: the matrix itself,
// and the registry's mappings of a frame posed with it (which go through the
// quaternion built from the matrix). The oracle shares no code with the
// library: its own cos and sin, its own products, a wider type.
//
// An error is measured in units of DBL_EPSILON times the result's scale: 1
// for the matrix's elements (a rotation's entries lie in [-1, 1]), |v| for a
// turned vector, |v| + |c| for a mapped position. Not the spacing of doubles
// at the scale: that halves at every power of two, so the same error would
// read twice as large for |v| just below one as for |v| just above, and a
// bound on it would fail on the draw of the scale. Set GEOMUTIL_TEST_SEED to
// repeat a run; the seed is printed.
#include "FrameTestSupport.h"
#include "TestSeed.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>

namespace frames_test {
namespace {

using Wide = long double;

struct WideVector {
    Wide x, y, z;
};

/// Row-major cos I + sin [k]x + (1 - cos) k k^T in long double, for the axis
/// exactly as the library receives it (unit to double precision).
struct WideRotation {
    Wide m[9];

    WideRotation(const Vector<double, 3>& axis, double angle) {
        const Wide c = std::cos(static_cast<Wide>(angle));
        const Wide s = std::sin(static_cast<Wide>(angle));
        const Wide t = 1.0L - c;
        const Wide x = axis[0], y = axis[1], z = axis[2];
        const Wide r[9] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
                           t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
                           t * x * z - s * y, t * y * z + s * x, t * z * z + c};
        std::copy(r, r + 9, m);
    }

    /// R v, or R^T v for the inverse turn.
    WideVector apply(const Vector<double, 3>& v, bool inverse) const {
        const Wide in[3] = {v[0], v[1], v[2]};
        Wide out[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[i] += (inverse ? m[3 * j + i] : m[3 * i + j]) * in[j];
        return {out[0], out[1], out[2]};
    }
};

/// |actual - expected| in units of DBL_EPSILON * |scale|.
double ulpsOff(double actual, Wide expected, double scale) {
    return static_cast<double>(std::abs(static_cast<Wide>(actual) - expected) /
                               (static_cast<Wide>(DBL_EPSILON) * std::abs(static_cast<Wide>(scale))));
}

double norm(const Vector<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

/// A direction drawn uniformly from the sphere, normalised in double.
Vector<double, 3> randomAxis(std::mt19937_64& random) {
    std::normal_distribution<double> normal;
    Vector<double, 3> a;
    double n = 0.0;
    while (n < 1e-3) {
        a = Vector<double, 3>(normal(random), normal(random), normal(random));
        n = norm(a);
    }
    return {a[0] / n, a[1] / n, a[2] / n};
}

Vector<double, 3> randomPoint(std::mt19937_64& random, double spread) {
    std::uniform_real_distribution<double> u(-spread, spread);
    return {u(random), u(random), u(random)};
}

/// The largest error seen, with the case that gave it.
struct Worst {
    double ulps = 0.0;
    std::string where;

    void see(double off, const std::string& what) {
        if (off > ulps) {
            ulps = off;
            where = what;
        }
    }
};

constexpr int kAxes = 1000;
// The matrix is the formula itself, a handful of roundings per element. The
// registry maps through the quaternion taken from that matrix (a square root
// and a division) and the quaternion's rotation (two cross products), each
// adding its own roundings on top of the matrix's: over 300,000 cases the
// worst seen was 4.3 (and 1.45 for the matrix).
constexpr double kMatrixUlps = 2.0;
constexpr double kRegistryUlps = 8.0;

TEST(RodriguesOracle, RandomAxesAgainstLongDouble) {
    std::mt19937_64 random(testsupport::testSeed());
    std::uniform_real_distribution<double> angles(-std::numbers::pi, std::numbers::pi);
    const std::string global = "GlobalReferenceFrame";
    Worst matrix, turnedIn, turnedOut, positionsIn, positionsOut;
    for (int n = 0; n < kAxes; ++n) {
        const Vector<double, 3> axis = randomAxis(random);
        const double angle = angles(random);
        const Vector<double, 3> v = randomPoint(random, 10.0);
        const Vector<double, 3> centre = randomPoint(random, 3.0);
        const std::string what = "case " + std::to_string(n) + ", angle " + std::to_string(angle);
        const WideRotation oracle(axis, angle);

        const SquareTensor<double, 3> r = geomutil::rotationMatrix(axis, angle);
        for (int k = 0; k < 9; ++k) matrix.see(ulpsOff(r[k], oracle.m[k], 1.0), what + ", element " + std::to_string(k));

        // The frame's axes are the global ones turned by R about the centre:
        // a direction in frame components turns into global ones by R, a
        // global one into the frame's by R^T; positions add the centre.
        geomutil::ReferenceFrameDB<double> registry;
        registry.setItem("F", geomutil::frameFromPose(r, centre));
        const Vector<double, 3> out = registry.transformVariable(v, global, "F");
        const Vector<double, 3> in = registry.transformVariable(v, "F", global);
        const Vector<double, 3> x = registry.transformPositionVector(v, global, "F");
        const Vector<double, 3> p = registry.transformPositionVector(v, "F", global);
        const WideVector rv = oracle.apply(v, false);
        const WideVector rtv = oracle.apply(v, true);
        const Vector<double, 3> shifted(v[0] - centre[0], v[1] - centre[1], v[2] - centre[2]);
        const WideVector rts = oracle.apply(shifted, true);
        const double scale = norm(v), positionScale = norm(v) + norm(centre);
        const Wide expectedOut[3] = {rv.x, rv.y, rv.z};
        const Wide expectedIn[3] = {rtv.x, rtv.y, rtv.z};
        const Wide expectedX[3] = {rv.x + centre[0], rv.y + centre[1], rv.z + centre[2]};
        const Wide expectedP[3] = {rts.x, rts.y, rts.z};
        for (int i = 0; i < 3; ++i) {
            const std::string component = what + ", component " + std::to_string(i);
            turnedOut.see(ulpsOff(out[i], expectedOut[i], scale), component);
            turnedIn.see(ulpsOff(in[i], expectedIn[i], scale), component);
            positionsOut.see(ulpsOff(x[i], expectedX[i], positionScale), component);
            positionsIn.see(ulpsOff(p[i], expectedP[i], positionScale), component);
        }
    }
    const auto expectWithin = [](const Worst& worst, double ulps, const char* of) {
        std::cout << of << ": at most " << worst.ulps << " ulp\n";
        EXPECT_LE(worst.ulps, ulps) << of << ", worst at " << worst.where;
    };
    expectWithin(matrix, kMatrixUlps, "rotationMatrix");
    expectWithin(turnedOut, kRegistryUlps, "direction from the frame's components to the global ones");
    expectWithin(turnedIn, kRegistryUlps, "direction from the global components to the frame's");
    expectWithin(positionsOut, kRegistryUlps, "position from the frame's coordinates to the global ones");
    expectWithin(positionsIn, kRegistryUlps, "position from the global coordinates to the frame's");
}

}  // namespace
}  // namespace frames_test
