// Internal: the store's teardown, which the kernel's finaliser runs at the
// end of the process (Database.cpp).
//
// Not installed; exported from the kernel only so that its tests can run the
// teardown in the middle of a process and check what comes after it.
#pragma once

#include <Kernel/Export.h>

namespace kernel::internal {

/// Empties the store and gives back its root and item table, and what the
/// store keeps beside its items: the tracer's records, the scavenger's
/// register and the evaluator's path texts. Everything is made anew on its
/// next use. Array handles may outlive it (their items live on, outside the
/// store, until released); Database handles must not.
KERNEL_API void tearDownStore() noexcept;

}  // namespace kernel::internal
