// Element storage of array items, compiled once for every element type.
#include <Kernel/Containers/DataArray.h>
#include <Kernel/Containers/DatabaseErrors.h>

#include <limits>
#include <new>

namespace kernel::internal {

void* allocateElements(std::uint64_t count, std::uint64_t size, std::size_t alignment) {
    if (count == 0) return nullptr;
    // A byte count that wraps would hand out a block smaller than the array.
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) throw std::bad_array_new_length();
    return ::operator new(static_cast<std::size_t>(count * size), std::align_val_t(alignment));
}

void releaseElements(void* data, std::size_t alignment) noexcept {
    if (data != nullptr) ::operator delete(data, std::align_val_t(alignment));
}

void throwBorrowedResize() {
    // The file and line name this throw site, as hosts have always seen it.
    throw ArrayMemoryError("Source/Kernel/Containers/DataArrayMethods", 149);
}

}  // namespace kernel::internal
