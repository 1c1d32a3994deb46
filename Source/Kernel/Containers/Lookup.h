/// @file
/// Typed lookup: Database::find<T> and Database::get<T>.
///
/// Thin typed shells over the untyped core Database::lookup (Kernel/
/// ItemLookup.h): the table searches are inline and allocate nothing; only
/// when they give nothing, or an item of another type (a link, say), does the
/// lookup call into the kernel for the directory walk, link following and the
/// errors. The shells add what depends on the type: its name, the element
/// count check of arrays, the reference of a handle and the item to create.
///
/// find<T> / get<T> of a data item return a reference to its value, valid
/// while the item stays in its directory; they change no reference count.
/// find<X> / get<X> of an array return an ArrayHandle holding one new
/// reference. A failed lookup creates nothing and changes no count.
#pragma once

#include <Kernel/ItemLookup.h>
#include <Kernel/Containers/ArrayHandle.h>
#include <Kernel/Containers/DataArray.h>
#include <Kernel/Containers/DataItem.h>
#include <Kernel/Containers/DatabaseErrors.h>
#include <Kernel/Containers/TypeName.h>

#include <memory>
#include <string>
#include <string_view>

template <class T>
T& Database::find(const std::string& path) {
    Directory* dir = nullptr;
    std::string name;
    return static_cast<Data<T>*>(lookup(path, TypeName<T>::name(), LookupKind::findData, dir, name))->value;
}

namespace kernel::internal {

/// The value of the data item Database::Data<T> whose key is `head`
/// immediately followed by `tail`, as the item table alone tells, without
/// building the key; null when the table has no item of that type there
/// (find<T> then decides, with its errors).
template <class T>
T* findByKey(std::string_view head, std::string_view tail) {
    const TableNode* node = Database::_data.search(head, tail);
    return node != nullptr && sameTypeName(node->typeName, TypeName<T>::name())
               ? &static_cast<Database::Data<T>*>(node->item)->value
               : nullptr;
}

/// The array item Database::Array<X> whose key is `head` immediately
/// followed by `tail`, as the item table alone tells, without building the
/// key; no reference is added. Null when the table has no array of that type
/// there (find<X> then decides, with its errors).
template <class X>
Database::Array<X>* arrayByKey(std::string_view head, std::string_view tail) {
    const TableNode* node = Database::_data.search(head, tail);
    return node != nullptr && sameTypeName(node->typeName, TypeName<X>::name())
               ? static_cast<Database::Array<X>*>(static_cast<Database::GenericData*>(node->item))
               : nullptr;
}

/// The result of find<X>(path, n, atLeast) for the array item it found:
/// the element count checked, one reference added.
template <class X>
ArrayHandle<X> foundArray(Database::Array<X>* array, const std::string& path, std::uint64_t n, bool atLeast) {
    const std::uint64_t count = array->array.count;
    if (n != 0 && (atLeast ? count < n : count != n)) throw Database::LengthError("find: " + path, n, count);
    array->increment();
    return ArrayHandle<X>(array);
}

}  // namespace kernel::internal

template <class X>
ArrayHandle<X> Database::find(const std::string& path, std::uint64_t n, bool atLeast) {
    Directory* dir = nullptr;
    std::string name;
    auto* array =
        static_cast<Database::Array<X>*>(lookup(path, TypeName<X>::name(), LookupKind::findArray, dir, name));
    return kernel::internal::foundArray(array, path, n, atLeast);
}

template <class T>
T& Database::get(const std::string& path) {
    Directory* dir = nullptr;
    std::string name;
    GenericData* item = lookup(path, TypeName<T>::name(), LookupKind::get, dir, name);
    if (item == nullptr) {
        auto created = std::make_unique<Data<T>>();
        insertCreated(dir, name, created.get(), path);
        item = created.release();
    }
    return static_cast<Data<T>*>(item)->value;
}

template <class X>
ArrayHandle<X> Database::get(const std::string& path, std::uint64_t n) {
    Directory* dir = nullptr;
    std::string name;
    GenericData* item = lookup(path, TypeName<X>::name(), LookupKind::get, dir, name);
    if (item == nullptr) {
        auto created = std::make_unique<Database::Array<X>>(n);
        insertCreated(dir, name, created.get(), path);
        created->increment();  // the handle's; the directory keeps the first
        return ArrayHandle<X>(created.release());
    }
    auto* array = static_cast<Database::Array<X>*>(item);
    const std::uint64_t count = array->array.count;
    if (count != n) throw LengthError("get: " + path, n, count);
    array->increment();
    return ArrayHandle<X>(array);
}
