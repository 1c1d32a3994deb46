// Frames turned about the machine axis, and their registration in the
// library's two frame registries.
//
// Convention of the registry (the one a host must get right): a frame's item
// maps global positions to the frame's coordinates, p_F = M p + origin, and
// directions by v_F = M v. A frame whose axes are turned by the angle a about
// the z axis, with its origin at the point c on that axis, therefore has
// M = R(-a) (the rotation by -a) and origin -R(-a) c = -c:
// p_F = R(-a) (p - c). This is also what the "-frame-" arrays hold.
#pragma once

#include "MeshGeometry.h"

#include <GeomUtil/ReferenceFrameDB.h>

#include <string>

namespace demo {

/// A frame turned by `angle` radians about the machine axis, its origin at
/// `centre` on the axis.
struct AxialFrame {
    std::string name;
    double angle = 0.0;
    Vec3 centre;
    bool turnsWithRotor = false;  ///< the frame's angle is the rotor's

    /// Frame coordinates of the global position p: R(-angle) (p - centre),
    /// written with cos and sin (the checks' independent reference).
    Vec3 position(const Vec3& p) const;
    /// Frame components of the global direction v: R(-angle) v.
    Vec3 direction(const Vec3& v) const;
    /// Global components of the frame direction v: R(angle) v.
    Vec3 directionToGlobal(const Vec3& v) const;
};

/// Stores the frame under its name in `registry`, turned by `angle` (for the
/// tangent kind, an angle carrying derivative 1 gives derivatives with
/// respect to the frame's angle). Instantiated for double and
/// Tangent<double,2>.
template <class T>
void storeFrame(geomutil::ReferenceFrameDB<T>& registry, const AxialFrame& frame, const T& angle);

/// Stores the frame, under its name, in the double registry and in the
/// tangent registry, whose entries carry the derivative with respect to the
/// frame's angle. Replaces an earlier state of the same frame.
void registerFrame(const AxialFrame& frame);

/// Makes `alias` resolve to `frame` in both registries.
void registerAlias(const std::string& alias, const std::string& frame);

}  // namespace demo
