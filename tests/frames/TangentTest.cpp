// Tangent<double,2>: each chain rule against a central difference, the sqrt
// guard, constants taking part in full, value-only comparison, text form.
#include "FrameTestSupport.h"

#include <cmath>
#include <limits>

namespace frames_test {
namespace {

// Both functions must hold the same formula with the same grouping, because the test compares
// their values for exact equality.
struct DerivativeCase {
    const char* name;
    std::function<Td(const Td&)> onTangent;
    std::function<double(double)> onDouble;
};

void PrintTo(const DerivativeCase& c, std::ostream* os) { *os << c.name; }

// Every operation is written once per scalar kind so that the double form is
// an independent oracle for the tangent's derivative.
const DerivativeCase kDerivativeCases[] = {
    {"sum", [](const Td& x) { return x + x * x; }, [](double x) { return x + x * x; }},
    {"difference", [](const Td& x) { return x * x - x * 3.0; }, [](double x) { return x * x - x * 3.0; }},
    {"product", [](const Td& x) { return (x * x) * x; }, [](double x) { return (x * x) * x; }},
    {"quotient", [](const Td& x) { return x / (x * x + 1.0); }, [](double x) { return x / (x * x + 1.0); }},
    {"constant over", [](const Td& x) { return 2.0 / x; }, [](double x) { return 2.0 / x; }},
    {"negation", [](const Td& x) { return -(x * x); }, [](double x) { return -(x * x); }},
    {"sqrt", [](const Td& x) { return sqrt(x * x + 2.0); }, [](double x) { return std::sqrt(x * x + 2.0); }},
    {"sin", [](const Td& x) { return sin(x * 2.0); }, [](double x) { return std::sin(x * 2.0); }},
    {"cos", [](const Td& x) { return cos(x * x); }, [](double x) { return std::cos(x * x); }},
};

class TangentDerivative : public ::testing::TestWithParam<DerivativeCase> {};

// Seeding x with derivative 1 makes the result's derivative df/dx. The sample points leave out
// zero, where the "constant over" case 2 / x has no finite value.
TEST_P(TangentDerivative, MatchesCentralDifference) {
    const DerivativeCase& c = GetParam();
    for (double x : {-1.3, 0.4, 0.9, 2.5}) {
        const Td r = c.onTangent(Td(x, 1.0));
        EXPECT_EQ(r.value, c.onDouble(x)) << "x = " << x;
        // The tolerance is absolute for small derivatives and relative for large ones. For the
        // product at x = 2.5 the derivative is 3 * 6.25 = 18.75, which allows an error of about
        // 2e-6.
        EXPECT_NEAR(r.derivative, centralDifference(c.onDouble, x), 1e-7 * (1.0 + std::abs(r.derivative)))
            << "x = " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, TangentDerivative, ::testing::ValuesIn(kDerivativeCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "constant over" becomes "constant_over". The
                             // names must also stay unique within the suite.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

// The plain rule x' / (2 sqrt(x)) would divide by zero at x = 0; the guarded one gives a large
// finite number. At 4 it must still give exactly 1 / (2 * 2) = 0.25.
TEST(Tangent, SqrtGuardsTheDivisorAtZero) {
    const Td atZero = sqrt(Td(0.0, 1.0));
    EXPECT_EQ(atZero.value, 0.0);
    EXPECT_EQ(atZero.derivative, 5e19);
    const Td atFour = sqrt(Td(4.0, 1.0));
    EXPECT_EQ(atFour.value, 2.0);
    EXPECT_EQ(atFour.derivative, 0.25);
}

TEST(Tangent, ConstantOperandTakesPartWithZeroDerivative) {
    // a * 0.5 has derivative a' * 0.5 + a * 0: an infinite value makes it NaN.
    const Td r = Td(std::numeric_limits<double>::infinity(), 1.0) * 0.5;
    EXPECT_TRUE(std::isinf(r.value));
    // The rule gives 1 * 0.5 + infinity * 0, and the second term is NaN. A shortcut that dropped
    // the constant's zero derivative would return 0.5 and fail here.
    EXPECT_TRUE(std::isnan(r.derivative));
}

// The larger derivative stands on the right both times: it must neither overturn 1 > 0 nor break
// the tie between equal values.
TEST(Tangent, ComparisonLooksAtValuesOnly) {
    EXPECT_TRUE(Td(1.0, 100.0) > Td(0.0, 500.0));
    EXPECT_FALSE(Td(1.0, 0.0) > Td(1.0, 5.0));
}

// Since -0.0 == 0.0, an equality check could not tell the two apart, hence signbit. Negation
// written as 0 - x would give +0 and fail.
TEST(Tangent, NegationFlipsTheSignBitOfZeros) {
    const Td r = -Td(0.0, 0.0);
    EXPECT_TRUE(std::signbit(r.value));
    EXPECT_TRUE(std::signbit(r.derivative));
    EXPECT_EQ(textOf(r), "[-0 , -0]");
}

TEST(Tangent, ConstructionAndTextForm) {
    EXPECT_EQ(textOf(Td(1.0)), "[1 , 0]");
    EXPECT_EQ(textOf(Td(2.0, 0.5)), "[2 , 0.5]");
    EXPECT_EQ(textOf(Td{}), "[0 , 0]");
    // The stream's precision must reach both parts, so a precision of 3 shortens 1/3 and 2/3 to
    // three significant digits each.
    std::ostringstream os;
    os.precision(3);
    os << Td(1.0 / 3.0, 2.0 / 3.0);
    EXPECT_EQ(os.str(), "[0.333 , 0.667]");
}

}  // namespace
}  // namespace frames_test
