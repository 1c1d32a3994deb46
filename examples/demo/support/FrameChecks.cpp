// Alias and derivative checks of the frame registries.
#include "support/FrameChecks.h"

#include "support/TextFormat.h"

#include <GeomUtil/GeomUtil.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace demo {
namespace {

constexpr double derivativeTolerance = 1e-8;  // absolute, tangent against finite difference

// The frame's position map at `angle`, through a registry of our own so the
// process-wide one is not disturbed.
Vec3 mappedAt(const AxialFrame& frame, double angle, const Vec3& point, StoreFrame store) {
    // The registry lives only for this call, so each angle starts from an empty one and nothing
    // stored for one angle can affect the next.
    geomutil::ReferenceFrameDB<double> frames;
    store(frames, frame, angle);
    return frames.transformPositionVector(point, frame.name, "GlobalReferenceFrame");
}

}  // namespace

void checkAlias(const std::string& alias, const std::string& frame, CheckLog& checks) {
    const auto viaAlias = geomutil::getReferenceFrameDB<double>()->getItem(alias);
    const auto direct = geomutil::getReferenceFrameDB<double>()->getItem(frame);
    const auto tangentAlias = geomutil::getReferenceFrameDB<Tangent<double, 2>>()->getItem(alias);
    const auto tangentDirect = geomutil::getReferenceFrameDB<Tangent<double, 2>>()->getItem(frame);
    // The comparisons are exact, without a tolerance: an alias should lead to the very same stored
    // transform, so even the last bit must agree. A NaN compares unequal to itself and fails the
    // check.
    bool same = true;
    for (int k = 0; k < 3; ++k) {
        same = same && viaAlias.origin()[k] == direct.origin()[k];
        same = same && tangentAlias.origin()[k].value == tangentDirect.origin()[k].value;
    }
    // For a turn about the z axis the quaternion's x and y parts are zero, so w and z are enough.
    // The tangent's z derivative is compared too, which shows that the alias carries the
    // dependence on the angle and not just the value.
    same = same && viaAlias.quaternion.w == direct.quaternion.w && viaAlias.quaternion.z == direct.quaternion.z &&
           tangentAlias.quaternion.z.derivative == tangentDirect.quaternion.z.derivative;
    checks.record("alias \"" + alias + "\" resolves to \"" + frame + "\" in both registries", same,
                  same ? "same quaternion and origin" : "different transforms");
}

void checkDerivative(const AxialFrame& frame, const TangentVec3& point, const TangentVec3& mapped, StoreFrame store,
                     CheckLog& checks, std::ostream& os) {
    // Only the values are taken: the finite difference runs in plain doubles, and the derivative
    // parts of the point are left out of it.
    const Vec3 global{point[0].value, point[1].value, point[2].value};
    // h balances truncation (h^2) against rounding (eps / h).
    const double h = 1e-5;
    const Vec3 ahead = mappedAt(frame, frame.angle + h, global, store);
    const Vec3 behind = mappedAt(frame, frame.angle - h, global, store);
    Vec3 value, derivative, difference;
    double error = 0.0;
    for (int k = 0; k < 3; ++k) {
        value[k] = mapped[k].value;
        derivative[k] = mapped[k].derivative;
        // The two angles are 2h apart, hence the divisor. For a coordinate that behaves as
        // sin(angle) near 0 this gives (h + h) / 2h = 1, its derivative there.
        difference[k] = (ahead[k] - behind[k]) / (2.0 * h);
        // The largest absolute difference of the three components is kept, and a NaN in one of
        // them stays and fails the check.
        keepWorst(error, std::abs(derivative[k] - difference[k]));
    }
    os << "  point " << text(global, 12) << " (global) at rotor angle "
       << fixed(frame.angle * 180.0 / std::numbers::pi, 1) << " deg\n"
       << "  in the rotor frame           " << text(value, 12) << '\n'
       << "  d/d(angle) from the tangent  " << text(derivative, 12) << '\n'
       << "  central difference           " << text(difference, 12) << "  (h = " << h << ")\n";
    checks.recordError("tangent derivative matches the central difference", error, derivativeTolerance);
}

}  // namespace demo
