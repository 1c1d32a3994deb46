/// @file
/// Memory-limit settings of computed arrays (MemoryManagement).
#pragma once

#include <Kernel/Export.h>

#include <cstdint>

/// Memory-limit settings of computed arrays.
///
/// Hosts set these two values; getComputedArray reads them each time it
/// creates an array. Both are plain process-wide variables without locks:
/// change them only while no array is being evaluated.
struct KERNEL_API MemoryManagement {
    /// Upper bound, in bytes, for the recipe-computed arrays held in the store
    /// (the bytes reported by their memory()) plus the elements of an array
    /// about to be created. Default: the largest value, that is no bound.
    static std::uint64_t _memoryLimit;

    /// When true, creating an array first releases the oldest releasable
    /// recipe-computed arrays until the bound holds, and an allocation failure
    /// during creation is retried twice after releasing more (see
    /// getComputedArray). When false (the default) nothing is released and
    /// std::bad_alloc leaves at once.
    static bool _enableMemoryLimit;
};
