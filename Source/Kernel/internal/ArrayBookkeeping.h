// Internal: what the array tracer and the array scavenger share.
//
// Not installed; compiled into the kernel only.
#pragma once

#include <Kernel/Database.h>

#include <string>

namespace kernel::internal {

/// Whether the array at `full` belongs to a read that encloses the innermost
/// one, that is whether its recipe or init function is running further up
/// the call stack. Such an array must be neither released nor removed.
bool computationUnderWay(const std::string& full) noexcept;

/// Drops the dependency record of the array at `full`, which has just been
/// taken out of the store.
void forgetArray(const std::string& full) noexcept;

}  // namespace kernel::internal
