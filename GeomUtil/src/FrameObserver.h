// The hook through which the process-wide frame registries report changes
// (internal to the library).
//
// The registry knows nothing of the store: it only calls the observer set
// here after each change of a frame of getReferenceFrameDB<T>(), naming the
// frame and what changed. The recipes set the observer (FrameDependents.h)
// once they have computed an array from a frame, and mark what was computed
// from it as out of date.
#pragma once

#include <string>

namespace geomutil::internal {

/// What of a frame changed: its transform, or its motion.
enum class FrameChange { pose, motion };

/// Called after `frame` of a process-wide registry changed; runs on the
/// thread that changed it and must not throw.
using FrameObserver = void (*)(const std::string& frame, FrameChange change) noexcept;

/// Makes `observer` the one called for changes of getReferenceFrameDB<T>()
/// (null: none). Registries made by their constructors are not observed.
template <class T>
void observeProcessRegistry(FrameObserver observer) noexcept;

}  // namespace geomutil::internal
