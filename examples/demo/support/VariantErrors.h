// Independent checks of the arrays the recipes computed.
//
// Each variant is compared three ways:
// - analytic: with its source array mapped by cos/sin rotations of the
//   frame's angle (no quaternion involved);
// - round trip: mapped back to its source's frame with the registry's own
//   transform, which must give the source again;
// - motion (geometric variants only): with the mesh generator's positions at
//   rotor angle 0. Rotor geometry seen in the rotor frame must stay where it
//   was at angle 0; stator geometry seen in it must have turned backwards by
//   the rotor angle.
#pragma once

#include "support/AxialFrame.h"
#include "support/Variant.h"

#include <map>
#include <string>

namespace demo {

/// The frames by name, in their current state.
using FrameSet = std::map<std::string, AxialFrame>;

/// Largest relative error accepted in a mapped array.
constexpr double tolerance = 1e-12;

/// Largest element errors of one variant, each relative to max(1, |expected|)
/// component-wise; -1 when that comparison does not apply.
struct VariantErrors {
    double analytic = -1.0;
    double roundTrip = -1.0;
    double motion = -1.0;
};

/// Compares the variant, which must be computed and fresh in the store, with
/// its source. `rotorAngle` is the angle the rotating zones have turned by.
VariantErrors checkVariant(const Variant& variant, const FrameSet& frames, double rotorAngle);

}  // namespace demo
