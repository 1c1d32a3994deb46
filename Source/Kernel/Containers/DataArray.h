/// @file
/// Array items: the element container Array<E, DataArray<E>> and the stored
/// item Database::Array<X> that holds one.
///
/// Elements are stored one after another in one block aligned to a cache
/// line. E must be trivially copyable: elements are copied as bytes.
///
/// Element types and their texts (the container's `elementType`):
/// - the scalars double and std::complex<double>: "double", "complex";
/// - SquareTensor<S,N> and SymmTensor<S,N>: "SquareTensor<" or
///   "SymmTensor<", then scalar + ", " + N + " >", such as
///   "SquareTensor<double, 3 >" and "SymmTensor<complex, 3 >";
/// - any other type providing `value_type` (its scalar: double or
///   std::complex<double>) and `static constexpr int dimension`, the
///   vectors: "Vector<" + scalar + ", " + dimension + " >", such as
///   "Vector<double, 3 >" and "Vector<complex, 3 >".
///
/// The kernel compiles the items for E = double, std::complex<double>, and
/// Vector, SquareTensor and SymmTensor of either scalar with N = 3. Their
/// type names are "Array<" + TypeName<E> + ">" (TypeName.h): "Array<double>",
/// "Array<std::complex<double>>", "Array<Vector<double, 3>>",
/// "Array<SquareTensor<std::complex<double>, 3>>",
/// "Array<SymmTensor<double, 3>>" and so on.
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
#include <string_view>
#include <type_traits>

/// The element types of the host's arrays beside the scalars, defined where
/// the host's values are (Vector.h, SquareTensor.h and SymmTensor.h of the
/// frame mathematics); the item code needs only their names.
template <class T, int N>
struct Vector;
/// A row-major N-by-N tensor (SquareTensor.h).
template <class T, int N>
struct SquareTensor;
/// The upper triangle of a symmetric N-by-N tensor, row by row (SymmTensor.h).
template <class T, int N>
struct SymmTensor;

namespace kernel::internal {

/// Storage for `count` elements of `size` bytes, aligned to `alignment`;
/// null for no elements. Throws std::bad_array_new_length when the byte
/// count overflows, std::bad_alloc when memory runs out.
KERNEL_API void* allocateElements(std::uint64_t count, std::uint64_t size, std::size_t alignment);
/// Gives back storage from allocateElements.
KERNEL_API void releaseElements(void* data, std::size_t alignment) noexcept;

/// Where the elements of an array item start: on a cache line, so that
/// vectorised loops see aligned data.
inline constexpr std::size_t elementAlignment = 64;
/// Storage for `count` elements of `size` bytes at elementAlignment, every
/// byte zero (the value-initialised elements of the host's element types);
/// null for no elements. Throws as allocateElements.
KERNEL_API void* allocateZeroedElements(std::uint64_t count, std::uint64_t size);
/// A copy, at elementAlignment, of the `count` elements of `size` bytes at
/// `data`; null for no elements. Throws as allocateElements.
KERNEL_API void* copiedElements(const void* data, std::uint64_t count, std::uint64_t size);
/// Storage for `n` elements of `size` bytes at elementAlignment holding the
/// first min(n, count) elements of `data`, then zeros; `data` is given back.
/// When it throws (as allocateElements), `data` is left as it was.
KERNEL_API void* resizedElements(void* data, std::uint64_t count, std::uint64_t n, std::uint64_t size);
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

/// kind + "<" + scalar name + ", " + dimension + " >".
template <class S>
std::string shapedElementText(const char* kind, int dimension) {
    return std::string(kind) + "<" + ElementScalarName<S>::text + ", " + std::to_string(dimension) + " >";
}

/// The element type text of E, built on first use: the scalar's name for
/// the scalars, "Vector<" + scalar + ", " + dimension + " >" for a vector.
template <class E>
struct ElementTypeText {
    /// "Vector<" + scalar name + ", " + dimension + " >".
    static std::string text() { return shapedElementText<typename E::value_type>("Vector", E::dimension); }
};
/// Square tensors.
template <class T, int N>
struct ElementTypeText<SquareTensor<T, N>> {
    /// "SquareTensor<" + scalar name + ", " + N + " >".
    static std::string text() { return shapedElementText<T>("SquareTensor", N); }
};
/// Symmetric tensors.
template <class T, int N>
struct ElementTypeText<SymmTensor<T, N>> {
    /// "SymmTensor<" + scalar name + ", " + N + " >".
    static std::string text() { return shapedElementText<T>("SymmTensor", N); }
};
/// Real scalar elements.
template <>
struct ElementTypeText<double> {
    /// "double".
    static std::string text() { return ElementScalarName<double>::text; }
};
/// Complex scalar elements.
template <>
struct ElementTypeText<std::complex<double>> {
    /// "complex".
    static std::string text() { return ElementScalarName<std::complex<double>>::text; }
};

}  // namespace kernel::internal

/// Storage policy of an element container; also names the element type.
template <class E>
struct DataArray {
    using element_type = E;  ///< the element type
    /// Bytes per element: 8 and 16 for the scalars, 24 and 48 for the
    /// vectors, 72 and 144 for the square tensors, 48 and 96 for the
    /// symmetric ones.
    static constexpr std::uint64_t elementSize = sizeof(E);
    /// Elements start on a cache line, so vectorised loops see aligned data.
    static constexpr std::size_t alignment = kernel::internal::elementAlignment;

    /// The element type text (kernel::internal::ElementTypeText), valid for
    /// the life of the process. Kept by the kernel rather than in a static of
    /// the library that asks: a host's static destructors may still create
    /// arrays after the statics of main's time are gone, and the text must
    /// outlive a library that is unloaded.
    static std::string_view elementTypeName() {
        static const char* const text = kernel::internal::internTypeName(kernel::internal::ElementTypeText<E>::text());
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
    std::string elementType;  ///< element type text, such as "double" or "Vector<double, 3 >"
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
///
/// Its code (vtable, destructor, typeName, clone, memory, size, resize)
/// needs nothing of E but what the container records (elementSize, the
/// storage's alignment), so the kernel compiles it once for the element
/// types of the host's arrays (Containers/StoredItems.cpp) without their
/// definitions: an array item created by any library then lives on after
/// that library is unloaded. Only the constructor, a template, is compiled
/// where an item is made: it is the one part that needs E itself.
template <class X>
class Database::Array final : public Database::GenericArray {
    using E = typename X::element_type;

public:
    /// n zero elements, valid, owning its storage. A template only so that
    /// the kernel's compiled instances (which cannot see E) leave it to the
    /// library that creates the item; any integral count is taken.
    template <class Count, std::enable_if_t<std::is_integral_v<Count>, int> = 0>
    explicit Array(Count n) {
        static_assert(std::is_trivially_copyable_v<E> && std::is_trivially_destructible_v<E>,
                      "array elements are copied and released as bytes");
        static_assert(alignof(E) <= kernel::internal::elementAlignment, "elements start on a cache line");
        const auto count = static_cast<std::uint64_t>(n);
        array.elementType = DataArray<E>::elementTypeName();
        array.data = static_cast<E*>(kernel::internal::allocateZeroedElements(count, sizeof(E)));
        array.count = count;
    }
    /// Releases the storage unless it is borrowed.
    ~Array() override;

    /// TypeName<X>::name().
    const char* typeName() const override;
    /// A new item with its own copy of every element, not borrowed, valid,
    /// refCount 1 and a fresh stamp.
    GenericData* clone() const override;
    /// count * elementSize + 96.
    std::uint64_t memory() const override;
    /// count.
    std::uint64_t size() const override;
    /// Keeps the first min(n, count) elements and zeroes the rest. Throws
    /// ArrayMemoryError for borrowed storage and std::bad_alloc when memory
    /// runs out, leaving the array as it was.
    void resize(std::uint64_t n) override;

    X array;  ///< the element container

private:
    // The copy made by clone().
    explicit Array(const X& source);
};

// Defined outside the class, in terms of the container's recorded element
// size, so that the kernel's compiled instances below need no definition of
// E and export them on every platform alike.
// Out of the class like the others, so that the kernel's DLL exports it
// (MinGW exports no inline member). clang asks for the destructor's name to
// be found where Database::Array is, which it is, but the container template
// ::Array beside it confuses the check.
#if defined(__clang__)
#  pragma clang diagnostic push
#  pragma clang diagnostic ignored "-Wdtor-name"
#endif
template <class X>
Database::Array<X>::~Array() {
    if (!array.borrowed) kernel::internal::releaseElements(array.data, kernel::internal::elementAlignment);
}
#if defined(__clang__)
#  pragma clang diagnostic pop
#endif

template <class X>
const char* Database::Array<X>::typeName() const {
    return TypeName<X>::name();
}

template <class X>
Database::GenericData* Database::Array<X>::clone() const {
    return new Array(array);
}

template <class X>
std::uint64_t Database::Array<X>::memory() const {
    return array.count * array.elementSize + 96;
}

template <class X>
std::uint64_t Database::Array<X>::size() const {
    return array.count;
}

template <class X>
void Database::Array<X>::resize(std::uint64_t n) {
    if (array.borrowed) kernel::internal::throwBorrowedResize();
    array.data = static_cast<E*>(kernel::internal::resizedElements(array.data, array.count, n, array.elementSize));
    array.count = n;
}

// Every field given, so that the container's default member initialisers
// (which need E) are not used here.
template <class X>
Database::Array<X>::Array(const X& source) : array{nullptr, 0, false, source.elementType, source.elementSize} {
    array.data = static_cast<E*>(kernel::internal::copiedElements(source.data, source.count, source.elementSize));
    array.count = source.count;
}

// The array items of the host's element types (scalars, vectors, tensors)
// are compiled once, in the kernel (StoredItems.cpp), like the data items of
// the fixed type names (DataItem.h): a recipe that creates the source array
// it reads, or computes again an array the memory limit released, leaves an
// item whose code stays loaded when the library that ran the recipe is
// unloaded.
#if !defined(GEOMUTIL_KERNEL_BUILDING)
extern template class KERNEL_API Database::Array<Array<double, DataArray<double>>>;
extern template class KERNEL_API Database::Array<Array<std::complex<double>, DataArray<std::complex<double>>>>;
extern template class KERNEL_API Database::Array<Array<Vector<double, 3>, DataArray<Vector<double, 3>>>>;
extern template class KERNEL_API
    Database::Array<Array<Vector<std::complex<double>, 3>, DataArray<Vector<std::complex<double>, 3>>>>;
extern template class KERNEL_API Database::Array<Array<SquareTensor<double, 3>, DataArray<SquareTensor<double, 3>>>>;
extern template class KERNEL_API
    Database::Array<Array<SquareTensor<std::complex<double>, 3>, DataArray<SquareTensor<std::complex<double>, 3>>>>;
extern template class KERNEL_API Database::Array<Array<SymmTensor<double, 3>, DataArray<SymmTensor<double, 3>>>>;
extern template class KERNEL_API
    Database::Array<Array<SymmTensor<std::complex<double>, 3>, DataArray<SymmTensor<std::complex<double>, 3>>>>;
#endif
