// Time steps of the sliding rotor, and the way a host has frame variants
// recomputed after it moves a frame.
//
// Each step:
// 1. turns the "rotor" frame in both registries (re-registering it);
// 2. moves the rotor zones' global geometry with it and renews the stamps
//    of the moved arrays (dependency tracking then recomputes everything
//    computed from them);
// 3. renews the stamps of the recipes declared for the rotor frame: a frame
//    is not an array, so nothing tracks it, and a recipe newer than its
//    array makes the next read compute the array again;
// 4. reads every variant and counts which ones ran their recipe. Exactly
//    those that depend on the rotor must: stator geometry in the fixed
//    "stator" frame is served as it is.
#pragma once

#include "CheckLog.h"
#include "RecipePlan.h"
#include "RotorStatorMesh.h"
#include "VariantErrors.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace demo {

/// Renews the stamp of every recipe, in every zone of the mesh, whose
/// array's catalogue entry names `frame` as its "ReferenceFrame". Returns
/// how many were renewed.
std::size_t renewRecipesOfFrame(const RotorStatorMesh& mesh, const std::string& frame);

/// Runs `steps` steps of `stepAngle` radians each, prints one line per step
/// and records the checks. `afterStep` is called after each step's reads
/// with the step number (for the VTK output).
void runSlidingRotor(const RotorStatorMesh& mesh, const RecipePlan& plan, FrameSet& frames, int steps,
                     double stepAngle, bool memoryLimited, CheckLog& checks, std::ostream& os,
                     const std::function<void(int)>& afterStep);

}  // namespace demo
