/// @file
/// Array items: the element container Array<E, DataArray<E>> and the stored
/// item Database::Array<X> that holds one.
///
/// Elements are stored one after another in one block aligned to a cache
/// line. An element type E provides `value_type` (its scalar: double or
/// std::complex<double>) and `static constexpr int dimension`, from which the
/// element type name "Vector<double, 3 >" / "Vector<complex, 3 >" is formed.
/// E must be trivially copyable: elements are copied as bytes.
#pragma once

#include <Kernel/GenericData.h>
#include <Kernel/Containers/TypeName.h>

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace kernel::internal {

/// Storage for `count` elements of `size` bytes, aligned to `alignment`;
/// null for no elements. Throws std::bad_array_new_length when the byte
/// count overflows, std::bad_alloc when memory runs out.
KERNEL_API void* allocateElements(std::uint64_t count, std::uint64_t size, std::size_t alignment);
/// Gives back storage from allocateElements.
KERNEL_API void releaseElements(void* data, std::size_t alignment) noexcept;
/// Throws the ArrayMemoryError of resizing borrowed storage.
[[noreturn]] KERNEL_API void throwBorrowedResize();

/// Scalar names of the element type text.
template <class S>
struct ElementScalarName;
/// Real elements.
template <>
struct ElementScalarName<double> {
    /// "double".
    static constexpr const char* text = "double";
};
/// Complex elements.
template <>
struct ElementScalarName<std::complex<double>> {
    /// "complex".
    static constexpr const char* text = "complex";
};

}  // namespace kernel::internal

/// Storage policy of an element container; also names the element type.
template <class E>
struct DataArray {
    using element_type = E;  ///< the element type
    static constexpr std::uint64_t elementSize = sizeof(E);  ///< bytes per element (24 real, 48 complex)
    /// Elements start on a cache line, so vectorised loops see aligned data.
    static constexpr std::size_t alignment = std::max<std::size_t>(alignof(E), 64);

    /// "Vector<" + scalar name + ", " + dimension + " >".
    static const std::string& elementTypeName() {
        static const std::string text = std::string("Vector<") +
                                        kernel::internal::ElementScalarName<typename E::value_type>::text + ", " +
                                        std::to_string(E::dimension) + " >";
        return text;
    }
};

/// Element container: `count` elements of E at `data`. A plain record: the
/// item that holds it (Database::Array) owns and releases the storage.
template <class E, class Storage = DataArray<E>>
class Array {
public:
    using element_type = E;  ///< the element type

    E* data = nullptr;        ///< the first of `count` elements, one after another
    std::uint64_t count = 0;  ///< number of elements
    bool borrowed = false;  ///< true when `data` is not owned
    std::string elementType;  ///< element type text, such as "Vector<double, 3 >"
    std::uint64_t elementSize = Storage::elementSize;  ///< bytes per element

    /// Number of elements.
    std::uint64_t size() const noexcept { return count; }
    /// Element i; i < count is not checked.
    E& operator[](std::uint64_t i) noexcept { return data[i]; }
    /// Element i; i < count is not checked.
    const E& operator[](std::uint64_t i) const noexcept { return data[i]; }
    /// The first element.
    E* begin() noexcept { return data; }
    /// One past the last element.
    E* end() noexcept { return data + count; }
    /// The first element.
    const E* begin() const noexcept { return data; }
    /// One past the last element.
    const E* end() const noexcept { return data + count; }
};

/// The stored array item.
template <class X>
class Database::Array final : public Database::GenericArray {
    using E = typename X::element_type;
    using Storage = DataArray<E>;
    static_assert(std::is_trivially_copyable_v<E> && std::is_trivially_destructible_v<E>,
                  "array elements are copied and released as bytes");

public:
    /// n zero elements, valid, owning its storage.
    explicit Array(std::uint64_t n) {
        array.elementType = Storage::elementTypeName();
        array.data = allocate(n);
        std::uninitialized_value_construct_n(array.data, n);
        array.count = n;
    }
    /// Releases the storage unless it is borrowed.
    ~Array() override {
        if (!array.borrowed) kernel::internal::releaseElements(array.data, Storage::alignment);
    }

    /// TypeName<X>::name().
    const char* typeName() const override { return TypeName<X>::name(); }
    /// A new item with its own copy of every element, not borrowed, valid,
    /// refCount 1 and a fresh stamp.
    GenericData* clone() const override { return new Array(array); }
    /// count * elementSize + 96.
    std::uint64_t memory() const override { return array.count * Storage::elementSize + 96; }
    /// count.
    std::uint64_t size() const override { return array.count; }
    /// Keeps the first min(n, count) elements and zeroes the rest. Throws
    /// ArrayMemoryError for borrowed storage and std::bad_alloc when memory
    /// runs out, leaving the array as it was.
    void resize(std::uint64_t n) override {
        if (array.borrowed) kernel::internal::throwBorrowedResize();
        E* fresh = allocate(n);
        const std::uint64_t kept = std::min(n, array.count);
        if (kept != 0) std::memcpy(static_cast<void*>(fresh), array.data, kept * sizeof(E));
        std::uninitialized_value_construct_n(fresh + kept, n - kept);
        kernel::internal::releaseElements(array.data, Storage::alignment);
        array.data = fresh;
        array.count = n;
    }

    X array;  ///< the element container

private:
    // The copy made by clone().
    explicit Array(const X& source) {
        array.elementType = source.elementType;
        array.elementSize = source.elementSize;
        array.data = allocate(source.count);
        if (source.count != 0) std::memcpy(static_cast<void*>(array.data), source.data, source.count * sizeof(E));
        array.count = source.count;
    }

    static E* allocate(std::uint64_t n) {
        return static_cast<E*>(kernel::internal::allocateElements(n, sizeof(E), Storage::alignment));
    }
};
