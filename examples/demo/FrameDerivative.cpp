// Tangent derivative of a mapped point against a central difference.
#include "FrameDerivative.h"

#include <GeomUtil/GeomUtil.h>

#include <algorithm>
#include <cmath>

namespace demo {
namespace {

// The frame's position map at `angle`, through a registry of our own so the
// process-wide one is not disturbed.
Vec3 mappedAt(const AxialFrame& frame, double angle, const Vec3& point) {
    geomutil::ReferenceFrameDB<double> frames;
    storeFrame(frames, frame, angle);
    return frames.transformPositionVector(point, frame.name, "GlobalReferenceFrame");
}

}  // namespace

MappedPointDerivative mappedPointDerivative(const AxialFrame& frame, const Vec3& point) {
    using T = Tangent<double, 2>;
    MappedPointDerivative result;
    result.point = point;

    // Positions are constants: their derivative with respect to the angle is 0.
    const Vector<T, 3> p{T(point[0]), T(point[1]), T(point[2])};
    const Vector<T, 3> mapped =
        geomutil::getReferenceFrameDB<T>()->transformPositionVector(p, frame.name, "GlobalReferenceFrame");

    // h balances truncation (h^2) against rounding (eps / h).
    result.step = 1e-5;
    const Vec3 ahead = mappedAt(frame, frame.angle + result.step, point);
    const Vec3 behind = mappedAt(frame, frame.angle - result.step, point);
    for (int k = 0; k < 3; ++k) {
        result.mapped[k] = mapped[k].value;
        result.derivative[k] = mapped[k].derivative;
        result.finiteDifference[k] = (ahead[k] - behind[k]) / (2.0 * result.step);
        const double e = std::abs(result.derivative[k] - result.finiteDifference[k]);
        result.error = std::isnan(e) ? e : std::max(result.error, e);
    }
    return result;
}

}  // namespace demo
