/// @file
/// Data items: one value of type T held in the store.
///
/// Database::Data<T> is recognised by the type name of T (Kernel/Containers/
/// TypeName.h). It counts no bytes towards memory(): only arrays do.
#pragma once

#include <Kernel/GenericData.h>
#include <Kernel/Containers/TypeName.h>

#include <cstdint>
#include <string>
#include <vector>

/// A stored value of type T.
template <class T>
class Database::Data final : public Database::GenericData {
public:
    /// Holds the value-initialised T (0, "", a null function pointer).
    Data() = default;
    /// Holds a copy of `v`.
    explicit Data(const T& v);

    /// TypeName<T>::name().
    const char* typeName() const override;
    /// A new item holding a copy of the value, refCount 1, a fresh stamp.
    GenericData* clone() const override;

    T value{};  ///< the stored value
};

// Defined outside the class so that the kernel's compiled instances below
// export them on every platform alike.
template <class T>
Database::Data<T>::Data(const T& v) : value(v) {}

template <class T>
const char* Database::Data<T>::typeName() const {
    return TypeName<T>::name();
}

template <class T>
Database::GenericData* Database::Data<T>::clone() const {
    return new Data(value);
}

// The data items of the fixed type names are compiled once, in the kernel
// (StoredItems.cpp): an item's class code (vtable, typeName, clone, the
// destructor) then lives as long as the store, whichever library created
// the item, so a library that stored values may be unloaded and its items
// stay usable.
#if !defined(GEOMUTIL_KERNEL_BUILDING)
extern template class KERNEL_API Database::Data<int>;
extern template class KERNEL_API Database::Data<std::uint64_t>;
extern template class KERNEL_API Database::Data<std::string>;
extern template class KERNEL_API Database::Data<std::vector<std::string>>;
extern template class KERNEL_API Database::Data<void (*)(const std::string&, const std::string&)>;
#endif
