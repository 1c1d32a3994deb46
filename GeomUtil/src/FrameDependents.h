// The computed arrays that depend on each frame (internal to the recipes).
//
// A recipe function that maps an array with a frame notes the array's recipe
// here under that frame's name. When a frame of a process-wide registry
// changes (FrameObserver.h), the stamps of the recipes noted under its name
// are renewed: a recipe newer than its array makes the array's next read
// compute it again, and whatever was computed from the array in turn (the
// kernel's dependency records tell). That is exactly what a host did by hand
// before, with Database::touch on each recipe, so the arrays' dependency
// records, their stamps and every text stay as they were. A change of
// "GlobalReferenceFrame", which every variant is mapped against, renews the
// recipes noted under every frame.
//
// The transform of a frame (its pose) and its motion are noted and renewed
// apart: a change of the motion renews only the recipes noted as depending on
// the motion, and a change of the transform only those noted as depending on
// it. A recipe that depends on both notes itself twice.
//
// Recipes are kept by the key of their item in the store, whatever the
// spelling of the zone, and checked against the store when renewed: a key
// that holds no recipe any more is dropped then.
#pragma once

#include "FrameObserver.h"

#include <string>

namespace geomutil::internal {

/// Notes that the array `name` of the zone `zone` is computed with what
/// `change` names of the frame `frame` (and of "GlobalReferenceFrame"), so
/// that a change of it renews the array's recipe. Nothing is noted when the
/// array has no recipe item. Runs on the evaluating thread.
void noteFrameDependent(const std::string& zone, const std::string& name, const std::string& frame,
                        FrameChange change);

/// Renews the recipes noted under `frame` for `change` (under every frame
/// when `frame` is "GlobalReferenceFrame"), and drops the keys that hold no
/// recipe any more. The observer of both process-wide registries once
/// anything has been noted.
void renewFrameDependents(const std::string& frame, FrameChange change) noexcept;

}  // namespace geomutil::internal
