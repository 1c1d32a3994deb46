// Element storage of array items, compiled once for every element type:
// the items' code works on the element bytes and the size the container
// records, never on the element type itself.
#include <Kernel/Containers/DataArray.h>
#include <Kernel/Containers/DatabaseErrors.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kernel::internal {

void* allocateElements(std::uint64_t count, std::uint64_t size, std::size_t alignment) {
    if (count == 0) return nullptr;
    // A byte count that wraps would hand out a block smaller than the array.
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) throw std::bad_array_new_length();
    const auto bytes = static_cast<std::size_t>(count * size);
    void* data = ::operator new(bytes, std::align_val_t(alignment));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Large arrays are streamed through whole: ask for huge pages over the
    // whole 2 MiB spans inside the block, before its first touch, so that a
    // pass over it walks a few hundred translations rather than thousands.
    // Only a hint: refused or not, the memory is the same.
    constexpr std::size_t huge = std::size_t(2) << 20;
    if (bytes >= 4 * huge) {
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
    return data;
}

void releaseElements(void* data, std::size_t alignment) noexcept {
    if (data != nullptr) ::operator delete(data, std::align_val_t(alignment));
}

void* allocateZeroedElements(std::uint64_t count, std::uint64_t size) {
    void* data = allocateElements(count, size, elementAlignment);
    if (data != nullptr) std::memset(data, 0, static_cast<std::size_t>(count * size));
    return data;
}

void* copiedElements(const void* data, std::uint64_t count, std::uint64_t size) {
    void* copy = allocateElements(count, size, elementAlignment);
    if (copy != nullptr) std::memcpy(copy, data, static_cast<std::size_t>(count * size));
    return copy;
}

void* resizedElements(void* data, std::uint64_t count, std::uint64_t n, std::uint64_t size) {
    void* fresh = allocateElements(n, size, elementAlignment);
    const std::uint64_t kept = std::min(n, count);
    if (kept != 0) std::memcpy(fresh, data, static_cast<std::size_t>(kept * size));
    if (n > kept) std::memset(static_cast<char*>(fresh) + kept * size, 0, static_cast<std::size_t>((n - kept) * size));
    releaseElements(data, elementAlignment);
    return fresh;
}

void throwBorrowedResize() {
    // The file and line name this throw site, as hosts have always seen it.
    throw ArrayMemoryError("Source/Kernel/Containers/DataArrayMethods", 149);
}

}  // namespace kernel::internal
