// Checks of the two frame registries: an alias resolves to its frame, and the
// tangent registry's derivative of a mapped point with respect to the rotor
// angle agrees with a central finite difference of the double registry.
#pragma once

#include "support/AxialFrame.h"
#include "support/CheckLog.h"

#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Tangent.h>

#include <iosfwd>
#include <string>

namespace demo {

using TangentVec3 = Vector<Tangent<double, 2>, 3>;

/// How the host stores a frame, at a given angle, in a registry.
using StoreFrame = void (*)(geomutil::ReferenceFrameDB<double>&, const AxialFrame&, const double&);

/// Records whether `alias` gives the same transform as `frame` in both
/// registries.
void checkAlias(const std::string& alias, const std::string& frame, CheckLog& checks);

/// Prints `point` (global) and `mapped`, the tangent registry's map of it
/// into `frame`, and records whether the derivative that `mapped` carries
/// matches a central difference computed in a private double registry where
/// `store` puts the frame turned by +-h.
void checkDerivative(const AxialFrame& frame, const TangentVec3& point, const TangentVec3& mapped, StoreFrame store,
                     CheckLog& checks, std::ostream& os);

}  // namespace demo
