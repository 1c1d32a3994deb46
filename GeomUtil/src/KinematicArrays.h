// The kinematic loops as the recipe functions call them: through the path
// chosen for this processor, split on the host's parallel-for when one is
// installed and the array is large (ArrayTransformSplit.h).
#pragma once

#include "KinematicLoops.h"

#include <GeomUtil/FrameMotion.h>
#include <GeomUtil/ParallelFor.h>

#include <cstdint>

namespace geomutil::internal {

/// The loops' numbers for a frame's `motion` with `o` standing for Omega (or
/// 2 Omega, or dOmega/dt): o, the centre, and V or zeros when there is none.
KinematicConstants kinematicConstants(const Vector<double, 3>& o, const FrameMotion<double>& motion) noexcept;

/// One kinematic loop and the shape of its elements.
struct KinematicKind {
    KinematicLoop KinematicLoops::*loop;
    std::uint64_t vectorWidth;  ///< doubles a vector element: 0 (none read), 3 real, 6 complex
    std::uint64_t width;        ///< doubles a target element: 1, 3 or 6
};

/// target[i] = the kind's formula at element i, for i in [0, n), by the
/// chosen path, split through `parallelFor` whatever n when it is not null
/// (the caller decides); throws only what the parallel-for's split throws.
void runKinematics(const KinematicKind& kind, const KinematicConstants& k, const double* positions,
                   const double* vectors, const double* scalars, double* target, std::uint64_t n,
                   const ParallelFor* parallelFor = nullptr);

}  // namespace geomutil::internal
