// Storage of the memory-limit settings.
#include <Kernel/MemoryManagement.h>

#include <limits>

std::uint64_t MemoryManagement::_memoryLimit = std::numeric_limits<std::uint64_t>::max();
bool MemoryManagement::_enableMemoryLimit = false;
