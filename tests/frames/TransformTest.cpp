// geomutil::Transform<T>: quaternion from a matrix (candidates, ties, sign,
// every branch on a general turn), mapping, composition, inversion and
// Print, over both scalar kinds.
#include "FrameTestSupport.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <type_traits>

namespace frames_test {
namespace {

using geomutil::Transform;

// Each row pairs a 3x3 matrix, listed row by row, with the quaternion it must yield in the order
// w, x, y, z. The first row of a matrix therefore gives the x component of the mapped vector.
struct MatrixCase {
    const char* name;
    double m[9];
    double q[4];  // exact expected components
};

// The component that comes from the square root and those divided by it round differently, so the
// two constants differ in their last digit. Merging them into one would break the exact
// expectations in the table.
const double kHalf = 0.7071067811865476;  // sqrt(2) * 0.5
const double kQuarter = 0.7071067811865475;  // 2 * (0.25 / kHalf)

// The candidates are the trace and, for each axis, its diagonal element minus the other two. For
// diag(1,-1,-1) they are -1, 3, -1, -1, so x wins with sqrt(3 + 1) * 0.5 = 1. The zero matrix
// gives sqrt(0 + 1) * 0.5 = 0.5 for w.
const MatrixCase kMatrixCases[] = {
    {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0}},
    // c0 = c3 = 1: the tie keeps the trace candidate.
    {"quarter turn about z", {0, -1, 0, 1, 0, 0, 0, 0, 1}, {kHalf, 0, 0, kQuarter}},
    {"diag(1,-1,-1)", {1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 1, 0, 0}},
    {"diag(-1,1,-1)", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 1, 0}},
    {"diag(-1,-1,1)", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0, 1}},
    // c1 = c2 = 1: the tie keeps x as the square-root component.
    {"half turn about x+y", {0, 1, 0, 1, 0, 0, 0, 0, -1}, {0, kHalf, kQuarter, 0}},
    // All four candidates tie at zero.
    {"zero matrix", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0.5, 0, 0, 0}},
};

template <class T>
class TransformLaws : public ::testing::Test {};
TYPED_TEST_SUITE(TransformLaws, ScalarKinds);

TYPED_TEST(TransformLaws, QuaternionFromMatrixCandidates) {
    using T = TypeParam;
    for (const MatrixCase& c : kMatrixCases) {
        SCOPED_TRACE(c.name);
        const Transform<T> t(matrix<T>(c.m), Vector<T, 3>(T(1.0), T(2.0), T(3.0)));
        expectQuaternion(t.quaternion, c.q[0], c.q[1], c.q[2], c.q[3]);
        // The constructor's vector must come back as the origin, while the offset starts at zero
        // until setOffset is called.
        expectNear(t.origin(), 1, 2, 3, 0.0);
        expectNear(t.offset, 0, 0, 0, 0.0);
    }
}

// General turns, one for each candidate that can win: every component of the
// quaternion is well away from zero, so every term of the winning branch
// shows in the result (a pure turn about an axis hides all but one).
struct BranchCase {
    const char* name;
    double axis[3];  // unit length
    double angle;
    int largest;  // index of the winning component: w, x, y, z
};

// The components are cos(angle / 2) and axis * sin(angle / 2). For "x largest" that is about 0.27,
// 0.77, 0.35, -0.46. A new row needs a unit axis, a clear winner and no component near zero.
const BranchCase kBranchCases[] = {
    {"w largest", {0.36, -0.48, 0.8}, 0.9, 0},
    {"x largest", {0.8, 0.36, -0.48}, 2.6, 1},
    {"y largest", {-0.36, 0.8, 0.48}, -2.6, 2},
    {"z largest", {0.48, -0.36, 0.8}, 2.9, 3},
};

// The check compares mapped vectors rather than quaternion components, because q and -q describe
// the same rotation and either sign is correct here.
TYPED_TEST(TransformLaws, EveryCandidateBranchRotatesLikeItsMatrix) {
    using T = TypeParam;
    for (const BranchCase& c : kBranchCases) {
        SCOPED_TRACE(c.name);
        // With the tangent kind the angle carries derivative 1, so the matrix
        // holds dR/da and the mapped vector must carry (dR/da) v.
        T angle = T(c.angle);
        if constexpr (std::is_same_v<T, Td>) angle.derivative = 1.0;
        const SquareTensor<T, 3> m =
            geomutil::rotationMatrix(Vector<T, 3>(T(c.axis[0]), T(c.axis[1]), T(c.axis[2])), angle);
        const Transform<T> t(m, Vector<T, 3>());

        const double q[4] = {valueOf(t.quaternion.w), valueOf(t.quaternion.x), valueOf(t.quaternion.y),
                             valueOf(t.quaternion.z)};
        // Magnitudes decide, as the sign may be flipped: in the "y largest" row the half-angle
        // formula gives y = 0.8 * sin(-1.3), about -0.77, while a square root yields the positive
        // value.
        int largest = 0;
        for (int k = 1; k < 4; ++k)
            if (std::abs(q[k]) > std::abs(q[largest])) largest = k;
        EXPECT_EQ(largest, c.largest);
        // This guards the table itself. The tightest row is "z largest", where w is cos(1.45),
        // about 0.12.
        for (double component : q) EXPECT_GT(std::abs(component), 0.1);

        // The three unit vectors each pick out one column of the matrix, and the last vector mixes
        // all of them.
        for (const Vector<T, 3>& v : {Vector<T, 3>(T(1.0), T(0.0), T(0.0)), Vector<T, 3>(T(0.0), T(1.0), T(0.0)),
                                      Vector<T, 3>(T(0.0), T(0.0), T(1.0)), Vector<T, 3>(T(0.4), T(-1.1), T(2.3))}) {
            const Vector<T, 3> rotated = t.transformVariable(v);
            for (std::size_t i = 0; i < 3; ++i) {
                const T expected = m(i, 0) * v[0] + m(i, 1) * v[1] + m(i, 2) * v[2];
                EXPECT_NEAR(valueOf(rotated[i]), valueOf(expected), 1e-14) << "component " << i;
                EXPECT_NEAR(derivativeOf(rotated[i]), derivativeOf(expected), 1e-14) << "component " << i;
            }
        }
    }
}

TYPED_TEST(TransformLaws, QuaternionSignIsNotAdjusted) {
    using T = TypeParam;
    // About x by -170 degrees: x is the square-root component, so w < 0.
    const double a = -170.0 * std::numbers::pi / 180.0;
    const double m[9] = {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)};
    const Transform<T> t(matrix<T>(m), Vector<T, 3>());
    // The half-angle formula gives w = cos(-85 degrees), about 0.087, and x about -0.996. The
    // square root makes x positive, so both signs flip and w becomes about -0.087.
    EXPECT_NEAR(valueOf(t.quaternion.w), -std::cos(a / 2.0), 1e-15);
    EXPECT_NEAR(valueOf(t.quaternion.x), -std::sin(a / 2.0), 1e-15);
    EXPECT_LT(valueOf(t.quaternion.w), 0.0);
}

TYPED_TEST(TransformLaws, PositionsGetTheOffsetNotTheOrigin) {
    using T = TypeParam;
    // The origin is deliberately large: if it leaked into a mapped position, x would be off by 10.
    Transform<T> t(matrix<T>(kQuarterTurnZ), Vector<T, 3>(T(10.0), T(0.0), T(0.0)));
    const Vector<T, 3> x(T(1.0), T(0.0), T(0.0));
    expectNear(t.transformVariable(x), 0, 1, 0);
    expectNear(t.transformPositionVector(x), 0, 1, 0);
    t.setOffset(Vector<T, 3>(T(0.0), T(0.0), T(5.0)));
    // Rotation comes first, then the offset is added: (1, 0, 0) turns to (0, 1, 0) and ends at (0,
    // 1, 5). The plain variable mapping below must still ignore the offset.
    expectNear(t.transformPositionVector(x), 0, 1, 5);
    expectNear(t.transformVariable(x), 0, 1, 0);
}

TYPED_TEST(TransformLaws, CompositionAppliesTheOtherRotationAfter) {
    using T = TypeParam;
    const double aboutX[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    Transform<T> a(matrix<T>(kQuarterTurnZ), Vector<T, 3>(T(1.0), T(2.0), T(3.0)));
    a.setOffset(Vector<T, 3>(T(7.0), T(8.0), T(9.0)));
    const Transform<T> b(matrix<T>(aboutX), Vector<T, 3>(T(0.5), T(0.5), T(0.5)));
    const Vector<T, 3> v(T(0.3), T(-1.2), T(2.0));

    const Transform<T> sum = a + b;
    // Quarter turns about different axes do not commute, so a swapped order shows. Here v goes to
    // (1.2, 0.3, 2) and then to (1.2, -2, 0.3); with b first it would end at (2, 0.3, -1.2).
    const Vector<T, 3> viaBoth = b.transformVariable(a.transformVariable(v));
    expectNear(sum.transformVariable(v), valueOf(viaBoth[0]), valueOf(viaBoth[1]), valueOf(viaBoth[2]));
    // Origins add component by component, without being rotated: 1 + 0.5 = 1.5.
    expectNear(sum.origin(), 1.5, 2.5, 3.5, 0.0);
    expectNear(sum.offset, 7, 8, 9, 0.0);

    // a - b undoes b's rotation after a's: (a - b) + b rotates like a.
    const Transform<T> diff = a - b;
    expectNear((diff + b).transformVariable(v), valueOf(a.transformVariable(v)[0]),
               valueOf(a.transformVariable(v)[1]), valueOf(a.transformVariable(v)[2]));
    expectNear(diff.origin(), 0.5, 1.5, 2.5, 0.0);
    expectNear(diff.offset, 7, 8, 9, 0.0);

    Transform<T> inPlace = a;
    // The compound operators must return the object itself, not a copy, so that calls can be
    // chained.
    EXPECT_EQ(&(inPlace += b), &inPlace);
    EXPECT_EQ(valueOf(inPlace.quaternion.z), valueOf(sum.quaternion.z));
    EXPECT_EQ(&(inPlace -= b), &inPlace);
}

TYPED_TEST(TransformLaws, InversionKeepsTheOffset) {
    using T = TypeParam;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Transform<T> t(matrix<T>(identity), Vector<T, 3>(T(1.0), T(2.0), T(3.0)));
    t.setOffset(Vector<T, 3>(T(4.0), T(5.0), T(6.0)));
    const Transform<T> inverse = t.getInvertedTransform();
    expectQuaternion(inverse.quaternion, 1, -0.0, -0.0, -0.0);
    // Floating-point comparison treats 0.0 and -0.0 as equal, so only the sign bit proves that the
    // component was negated.
    EXPECT_TRUE(std::signbit(valueOf(inverse.quaternion.x)));
    expectNear(inverse.origin(), -1, -2, -3, 0.0);
    expectNear(inverse.offset, 4, 5, 6, 0.0);
    expectNear(t.origin(), 1, 2, 3, 0.0);  // the original is untouched
    // invert changes the object in place, so it has to come after the check that
    // getInvertedTransform left t alone.
    t.invert();
    expectNear(t.origin(), -1, -2, -3, 0.0);
}

TYPED_TEST(TransformLaws, ComplexVectorsRotateRealAndImaginaryParts) {
    using T = TypeParam;
    using C = std::complex<T>;
    const Transform<T> t(matrix<T>(kQuarterTurnZ), Vector<T, 3>());
    const Vector<C, 3> v(C(T(1.0), T(0.0)), C(T(0.0), T(2.0)), C(T(3.0), T(0.0)));
    const Vector<C, 3> r = t.transformVariable(v);
    const Vector<T, 3> re = t.transformVariable(Vector<T, 3>(T(1.0), T(0.0), T(3.0)));
    const Vector<T, 3> im = t.transformVariable(Vector<T, 3>(T(0.0), T(2.0), T(0.0)));
    for (int i = 0; i < 3; ++i) {
        // Exact equality holds the complex mapping to the same rounding as two separate real
        // mappings.
        EXPECT_EQ(valueOf(r[i].real()), valueOf(re[i]));
        EXPECT_EQ(valueOf(r[i].imag()), valueOf(im[i]));
    }
    expectNear(Vector<T, 3>(r[0].imag(), r[1].imag(), r[2].imag()), -2, 0, 0);

    const Vector<C, 3> realOnly(C(T(1.0)), C(T(2.0)), C(T(3.0)));
    for (const C& c : t.transformVariable(realOnly).v) EXPECT_EQ(valueOf(c.imag()), 0.0);
}

TYPED_TEST(TransformLaws, ScalarsPassUnchanged) {
    using T = TypeParam;
    const Transform<T> t(matrix<T>(kQuarterTurnZ), Vector<T, 3>());
    EXPECT_EQ(valueOf(t.transformVariable(T(2.5))), 2.5);
    const std::complex<T> c(T(1.5), T(-0.5));
    EXPECT_EQ(valueOf(t.transformVariable(c).real()), 1.5);
    EXPECT_EQ(valueOf(t.transformVariable(c).imag()), -0.5);
}

TYPED_TEST(TransformLaws, DefaultIsAllZeros) {
    // Regression: the tangent kind's default quaternion was left undefined.
    using T = TypeParam;
    const Transform<T> t;
    expectQuaternion(t.quaternion, 0, 0, 0, 0);
    // A zero quaternion is not a rotation: it maps every vector to zero, and the default offset
    // adds nothing.
    expectNear(t.transformPositionVector(Vector<T, 3>(T(1.0), T(2.0), T(3.0))), 0, 0, 0, 0.0);
    // The squares sum to 1.5625, so this quaternion is not of unit length; the constructor must
    // store the scalars as given, without normalizing.
    const Transform<T> fromScalars(T(0.5), T(-0.5), T(0.25), T(1.0));
    expectQuaternion(fromScalars.quaternion, 0.5, -0.5, 0.25, 1.0);
    expectNear(fromScalars.origin(), 0, 0, 0, 0.0);
}

TEST(TransformPrint, TwoLinesWithPrefixAndNoOffset) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Transform<double> t(matrix<double>(identity), Vector<double, 3>(1.0, 2.0, 3.0));
    // An offset distinct from the origin would be noticed if Print wrote it.
    t.setOffset(Vector<double, 3>(9.0, 9.0, 9.0));
    std::ostringstream os;
    t.Print(os, "   ");
    EXPECT_EQ(os.str(), "   Quaternion: (1,0,0,0)\n   Vector: {1, 2, 3}\n");

    std::ostringstream inverted;
    t.getInvertedTransform().Print(inverted, "");
    EXPECT_EQ(inverted.str(), "Quaternion: (1,-0,-0,-0)\nVector: {-1, -2, -3}\n");

    const Transform<Td> tangent(matrix<Td>(identity), Vector<Td, 3>(Td(1.0), Td(2.0, 0.5), Td(3.0)));
    std::ostringstream tangentText;
    tangent.Print(tangentText, "> ");
    EXPECT_EQ(tangentText.str(),
              "> Quaternion: ([1 , 0],[0 , 0],[0 , 0],[0 , 0])\n> Vector: {[1 , 0], [2 , 0.5], [3 , 0]}\n");
}

TEST(TransformTangent, AngleDerivativeReachesTheQuaternion) {
    // Rotation about z by an angle of value 0 and derivative 1.
    const SquareTensor<Td, 3> m(Td(1, 0), Td(0, -1), Td(0, 0), Td(0, 1), Td(1, 0), Td(0, 0), Td(0, 0), Td(0, 0),
                                Td(1, 0));
    const Transform<Td> t(m, Vector<Td, 3>());
    const Quaternion<Td>& q = t.quaternion;
    EXPECT_EQ(q.w.value, 1.0);
    EXPECT_EQ(q.w.derivative, 0.0);
    EXPECT_EQ(q.x.value, 0.0);
    EXPECT_EQ(q.x.derivative, 0.0);
    EXPECT_EQ(q.y.value, 0.0);
    EXPECT_EQ(q.y.derivative, 0.0);
    EXPECT_EQ(q.z.value, 0.0);
    // With w = 1, z is (m10 - m01) * 0.25, so its derivative is (1 - (-1)) * 0.25 = 0.5.
    EXPECT_EQ(q.z.derivative, 0.5);  // d/da sin(a / 2) at 0
}

}  // namespace
}  // namespace frames_test
