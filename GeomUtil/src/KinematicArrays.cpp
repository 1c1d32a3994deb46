// The kinematic loops run through the chosen path and the split.
#include "KinematicArrays.h"

#include "ArrayTransformSplit.h"

namespace geomutil::internal {

KinematicConstants kinematicConstants(const Vector<double, 3>& o, const FrameMotion<double>& motion) noexcept {
    const Vector<double, 3>& c = motion.centre;
    // The loops add v to every element without testing for it, so a motion with no translational
    // velocity must supply zeros here.
    const Vector<double, 3> v = motion.translationalVelocity.value_or(Vector<double, 3>{0.0, 0.0, 0.0});
    // Filled by position in the field order ox to vz; all nine are doubles, so a swapped pair
    // would still compile.
    return {o[0], o[1], o[2], c[0], c[1], c[2], v[0], v[1], v[2]};
}

void runKinematics(const KinematicKind& kind, const KinematicConstants& k, const double* positions,
                   const double* vectors, const double* scalars, double* target, std::uint64_t n,
                   const ParallelFor* parallelFor) {
    const KinematicPath& path = chosenKinematicPath();
    // One member pointer selects the same formula from both tables; the streaming entry is null on
    // a path that never streams.
    const SplitKinematicLoop loop{path.loops.*kind.loop, path.streamingLoops.*kind.loop, kind.vectorWidth,
                                  kind.width};
    runKinematicLoop(loop, k, positions, vectors, scalars, target, n, parallelFor, 0);
}

}  // namespace geomutil::internal
