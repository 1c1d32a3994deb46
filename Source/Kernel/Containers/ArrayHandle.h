/// @file
/// The reference-holding handle on an array item.
///
/// A handle holds exactly one reference on its item while it is not empty:
/// copying adds a reference, moving transfers it, destruction and reset() give
/// it back. Every path that obtains a handle therefore releases it, exceptions
/// included.
#pragma once

#include <Kernel/Containers/DataArray.h>

#include <utility>

/// Handle on an array item Database::Array<X>, holding one reference.
template <class X>
class ArrayHandle {
public:
    using Item = Database::Array<X>;  ///< the array item a handle holds

    /// An empty handle.
    ArrayHandle() noexcept = default;
    /// Adopts one reference that the caller has already added on `item`.
    explicit ArrayHandle(Item* adopted) noexcept : item(adopted), array(adopted ? &adopted->array : nullptr) {}
    /// Adds a reference of its own.
    ArrayHandle(const ArrayHandle& other) noexcept : item(other.item), array(other.array) {
        if (item) item->increment();
    }
    /// Takes over the reference of `other`, which becomes empty.
    ArrayHandle(ArrayHandle&& other) noexcept : item(std::exchange(other.item, nullptr)), array(std::exchange(other.array, nullptr)) {}
    /// Copy or move assignment; the reference held before is given back.
    ArrayHandle& operator=(ArrayHandle other) noexcept {
        std::swap(item, other.item);
        std::swap(array, other.array);
        return *this;
    }
    /// Gives the reference back.
    ~ArrayHandle() { reset(); }

    /// Gives the reference back and empties the handle.
    void reset() noexcept {
        if (item) std::exchange(item, nullptr)->decrement();
        array = nullptr;
    }

    /// Whether the handle holds an item.
    explicit operator bool() const noexcept { return item != nullptr; }
    /// The element container; the handle must not be empty.
    X& operator*() const noexcept { return *array; }
    /// The element container, or null.
    X* operator->() const noexcept { return array; }

    Item* item = nullptr;  ///< the array item, or null
    X* array = nullptr;    ///< the item's element container
};
