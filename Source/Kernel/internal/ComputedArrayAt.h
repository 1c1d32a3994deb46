// Internal: the evaluation behind getComputedArray<E> taking its two texts
// as views, for callers that hold them as C texts (the C interface) and
// would otherwise copy them into std::strings on every read only for the
// evaluator to compare them with the paths it keeps.
//
// Not installed; exported from the kernel only for the libraries built with
// it. Same behaviour, texts and errors as getComputedArrayImpl.
#pragma once

#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Export.h>

#include <cstdint>
#include <string_view>

namespace kernel::internal {

/// getComputedArrayImpl(std::string(directory), std::string(name), n,
/// optional, element) without forming the two strings.
KERNEL_API Database::GenericArray* getComputedArrayAt(std::string_view directory, std::string_view name,
                                                      std::uint64_t n, bool optional, const ComputedElement& element);

}  // namespace kernel::internal
