// Internal: the kernel's end of the type-name texts (Containers/TypeName.h).
//
// Not installed; compiled into the kernel only.
#pragma once

namespace kernel::internal {

/// Gives back the copies internTypeName keeps (with the store, when the
/// library is finalised).
void releaseTypeNames() noexcept;

}  // namespace kernel::internal
