// The error measure of the checks: one element of a computed array against
// its expected value, relative to max(1, |expected|) component-wise, folded
// into the largest error seen so far. A NaN anywhere, in the real or the
// imaginary parts, makes the result NaN, so that the check fails.
#pragma once

#include "HostArrays.h"
#include "support/CheckLog.h"

#include <algorithm>
#include <cmath>

namespace demo {

/// Raises `worst` to the element's error. The division is made only when the
/// error is a new worst, which is rare: it would otherwise cost more than the
/// comparison itself.
inline void keepWorstError(double& worst, const Vec3& got, const Vec3& expected) {
    double error = 0.0, scale = 1.0;
    for (int k = 0; k < 3; ++k) {
        keepWorst(error, std::abs(got[k] - expected[k]));
        scale = std::max(scale, std::abs(expected[k]));
    }
    if (std::isnan(error)) worst = error;
    else if (error > worst * scale) worst = error / scale;
}

/// The real and the imaginary parts count alike.
inline void keepWorstError(double& worst, const ComplexVec3& got, const ComplexVec3& expected) {
    keepWorstError(worst, Vec3{got[0].real(), got[1].real(), got[2].real()},
                   Vec3{expected[0].real(), expected[1].real(), expected[2].real()});
    keepWorstError(worst, Vec3{got[0].imag(), got[1].imag(), got[2].imag()},
                   Vec3{expected[0].imag(), expected[1].imag(), expected[2].imag()});
}

}  // namespace demo
