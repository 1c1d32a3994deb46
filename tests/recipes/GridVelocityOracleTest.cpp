// Grid velocity against the exact derivative: a point fixed in a frame that
// turns about the axis k through c sits at x(a) = R(a) p + c, so as the angle
// advances at the rate omega the point moves with omega dx/da, which must be
// Omega x (x - c) with Omega = omega k. The tangent registry carries dx/da
// through the frame's own quaternion arithmetic, sharing no code with a
// cross product; a long double cross product is the second, independent,
// witness. Random axes, rates of either sign, centres and points; set
// GEOMUTIL_TEST_SEED to repeat a run (the seed is printed).
#include "RandomScalars.h"

#include <GeomUtil/GeomUtil.h>
#include <GeomUtil/KinematicsRecipes.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Database.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace recipes_test {
namespace {

using Td = Tangent<double, 2>;
using Vec = Vector<double, 3>;
using Wide = long double;

constexpr int kCases = 1000;
// Errors in units in the last place of the scale of scaleOf. The tangent's
// derivative passes through the quaternion taken from the rotation matrix
// and its rotation, each with its own roundings: over 30,000 cases the worst
// seen was 6.1 ulp.
constexpr double kTangentUlps = 8.0;
// The library's grid velocity against the long double cross product at the
// same stored x: one subtraction and a cross product, in units in the last
// place of |Omega| |x - c|.
constexpr double kCrossUlps = 2.0;
// Frames of the library test, each with its own zone of points.
constexpr int kFrames = 50;

/// One point fixed in one turning frame, drawn at random.
struct TurningPoint {
    Vec axis;         // k, unit length
    double rate;      // omega, radians per unit time, either sign
    Vec centre;       // c, on the axis
    double angle;     // a, where the frame stands now
    Vec framePoint;   // p, the point in the frame's coordinates

    Vec angularVelocity() const { return {rate * axis[0], rate * axis[1], rate * axis[2]}; }
};

double norm(const Vec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

/// A point between half and twice a unit from the axis k (through the
/// origin of the frame's coordinates) and up to two units along it.
Vec randomPointAbout(const Vec& k, std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Two directions across the axis.
    const Vec helper = std::abs(k[0]) < 0.9 ? Vec(1.0, 0.0, 0.0) : Vec(0.0, 1.0, 0.0);
    Vec e1 = cross(k, helper);
    e1 = Vec(e1[0] / norm(e1), e1[1] / norm(e1), e1[2] / norm(e1));
    const Vec e2 = cross(k, e1);
    const double radius = 0.5 + 0.75 * (unit(random) + 1.0);
    const double around = std::numbers::pi * unit(random);
    const double along = 2.0 * unit(random);
    Vec p;
    for (int i = 0; i < 3; ++i) p[i] = along * k[i] + radius * (std::cos(around) * e1[i] + std::sin(around) * e2[i]);
    return p;
}

/// A frame turning about a random axis at a random rate, and a point in it.
TurningPoint randomTurningPoint(std::mt19937_64& random) {
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    Vec k;
    while (norm(k) < 1e-3) k = Vec(normal(random), normal(random), normal(random));
    TurningPoint t;
    t.axis = Vec(k[0] / norm(k), k[1] / norm(k), k[2] / norm(k));
    t.rate = std::copysign(std::pow(10.0, 1.5 * (unit(random) + 1.0)), unit(random));  // |omega| in [1, 1000]
    t.centre = Vec(5.0 * unit(random), 5.0 * unit(random), 5.0 * unit(random));
    t.angle = std::numbers::pi * unit(random);
    t.framePoint = randomPointAbout(t.axis, random);
    return t;
}

/// The point's global position and omega times its derivative in the angle,
/// from a tangent registry holding the frame at Tangent(a, 1).
struct TangentMotion {
    Vec position;
    Vec velocity;
};

TangentMotion tangentMotion(const TurningPoint& t) {
    const Vector<Td, 3> axis(Td(t.axis[0]), Td(t.axis[1]), Td(t.axis[2]));
    const Vector<Td, 3> centre(Td(t.centre[0]), Td(t.centre[1]), Td(t.centre[2]));
    geomutil::ReferenceFrameDB<Td> registry;
    registry.setItem("F", geomutil::frameFromPose(geomutil::rotationMatrix(axis, Td(t.angle, 1.0)), centre));
    const Vector<Td, 3> p(Td(t.framePoint[0]), Td(t.framePoint[1]), Td(t.framePoint[2]));
    const Vector<Td, 3> x = registry.transformPositionVector(p, "GlobalReferenceFrame", "F");
    TangentMotion m;
    for (int i = 0; i < 3; ++i) {
        m.position[i] = x[i].value;
        m.velocity[i] = t.rate * x[i].derivative;
    }
    return m;
}

/// Omega x r in long double, Omega as the double the library is given.
struct WideVelocity {
    Wide v[3];
    double magnitude;
};

WideVelocity wideCross(const Vec& omega, const Wide (&r)[3]) {
    const Wide w[3] = {omega[0], omega[1], omega[2]};
    WideVelocity out{{w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2], w[0] * r[1] - w[1] * r[0]}, 0.0};
    out.magnitude = static_cast<double>(std::sqrt(out.v[0] * out.v[0] + out.v[1] * out.v[1] + out.v[2] * out.v[2]));
    return out;
}

/// The lever x - c of the point exactly: R(a) p by Rodrigues' formula in
/// long double, free of the rounding of x itself.
void wideLever(const TurningPoint& t, Wide (&r)[3]) {
    const Wide c = std::cos(Wide(t.angle)), s = std::sin(Wide(t.angle));
    const Wide k[3] = {t.axis[0], t.axis[1], t.axis[2]};
    const Wide p[3] = {t.framePoint[0], t.framePoint[1], t.framePoint[2]};
    const Wide dot = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    const Wide kp[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
    for (int i = 0; i < 3; ++i) r[i] = c * p[i] + s * kp[i] + (1.0L - c) * dot * k[i];
}

/// |actual - expected| in units in the last place of `scale`.
double ulpsOff(double actual, Wide expected, double scale) {
    const double ulp = std::nextafter(scale, INFINITY) - scale;
    return static_cast<double>(std::abs(Wide(actual) - expected) / ulp);
}

/// |Omega| (|x - c| + |c|): the registry stores the frame's origin as
/// -R^T c, so the derivative of a mapped position carries terms of |c| that
/// cancel only to their rounding, and the position x itself is rounded at
/// the scale of |x|.
double scaleOf(const TurningPoint& t, const Vec& x) {
    const Vec lever(x[0] - t.centre[0], x[1] - t.centre[1], x[2] - t.centre[2]);
    return std::abs(t.rate) * (norm(lever) + norm(t.centre));
}

std::vector<TurningPoint> randomTurningPoints() {
    std::mt19937_64 random(testSeed());
    std::vector<TurningPoint> points;
    for (int n = 0; n < kCases; ++n) points.push_back(randomTurningPoint(random));
    return points;
}

TEST(GridVelocityOracle, TangentDerivativeIsOmegaCrossTheLever) {
    double worst = 0.0;
    for (const TurningPoint& t : randomTurningPoints()) {
        const TangentMotion m = tangentMotion(t);
        Wide lever[3];
        wideLever(t, lever);
        const WideVelocity expected = wideCross(t.angularVelocity(), lever);
        for (int i = 0; i < 3; ++i) {
            const double off = ulpsOff(m.velocity[i], expected.v[i], scaleOf(t, m.position));
            worst = std::max(worst, off);
            EXPECT_LE(off, kTangentUlps) << "axis " << t.axis << ", rate " << t.rate << ", angle " << t.angle
                                  << ", component " << i;
        }
    }
    std::cout << "omega dx/da against the long double cross product: at most " << worst << " ulp\n";
}

// The library's "grid-velocity-of-" F, read through the host's road, is the
// same velocity: each of kFrames frames turns at its own rate about its own
// axis and centre; the centroids of its cell zone and the coordinates of
// that zone's solver node zone are the points the tangent registry put
// there, and both zones' grid velocities are read.
TEST(GridVelocityOracle, LibraryGridVelocityIsTheAngleDerivative) {
    Database::clear();
    geomutil::ReferenceFrameDB<double>* frames = geomutil::getReferenceFrameDB<double>();
    std::mt19937_64 random(testSeed());
    const std::size_t perFrame = kCases / kFrames;
    double worstTangent = 0.0, worstCross = 0.0;
    Database().get<std::vector<std::string>>("/face-zones") = {};
    for (int f = 0; f < kFrames; ++f) {
        const std::string frame = "F" + std::to_string(f), zone = "/oracle/cells" + std::to_string(f);
        const std::string nodeZone = "/oracle/nodes" + std::to_string(f);
        // One frame, several points in it.
        std::vector<TurningPoint> cases(perFrame, randomTurningPoint(random));
        for (TurningPoint& t : cases) t.framePoint = randomPointAbout(t.axis, random);
        const TurningPoint& first = cases[0];
        frames->setItem(frame,
                        geomutil::frameFromPose(geomutil::rotationMatrix(first.axis, first.angle), first.centre));
        geomutil::FrameMotion<double> motion;
        motion.angularVelocity = first.angularVelocity();
        motion.centre = first.centre;
        frames->setMotion(frame, motion);

        std::vector<TangentMotion> expected;
        for (const TurningPoint& t : cases) expected.push_back(tangentMotion(t));
        Database db;
        for (const auto& [path, positions] : {std::pair{zone, "/centroid"}, std::pair{nodeZone, "/node-coord"}}) {
            db.makeDirAndParents(path);
            db.get<std::uint64_t>(path + "/size") = perFrame;
            const ArrayHandle<Array<Vec, DataArray<Vec>>> x =
                db.get<Array<Vec, DataArray<Vec>>>(path + positions, perFrame);
            for (std::size_t i = 0; i < perFrame; ++i) x->data[i] = expected[i].position;
        }
        db.get<std::string>(zone + "/solver-node-zone") = nodeZone;
        geomutil::KinematicVariables grid;
        grid.gridVelocity = true;
        setCellZoneKinematicsRecipes<double>(zone, {{frame, grid}});
        for (const std::string& path : {zone, nodeZone}) {
            SCOPED_TRACE(path);
            const ArrayHandle<Array<Vec, DataArray<Vec>>> velocity =
                getComputedArray<Vec>(path, "grid-velocity-of-" + frame, perFrame, false);
            for (std::size_t i = 0; i < perFrame; ++i) {
                const Vec& x = expected[i].position;
                const Wide lever[3] = {Wide(x[0]) - first.centre[0], Wide(x[1]) - first.centre[1],
                                       Wide(x[2]) - first.centre[2]};
                const WideVelocity cross = wideCross(first.angularVelocity(), lever);
                const Vec shifted(x[0] - first.centre[0], x[1] - first.centre[1], x[2] - first.centre[2]);
                const double crossScale = std::abs(first.rate) * norm(shifted);
                for (int k = 0; k < 3; ++k) {
                    const double offTangent =
                        ulpsOff(velocity->data[i][k], Wide(expected[i].velocity[k]), scaleOf(cases[i], x));
                    const double offCross = ulpsOff(velocity->data[i][k], cross.v[k], crossScale);
                    worstTangent = std::max(worstTangent, offTangent);
                    worstCross = std::max(worstCross, offCross);
                    EXPECT_LE(offTangent, kTangentUlps) << frame << " point " << i << " component " << k;
                    EXPECT_LE(offCross, kCrossUlps) << frame << " point " << i << " component " << k;
                }
            }
        }
        frames->removeItem(frame);
    }
    std::cout << "library grid velocity against omega dx/da: at most " << worstTangent
              << " ulp; against the long double cross product: at most " << worstCross << " ulp\n";
    Database::clear();
}

}  // namespace
}  // namespace recipes_test
