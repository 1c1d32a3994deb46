// frameFromPose: the item built from a frame's pose must map global
// coordinates to the frame's, checked against Rodrigues' formula written out
// with cos and sin (not the library's matrix or quaternion code), and for
// the tangent kind against a central difference in the angle.
#include "FrameTestSupport.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

using namespace frames_test;

// Builds a frame from an axis, an angle and an origin for each pose in a table, then maps a few
// points between that frame and the global one. The expected coordinates come from turned() and
// inFrame(), which work on plain doubles. One test checks values in both directions for both
// scalar kinds; the other seeds the angle with derivative 1 and checks the mapped derivatives.
// Mapping from "F" to the global name yields the frame's coordinates here, so the order of the
// names looks reversed against the result.
struct Pose {
    const char* what;
    double axis[3];  // unit length
    double angle;
    double origin[3];
};

// Makes (third, third, third) a unit vector, which turned() needs because it does not normalise
// the axis. It stands before poses because globals in one file are initialised in order.
const double third = 1.0 / std::sqrt(3.0);
const Pose poses[] = {
    {"the global frame itself", {0, 0, 1}, 0.0, {0, 0, 0}},
    {"30 degrees about z, origin off the axis", {0, 0, 1}, std::numbers::pi / 6, {2, 0, 0}},
    {"a quarter turn about x", {1, 0, 0}, std::numbers::pi / 2, {0, 1, -3}},
    {"a half turn about the diagonal", {third, third, third}, std::numbers::pi, {1, 2, 3}},
    {"a negative angle about y", {0, 1, 0}, -0.7, {-4, 0.5, 2}},
    {"a tiny angle", {0, 0, 1}, 1e-9, {5, 5, 5}},
};

const double points[][3] = {{0, 0, 0}, {1, 0, 0}, {0.3, -2, 7}, {-1, 4, 0.25}};

struct Plain {
    double x, y, z;
};

// Rodrigues: v turned by `angle` about the unit axis k.
Plain turned(const double (&k)[3], double angle, const Plain& v) {
    // The part of v along k stays fixed while the rest turns. For k = (0, 0, 1), a quarter turn
    // and v = (1, 0, 0), dot is 0 and cross is (0, 1, 0), so the result is (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    const double dot = k[0] * v.x + k[1] * v.y + k[2] * v.z;
    const Plain cross{k[1] * v.z - k[2] * v.y, k[2] * v.x - k[0] * v.z, k[0] * v.y - k[1] * v.x};
    return {v.x * c + cross.x * s + k[0] * dot * (1 - c), v.y * c + cross.y * s + k[1] * dot * (1 - c),
            v.z * c + cross.z * s + k[2] * dot * (1 - c)};
}

// Frame coordinates of the global point p: the inverse turn of p - origin.
Plain inFrame(const Pose& pose, double angle, const double (&p)[3]) {
    // The origin is subtracted before turning. With 30 degrees about z and origin (2, 0, 0), the
    // point (1, 0, 0) becomes (-1, 0, 0) and then about (-0.866, 0.5, 0). The angle is passed
    // apart from the pose so that the derivative test can vary it.
    return turned(pose.axis, -angle, {p[0] - pose.origin[0], p[1] - pose.origin[1], p[2] - pose.origin[2]});
}

template <class T>
geomutil::ReferenceFrameDB<T> registryWith(const Pose& pose, const T& angle) {
    // Axis and origin are constants, so a derivative in the result can come from the angle alone.
    const Vector<T, 3> axis(T(pose.axis[0]), T(pose.axis[1]), T(pose.axis[2]));
    const Vector<T, 3> origin(T(pose.origin[0]), T(pose.origin[1]), T(pose.origin[2]));
    geomutil::ReferenceFrameDB<T> registry;
    registry.setItem("F", geomutil::frameFromPose(geomutil::rotationMatrix(axis, angle), origin));
    return registry;
}

template <class T>
class FramePoseTest : public ::testing::Test {};
TYPED_TEST_SUITE(FramePoseTest, ScalarKinds);

TYPED_TEST(FramePoseTest, MapsGlobalCoordinatesToTheFramesAndBack) {
    using T = TypeParam;
    const std::string global = "GlobalReferenceFrame";
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.what);
        const geomutil::ReferenceFrameDB<T> registry = registryWith<T>(pose, T(pose.angle));
        for (const auto& p : points) {
            const Vector<T, 3> point{T(p[0]), T(p[1]), T(p[2])};
            const Plain position = inFrame(pose, pose.angle, p);
            // A direction is turned without subtracting the origin, so transformVariable has to
            // ignore the translation.
            const Plain direction = turned(pose.axis, -pose.angle, {p[0], p[1], p[2]});
            expectNear(registry.transformPositionVector(point, "F", global), position.x, position.y, position.z,
                       1e-14);
            expectNear(registry.transformVariable(point, "F", global), direction.x, direction.y, direction.z,
                       1e-14);
            // Back from frame coordinates to the global point.
            const Vector<T, 3> framePoint(T(position.x), T(position.y), T(position.z));
            // Starts from the independently computed position and not from the mapped result, so
            // errors in the two directions cannot cancel.
            expectNear(registry.transformPositionVector(framePoint, global, "F"), p[0], p[1], p[2], 1e-14);
        }
        // The frame's origin is its own (0, 0, 0).
        const Vector<T, 3> origin(T(pose.origin[0]), T(pose.origin[1]), T(pose.origin[2]));
        expectNear(registry.transformPositionVector(origin, "F", global), 0.0, 0.0, 0.0, 1e-14);
    }
}

TEST(FramePoseTangentTest, CarriesTheDerivativeInTheAngle) {
    const std::string global = "GlobalReferenceFrame";
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.what);
        const geomutil::ReferenceFrameDB<Td> registry = registryWith<Td>(pose, Td(pose.angle, 1.0));
        for (const auto& p : points) {
            const Vector<Td, 3> mapped =
                registry.transformPositionVector(Vector<Td, 3>(Td(p[0]), Td(p[1]), Td(p[2])), "F", global);
            // With the default step of 1e-6, rounding in values near 10 is divided by 2e-6 and
            // grows to about 1e-9; hence the tolerance of 1e-8 where the values themselves are
            // held to 1e-14.
            const double expected[3] = {
                centralDifference([&](double a) { return inFrame(pose, a, p).x; }, pose.angle),
                centralDifference([&](double a) { return inFrame(pose, a, p).y; }, pose.angle),
                centralDifference([&](double a) { return inFrame(pose, a, p).z; }, pose.angle)};
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(mapped[k].derivative, expected[k], 1e-8) << "component " << k;
        }
    }
}

}  // namespace
