// Memory-limit settings of computed arrays.
//
// TODO(arrays): documentation of the two settings.
#pragma once

#include <Kernel/Export.h>

#include <cstdint>

struct KERNEL_API MemoryManagement {
    static std::uint64_t _memoryLimit;
    static bool _enableMemoryLimit;
};
