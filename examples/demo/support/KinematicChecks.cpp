// Analytic checks of the kinematic arrays.
#include "support/KinematicChecks.h"

#include "HostArrays.h"
#include "support/ElementError.h"

#include <GeomUtil/GeomUtil.h>

namespace demo {

VariantErrors checkKinematic(const Variant& variant, const FrameSet& frames) {
    const Zone& zone = *variant.zone;
    Database db(zone.path);
    const std::uint64_t n = zone.size();
    const bool nodes = zone.role == ZoneRole::NodeZone || zone.role == ZoneRole::SolverNodeZone;
    const ArrayHandle<RealArray> got = db.find<RealArray>(variant.name, n, false);
    const ArrayHandle<RealArray> positions = db.find<RealArray>(nodes ? "node-coord" : "centroid", n, false);
    ArrayHandle<RealArray> velocity;
    if (!variant.velocity.empty()) velocity = db.find<RealArray>(variant.velocity, n, false);
    const AxialFrame& frame = frames.at(variant.frame);
    const double w = frame.rate;
    const Vec3& c = frame.centre;
    const FrameMap map = frame.map();

    // The same vectors in global components, for the round trip.
    ArrayHandle<RealArray> global;
    geomutil::Transform<double> back;
    if (variant.inFrame) {
        global = db.find<RealArray>(variant.source, n, false);
        back = geomutil::getReferenceFrameDB<double>()->getVectorTransform("GlobalReferenceFrame", variant.frame, false);
    }

    VariantErrors errors{0.0, variant.inFrame ? 0.0 : -1.0, -1.0};
    for (std::uint64_t i = 0; i < n; ++i) {
        const Vec3& x = positions->data[i];
        const double rx = x[0] - c[0], ry = x[1] - c[1];
        const Vec3 grid{-w * ry, w * rx, 0.0};
        Vec3 expected;
        switch (*variant.kinematic) {
        case Kinematic::GridVelocity: expected = grid; break;
        case Kinematic::RelativeVelocity:
        case Kinematic::Coriolis: {
            const Vec3& u = velocity->data[i];
            const Vec3 relative{u[0] - grid[0], u[1] - grid[1], u[2] - grid[2]};
            expected = *variant.kinematic == Kinematic::RelativeVelocity
                           ? relative
                           : Vec3{-2.0 * w * relative[1], 2.0 * w * relative[0], 0.0};
            break;
        }
        case Kinematic::Centrifugal: expected = Vec3{-w * w * rx, -w * w * ry, 0.0}; break;
        case Kinematic::Euler: expected = Vec3{0.0, 0.0, 0.0}; break;
        }
        if (variant.inFrame) {
            keepWorstError(errors.analytic, got->data[i], map.direction(expected));
            keepWorstError(errors.roundTrip, global->data[i], back.transformVariable(got->data[i]));
        } else {
            keepWorstError(errors.analytic, got->data[i], expected);
        }
    }
    return errors;
}

}  // namespace demo
