// Quaternion algebra and the vector and quaternion text forms, over both
// scalar kinds.
#include "FrameTestSupport.h"

#include <cmath>
#include <iomanip>
#include <locale>

namespace frames_test {
namespace {

// Takes plain doubles and converts each one through T, so one table of numbers serves both scalar
// kinds.
template <class T>
Quaternion<T> q(double w, double x, double y, double z) {
    return {T(w), T(x), T(y), T(z)};
}

template <class T>
class QuaternionLaws : public ::testing::Test {};
TYPED_TEST_SUITE(QuaternionLaws, ScalarKinds);

TYPED_TEST(QuaternionLaws, HamiltonProductTable) {
    using T = TypeParam;
    struct Case {
        double a[4], b[4], r[4];
    };
    // Components run w, x, y, z. The last row uses every term of the product: w = 1*5 - 2*6 - 3*7
    // - 4*8 = -60 and x = 1*6 + 2*5 + 3*8 - 4*7 = 12. A sign slip that the unit rows miss shows up
    // there.
    const Case cases[] = {
        {{1, 0, 0, 0}, {0.5, -1, 2, 3}, {0.5, -1, 2, 3}},  // identity on the left
        {{0.5, -1, 2, 3}, {1, 0, 0, 0}, {0.5, -1, 2, 3}},  // identity on the right
        {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},        // i j = k
        {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, -1}},       // j i = -k
        {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}},        // j k = i
        {{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}},        // k i = j
        {{0, 1, 0, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}},       // i i = -1
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {-60, 12, 30, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(textOf(q<double>(c.a[0], c.a[1], c.a[2], c.a[3])) + " * " +
                     textOf(q<double>(c.b[0], c.b[1], c.b[2], c.b[3])));
        const Quaternion<T> r = q<T>(c.a[0], c.a[1], c.a[2], c.a[3]) * q<T>(c.b[0], c.b[1], c.b[2], c.b[3]);
        expectQuaternion(r, c.r[0], c.r[1], c.r[2], c.r[3]);
    }
}

// Regression: an in-place product that stored w before computing x read the
// new w and gave a wrong quaternion.
TYPED_TEST(QuaternionLaws, InPlaceProductReadsTheOldOperand) {
    using T = TypeParam;
    // Squaring makes both operands the same object. The right x is 1*2 + 2*1 = 4; with w already
    // overwritten by -28 it would be -28*2 + 2*(-28) = -112.
    Quaternion<T> a = q<T>(1, 2, 3, 4);
    a *= a;
    expectQuaternion(a, -28, 4, 6, 8);
}

TYPED_TEST(QuaternionLaws, ConjugateFlipsSignsToNegativeZero) {
    using T = TypeParam;
    const Quaternion<T> c = conjugate(q<T>(1, 0, 0, 0));
    // The sign bit is read directly because -0.0 == 0.0, so a comparison of values would pass
    // without the flip.
    EXPECT_TRUE(std::signbit(valueOf(c.x)) && std::signbit(valueOf(c.y)) && std::signbit(valueOf(c.z)));
    EXPECT_EQ(textOf(conjugate(q<double>(1, 0, 0, 0))), "(1,-0,-0,-0)");
}

TYPED_TEST(QuaternionLaws, RotateVector) {
    using T = TypeParam;
    const Vector<T, 3> v(T(1.5), T(-2.0), T(0.25));
    const Vector<T, 3> same = rotateVector(q<T>(1, 0, 0, 0), v);
    const Vector<T, 3> scaled = rotateVector(q<T>(2, 0, 0, 0), v);  // not normalised: n^2 = 4
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(valueOf(same[i]), valueOf(v[i]));
        EXPECT_EQ(valueOf(scaled[i]), 4.0 * valueOf(v[i]));
    }
    // h is both cos 45° and sin 45°, so (h, 0, 0, h) is a quarter turn about z and takes the x
    // direction to y. h is rounded, hence a near comparison instead of the exact ones above.
    const double h = std::sqrt(0.5);
    expectNear(rotateVector(q<T>(h, 0, 0, h), Vector<T, 3>(T(1.0), T(0.0), T(0.0))), 0, 1, 0);
}

// The default is not the identity (1,0,0,0), so code that wants no rotation must say so. The
// variable has no braces, since value initialisation could zero the members by itself and hide an
// undefined default.
TYPED_TEST(QuaternionLaws, DefaultIsAllZeros) {
    // Regression: the tangent kind's default left the components undefined.
    Quaternion<TypeParam> z;
    expectQuaternion(z, 0, 0, 0, 0);
}

TEST(QuaternionText, IdentityOfEachKind) {
    EXPECT_EQ(textOf(q<double>(1, 0, 0, 0)), "(1,0,0,0)");
    EXPECT_EQ(textOf(q<Td>(1, 0, 0, 0)), "([1 , 0],[0 , 0],[0 , 0],[0 , 0])");
}

TEST(QuaternionText, TakesPrecisionAndPadsTheWholeText) {
    const Quaternion<double> half(0.70710678, 0, 0, 0.70710678);
    std::ostringstream precise;
    precise << std::setprecision(3) << half;
    EXPECT_EQ(precise.str(), "(0.707,0,0,0.707)");

    std::ostringstream padded;
    // The text is 17 characters long, so a width of 20 puts three stars in front of the bracket.
    // Written piece by piece to the stream, the width would be spent on the first piece alone. The
    // bar after it is unpadded, which shows the width was used up.
    padded << std::setprecision(3) << std::setfill('*') << std::setw(20) << half << '|';
    EXPECT_EQ(padded.str(), "***(0.707,0,0,0.707)|");
}

TEST(QuaternionText, TakesFlagsAndLocale) {
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    std::ostringstream os;
    // The locale owns the facet and deletes it, so there is no delete here.
    os.imbue(std::locale(os.getloc(), new CommaPoint));
    os << std::fixed << std::setprecision(1) << q<double>(0.5, 1, 0, -2);
    // The decimal comma looks like the separator: the four numbers are 0,5 then 1,0 then 0,0 then
    // -2,0.
    EXPECT_EQ(os.str(), "(0,5,1,0,0,0,-2,0)");
}

TEST(VectorText, EachKind) {
    EXPECT_EQ(textOf(Vector<double, 3>()), "{0, 0, 0}");
    EXPECT_EQ(textOf(Vector<Td, 3>()), "{[0 , 0], [0 , 0], [0 , 0]}");
    EXPECT_EQ(textOf(Vector<Td, 3>(Td(1.0), Td(0.0), Td(2.0, 0.5))), "{[1 , 0], [0 , 0], [2 , 0.5]}");
}

TEST(VectorLayout, ExactlyThreeContiguousComponents) {
    // No padding and no extra members: an array of vectors is then a plain run of components.
    static_assert(sizeof(Vector<double, 3>) == 3 * sizeof(double));
    static_assert(sizeof(Vector<std::complex<double>, 3>) == 3 * sizeof(std::complex<double>));
    static_assert(Vector<double, 3>::dimension == 3);
    const Vector<std::complex<double>, 3> zero;
    EXPECT_EQ(zero[2], std::complex<double>(0.0, 0.0));
    const Vector<double, 3> a(1, 2, 3), b(0.5, 0.5, 0.5);
    expectNear(a + b, 1.5, 2.5, 3.5, 0.0);
    expectNear(a - b, 0.5, 1.5, 2.5, 0.0);
    // Negation has to flip the sign bit; computed as 0 - x it would give +0.
    EXPECT_TRUE(std::signbit((-Vector<double, 3>())[1]));
}

}  // namespace
}  // namespace frames_test
