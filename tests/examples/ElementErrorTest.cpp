// The demo's error measure: the checks pass or fail on it, so a measure that
// loses a NaN or scales wrongly would let a broken variant through.
#include "support/ElementError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

using demo::ComplexVec3;
using demo::keepWorstError;
using demo::Vec3;
using C = std::complex<double>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct RealCase {
    std::string name;
    double worstBefore;
    Vec3 got;
    Vec3 expected;
    double worstAfter;  // NaN: must be NaN
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class RealError : public testing::TestWithParam<RealCase> {};

TEST_P(RealError, FoldsIntoTheWorst) {
    const RealCase& c = GetParam();
    double worst = c.worstBefore;
    keepWorstError(worst, c.got, c.expected);
    if (std::isnan(c.worstAfter)) EXPECT_TRUE(std::isnan(worst)) << worst;
    else EXPECT_DOUBLE_EQ(worst, c.worstAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealError,
    testing::Values(RealCase{"exact", 0.0, {1, 2, 3}, {1, 2, 3}, 0.0},
                    // Below 1 in size the error is absolute...
                    RealCase{"absoluteBelowOne", 0.0, {0.5, 0, 0}, {0.25, 0, 0}, 0.25},
                    // ...above, relative to the largest expected component.
                    RealCase{"relativeToLargest", 0.0, {10, 0, 4}, {10, 0, 2}, 0.2},
                    RealCase{"smallerKeepsWorst", 0.5, {1, 0, 0}, {1.1, 0, 0}, 0.5},
                    RealCase{"largerRaisesWorst", 0.01, {1.5, 0, 0}, {1, 0, 0}, 0.5},
                    RealCase{"nanInGot", 0.0, {1, nan, 0}, {1, 0, 0}, nan},
                    RealCase{"nanInLastComponent", 0.0, {1, 0, nan}, {1, 0, 0}, nan},
                    RealCase{"nanSticks", nan, {1, 0, 0}, {2, 0, 0}, nan}),
    [](const testing::TestParamInfo<RealCase>& info) { return info.param.name; });

// Regression: the imaginary parts' error was folded in with std::max, which
// drops a NaN second operand, so a variant with NaN imaginary parts passed.
TEST(ComplexError, NanInTheImaginaryPartsCounts) {
    double worst = 0.0;
    const ComplexVec3 expected{C(1, 1), C(0, 0), C(0, 0)};
    keepWorstError(worst, ComplexVec3{C(1, nan), C(0, 0), C(0, 0)}, expected);
    EXPECT_TRUE(std::isnan(worst)) << worst;
}

TEST(ComplexError, TheWorseOfTheTwoPartsCounts) {
    double worst = 0.0;
    keepWorstError(worst, ComplexVec3{C(1.0, 0.5), C(0, 0), C(0, 0)}, ComplexVec3{C(1.0, 0.0), C(0, 0), C(0, 0)});
    EXPECT_DOUBLE_EQ(worst, 0.5);
    keepWorstError(worst, ComplexVec3{C(0.75, 0.0), C(0, 0), C(0, 0)}, ComplexVec3{C(0.0, 0.0), C(0, 0), C(0, 0)});
    EXPECT_DOUBLE_EQ(worst, 0.75);
}

}  // namespace
