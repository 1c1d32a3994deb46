// Frames turned about the machine axis, as the checks see them: the maps
// written out with cos and sin, the independent reference the library's
// quaternions are compared with.
//
// Convention of the registry: a frame's item maps global positions to the
// frame's coordinates, p_F = M p + origin, and directions by v_F = M v. A
// frame whose axes are turned by the angle a about the z axis, with its
// origin at the point c on that axis, therefore has M = R(-a) (the rotation
// by -a) and origin -R(-a) c = -c: p_F = R(-a) (p - c). This is also what
// the "-frame-" arrays hold.
#pragma once

#include "MeshGeometry.h"

#include <string>

namespace demo {

/// The maps of a frame at one angle, cos and sin taken once.
class FrameMap {
public:
    FrameMap(double angle, const Vec3& centre) : toFrame_(-angle), toGlobal_(angle), centre_(centre) {}

    /// Frame coordinates of the global position p: R(-angle) (p - centre).
    Vec3 position(const Vec3& p) const { return toFrame_({p[0] - centre_[0], p[1] - centre_[1], p[2] - centre_[2]}); }
    /// Frame components of the global direction v: R(-angle) v.
    Vec3 direction(const Vec3& v) const { return toFrame_(v); }
    /// Global components of the frame direction v: R(angle) v.
    Vec3 directionToGlobal(const Vec3& v) const { return toGlobal_(v); }

private:
    AxisRotation toFrame_;
    AxisRotation toGlobal_;
    Vec3 centre_;
};

/// A frame turned by `angle` radians about the machine axis, its origin at
/// `centre` on the axis.
struct AxialFrame {
    std::string name;
    double angle = 0.0;
    Vec3 centre;
    bool turnsWithRotor = false;  ///< the frame's angle is the rotor's
    double rate = 0.0;            ///< angular velocity about +z, radians per second; 0: no motion set

    /// The frame's maps at its current angle.
    FrameMap map() const { return {angle, centre}; }
};

}  // namespace demo
