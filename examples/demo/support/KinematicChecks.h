// Checks of the kinematic arrays against the motion written out for a frame
// that turns about the machine axis (z): with Omega = (0, 0, w) and the lever
// r = x - c, the cross products reduce to
//   grid velocity   Omega x r            = w (-r_y, r_x, 0)
//   relative        U - Omega x r        (a harmonic other than the mean: U)
//   Coriolis        2 Omega x u          = 2 w (-u_y, u_x, 0)  (u the relative velocity)
//   centrifugal     Omega x (Omega x r)  = -w^2 (r_x, r_y, 0)
//   Euler           zero (the speed is steady)
// and an array in the frame's components is the same vector turned by the
// frame's angle, R(-angle) v, with cos and sin: no library code involved.
// Of a complex velocity only the mean (no "HarmonicIndex", or 0) has the
// grid velocity taken from its real parts; the Coriolis term is taken of
// the real and the imaginary parts apart.
#pragma once

#include "support/Variant.h"
#include "support/VariantErrors.h"

namespace demo {

/// Compares the kinematic array, which must be computed and fresh in the
/// store, with the analytic value at the zone's positions and velocity as
/// stored. Arrays in the frame's components are also mapped back to global
/// components with the registry and compared with their global array
/// (round trip); motion does not apply.
VariantErrors checkKinematic(const Variant& variant, const FrameSet& frames);

}  // namespace demo
