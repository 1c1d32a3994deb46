/// @file
/// geomutil::FrameMotion<T>: how a registered frame moves.
///
/// A frame's transform (Transform.h) says where the frame is; its motion says
/// how it moves at that moment: a rigid motion that turns about an axis
/// through the centre c with the angular velocity Omega and, optionally,
/// translates with the velocity V. A point fixed in the frame at the global
/// position x then moves with Omega x (x - c) + V. The registry keeps one
/// motion beside each frame's transform (ReferenceFrameDB<T>::setMotion).
///
/// Every vector is in global components and every point in global
/// coordinates, whatever the frame's own orientation, so that a motion reads
/// the same however the frame is turned. Angular quantities are in radians
/// per unit of the host's time; the sense of Omega is right-handed (Omega
/// along +z turns x towards y).
#pragma once

#include <GeomUtil/Vector.h>

#include <optional>

namespace geomutil {

/// The motion of a frame over the scalar kind T (double or Tangent<double,2>).
/// A default-constructed motion is at rest: zero Omega about the origin,
/// neither V nor dOmega/dt given.
template <class T>
struct FrameMotion {
    /// Omega, the angular velocity, in global components (radians per unit time).
    Vector<T, 3> angularVelocity;
    /// c, a point on the rotation axis, in global coordinates. Any point of
    /// the axis describes the same motion.
    Vector<T, 3> centre;
    /// V, the velocity of translation in global components; none: the frame
    /// only turns.
    std::optional<Vector<T, 3>> translationalVelocity;
    /// dOmega/dt, the angular acceleration in global components; none: Omega
    /// is taken as steady.
    std::optional<Vector<T, 3>> angularAcceleration;
};

}  // namespace geomutil
