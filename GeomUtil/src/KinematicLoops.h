// The element loops of the kinematic variants (grid velocity, relative and
// absolute velocity, Coriolis, centrifugal and Euler terms, relative face
// flux), compiled for every path of ArrayTransformPaths.h.
//
// Every path computes each element with exactly the scalar formulas below,
// operation by operation and in the same order (Mul, Add and Sub only, never
// a fused multiply-add), so every path gives the same bits (NaN payloads
// aside). With d = x - c and a x b = (a1 b2 - a2 b1, a2 b0 - a0 b2,
// a0 b1 - a1 b0):
//
//   turning            o x d
//   gridVelocity       o x d + v
//   relativeVelocity   u - (o x d + v)
//   absoluteVelocity   u + (o x d + v)
//   centrifugal        o x (o x d)
//   cross              o x u
//   relativeFlux       s - (((o x d + v)_0 S_0 + (o x d + v)_1 S_1) + (o x d + v)_2 S_2)
//
// The complex forms take u as three (re, im) pairs: the velocity loops add
// or subtract o x d + v on the real parts only and copy the imaginary parts;
// the cross product is taken of the real parts and of the imaginary parts
// apart.
//
// Like the rotation loops they see plain doubles only, allocate nothing and
// work in place (the target may be the velocity array or the scalars, each
// element being read before it is written) but must not overlap otherwise.
#pragma once

#include <cstdint>
#include <span>

namespace geomutil::internal {

/// One frame motion's numbers as the loops read them: o stands for Omega, 2
/// Omega (Coriolis) or dOmega/dt (Euler), c for the centre, v for the
/// translational velocity (zeros when the frame has none).
struct KinematicConstants {
    double ox, oy, oz;
    double cx, cy, cz;
    double vx, vy, vz;
};

/// target[i] = formula(positions[i], vectors[i], scalars[i]) for i in [0, n).
/// Positions and real vectors are three doubles an element, complex vectors
/// six, scalars one; an input the formula does not read may be null.
using KinematicLoop = void (*)(const KinematicConstants& k, const double* positions, const double* vectors,
                               const double* scalars, double* target, std::uint64_t n);

struct KinematicLoops {
    KinematicLoop turning;                  // o x d                 (positions)
    KinematicLoop gridVelocity;             // o x d + v             (positions)
    KinematicLoop relativeVelocity;         // u - (o x d + v)       (positions, real u)
    KinematicLoop absoluteVelocity;         // u + (o x d + v)       (positions, real u)
    KinematicLoop complexRelativeVelocity;  // the same on the real parts of a complex u
    KinematicLoop complexAbsoluteVelocity;
    KinematicLoop centrifugal;              // o x (o x d)           (positions)
    KinematicLoop cross;                    // o x u                 (real u)
    KinematicLoop complexCross;             // o x u, parts apart    (complex u)
    KinematicLoop relativeFlux;             // s - (o x d + v) . S   (positions, areas S, scalars s)
};

/// The kinematic loops of one compiled path, under the name of its
/// element-loop path.
struct KinematicPath {
    const char* name;
    KinematicLoops loops;
    /// The same loops streaming their output at every length (for the
    /// tests); all null for a path that never streams.
    KinematicLoops streamingLoops;
};

/// Every path compiled into this build, in the order of arrayTransformPaths().
std::span<const KinematicPath> kinematicPaths() noexcept;

/// The kinematic loops of the path this process runs
/// (chosenArrayTransformPath()).
const KinematicPath& chosenKinematicPath() noexcept;

/// The loops of each path, built in the path's own translation unit.
KinematicLoops scalarKinematicLoops() noexcept;
#if defined(GEOMUTIL_X86_PATHS)
KinematicLoops sse4KinematicLoops() noexcept;
KinematicLoops sse4StreamingKinematicLoops() noexcept;
KinematicLoops avx2KinematicLoops() noexcept;
KinematicLoops avx2StreamingKinematicLoops() noexcept;
KinematicLoops avx512KinematicLoops() noexcept;
KinematicLoops avx512StreamingKinematicLoops() noexcept;
#endif
#if defined(GEOMUTIL_ARM_PATHS)
KinematicLoops neonKinematicLoops() noexcept;
KinematicLoops sveKinematicLoops() noexcept;
#endif

}  // namespace geomutil::internal
