// The derivative of a mapped point with respect to the rotor angle, from the
// tangent registry, against a central finite difference of the double one.
#pragma once

#include "AxialFrame.h"

namespace demo {

/// A point mapped into a frame, with its derivative two ways.
struct MappedPointDerivative {
    Vec3 point;             ///< global position
    Vec3 mapped;            ///< in the frame (tangent values)
    Vec3 derivative;        ///< d mapped / d angle from the tangent registry
    Vec3 finiteDifference;  ///< (mapped(angle + h) - mapped(angle - h)) / 2h
    double step = 0.0;      ///< h
    double error = 0.0;     ///< largest |derivative - finiteDifference|
};

/// Maps `point` into `frame` with the tangent registry (where the frame was
/// registered with its angle seeded with derivative 1) and compares the
/// derivative with a central difference computed in a private double
/// registry holding the frame turned by +-h.
MappedPointDerivative mappedPointDerivative(const AxialFrame& frame, const Vec3& point);

}  // namespace demo
