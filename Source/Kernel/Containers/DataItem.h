// Data items: one value of type T held in the store.
//
// Database::Data<T> is recognised by the type name of T (Kernel/Containers/
// TypeName.h). It counts no bytes towards memory(): only arrays do.
#pragma once

#include <Kernel/GenericData.h>
#include <Kernel/Containers/TypeName.h>

/// A stored value of type T.
template <class T>
class Database::Data final : public Database::GenericData {
public:
    /// Holds the value-initialised T (0, "", a null function pointer).
    Data() = default;
    /// Holds a copy of `v`.
    explicit Data(const T& v) : value(v) {}

    /// TypeName<T>::name().
    const char* typeName() const override { return TypeName<T>::name(); }
    /// A new item holding a copy of the value, refCount 1, a fresh stamp.
    GenericData* clone() const override { return new Data(value); }

    T value{};  ///< the stored value
};
