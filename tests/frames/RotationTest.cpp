// geomutil::rotationMatrix: the quarter turn, rotation laws, and tangent
// derivatives through the matrix, the quaternion and frame-to-frame mapping.
#include "FrameTestSupport.h"

#include <cmath>
#include <numbers>

namespace frames_test {
namespace {

using geomutil::ReferenceFrameDB;
using geomutil::rotationMatrix;
using geomutil::Transform;

// A quarter turn has exact entries of 0 and ±1, yet the comparison needs a tolerance: pi / 2 is
// rounded in double, so its cosine comes out near 6e-17 instead of zero.
TEST(Rotation, QuarterTurnAboutZ) {
    const SquareTensor<double, 3> r = rotationMatrix(Vector<double, 3>(0.0, 0.0, 1.0), std::numbers::pi / 2.0);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(r[k], kQuarterTurnZ[k], 1e-15) << "element " << k;
    const Transform<double> t(r, Vector<double, 3>());
    // A turn by angle a about z has the quaternion w = cos(a / 2), z = sin(a / 2); at 90 degrees
    // both are sqrt(0.5), about 0.7071.
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(t.quaternion.w, h, 1e-15);
    EXPECT_NEAR(t.quaternion.z, h, 1e-15);
    expectNear(t.transformVariable(Vector<double, 3>(1.0, 0.0, 0.0)), 0, 1, 0);
}

// Only the angle carries derivative 1, so each element's derivative is taken with respect to the
// angle. At angle 0 the sine is 0 with derivative 1 and the cosine is 1 with derivative 0, which
// makes exact comparison possible: element 1 is -sin, giving -1, and element 3 is +sin, giving 1.
TEST(Rotation, TangentAngleGivesTheDerivativeMatrix) {
    const SquareTensor<Td, 3> r = rotationMatrix(Vector<Td, 3>(Td(0.0), Td(0.0), Td(1.0)), Td(0.0, 1.0));
    const double values[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double derivatives[9] = {0, -1, 0, 1, 0, 0, 0, 0, 0};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(r[k].value, values[k]) << "element " << k;
        EXPECT_EQ(r[k].derivative, derivatives[k]) << "element " << k;
    }
}

struct AxisAngle {
    double axis[3];
    double angle;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AxisAngle; otherwise a failing sample is shown as raw bytes.
void PrintTo(const AxisAngle& c, std::ostream* os) {
    *os << "axis (" << c.axis[0] << ", " << c.axis[1] << ", " << c.axis[2] << "), angle " << c.angle;
}

Vector<double, 3> unit(const double (&a)[3]) {
    const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return {a[0] / n, a[1] / n, a[2] / n};
}

// The axes need not be unit, since the tests pass them through unit(), but a zero axis would
// divide by zero there. Keep angles within [-pi, pi], because the check on w expects cos(angle /
// 2) not to be negative. At 3.1, w is small, about 0.02; at 1e-9 the cosine rounds to 1 and only
// the sine terms show the turn.
const AxisAngle kAxisAngles[] = {
    {{1, 0, 0}, 0.3}, {{0, 1, 0}, -2.0}, {{1, 2, 3}, 0.7}, {{-1, 0.5, 0.25}, 3.1}, {{0, 0, 1}, 1e-9},
};

class RotationLaws : public ::testing::TestWithParam<AxisAngle> {};

TEST_P(RotationLaws, ProperRotationKeepingTheAxis) {
    const Vector<double, 3> axis = unit(GetParam().axis);
    const SquareTensor<double, 3> r = rotationMatrix(axis, GetParam().angle);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = 0.0;  // (R R^T)(i, j)
            for (int k = 0; k < 3; ++k) dot += r(i, k) * r(j, k);
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-15);
        }
        // R times the axis must give the axis back, since a rotation leaves its own axis fixed.
        EXPECT_NEAR(r(i, 0) * axis[0] + r(i, 1) * axis[1] + r(i, 2) * axis[2], axis[i], 1e-15);
    }
    // The quaternion from the matrix rotates like the matrix.
    const Transform<double> t(r, Vector<double, 3>());
    const Vector<double, 3> v(0.4, -1.1, 2.3);
    const Vector<double, 3> rv = t.transformVariable(v);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rv[i], r(i, 0) * v[0] + r(i, 1) * v[1] + r(i, 2) * v[2], 1e-14);
    // q and -q describe the same rotation, so the sign of w is left open. For the angle -2.0 the
    // expected size is cos(-1), about 0.5403.
    EXPECT_NEAR(std::abs(t.quaternion.w), std::cos(GetParam().angle / 2.0), 1e-15);
}

// The tangent results against a central difference of the double results.
TEST_P(RotationLaws, TangentDerivativesMatchCentralDifference) {
    const Vector<double, 3> axis = unit(GetParam().axis);
    const Vector<Td, 3> tangentAxis{Td(axis[0]), Td(axis[1]), Td(axis[2])};
    const double angle = GetParam().angle;
    const Vector<double, 3> origin(1.0, -2.0, 0.5);
    const Vector<double, 3> v(0.4, -1.1, 2.3);

    const SquareTensor<Td, 3> r = rotationMatrix(tangentAxis, Td(angle, 1.0));
    for (int k = 0; k < 9; ++k) {
        const double d = centralDifference([&](double a) { return rotationMatrix(axis, a)[k]; }, angle);
        EXPECT_NEAR(r[k].derivative, d, 1e-8) << "element " << k;
    }

    ReferenceFrameDB<Td> tangentDb;
    // The origin enters as constants, so any derivative in the mapped results comes from the
    // rotation alone.
    tangentDb.updateOrAddItem("F", r, Vector<Td, 3>(Td(origin[0]), Td(origin[1]), Td(origin[2])));
    const Vector<Td, 3> tv{Td(v[0]), Td(v[1]), Td(v[2])};
    const Vector<Td, 3> toGlobal = tangentDb.transformPositionVector(tv, "F", "GlobalReferenceFrame");
    const Vector<Td, 3> fromGlobal = tangentDb.transformVariable(tv, "GlobalReferenceFrame", "F");
    const Quaternion<Td> q = tangentDb.getItem("F").quaternion;
    for (int i = 0; i < 3; ++i) {
        // Builds a fresh double registry for each angle, so that the difference covers the whole
        // path from matrix through frame to mapped component i. The frame names are in the same
        // order as in the tangent calls above.
        const auto plain = [&](double a, bool position) {
            ReferenceFrameDB<double> db;
            db.updateOrAddItem("F", rotationMatrix(axis, a), origin);
            return position ? db.transformPositionVector(v, "F", "GlobalReferenceFrame")[i]
                            : db.transformVariable(v, "GlobalReferenceFrame", "F")[i];
        };
        EXPECT_NEAR(toGlobal[i].derivative, centralDifference([&](double a) { return plain(a, true); }, angle), 1e-8);
        EXPECT_NEAR(fromGlobal[i].derivative, centralDifference([&](double a) { return plain(a, false); }, angle),
                    1e-8);
    }
    // Up to sign w is cos(angle / 2), so its derivative has the size of sin(angle / 2) / 2, for
    // example about 0.5 at 3.1.
    const auto plainW = [&](double a) { return Transform<double>(rotationMatrix(axis, a), origin).quaternion.w; };
    const double qw = centralDifference(plainW, angle);
    EXPECT_NEAR(q.w.derivative, qw, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Samples, RotationLaws, ::testing::ValuesIn(kAxisAngles));

}  // namespace
}  // namespace frames_test
