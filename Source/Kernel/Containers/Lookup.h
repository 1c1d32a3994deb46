// Typed lookup: Database::find<T> and Database::get<T>.
//
// A path is first searched in the item table exactly as given, then as the
// current directory's key followed by the path; both searches are inline
// and allocate nothing. Only when they give nothing, or an item of another
// type (a link, say), does the lookup call into the kernel for the
// directory walk, link following, creation and the errors.
//
// find<T> / get<T> of a data item return a reference to its value, valid
// while the item stays in its directory; they change no reference count.
// find<X> / get<X> of an array return an ArrayHandle holding one new
// reference. A failed lookup creates nothing and changes no count.
#pragma once

#include <Kernel/Directory.h>
#include <Kernel/Table.h>
#include <Kernel/Containers/ArrayHandle.h>
#include <Kernel/Containers/DataArray.h>
#include <Kernel/Containers/DataItem.h>
#include <Kernel/Containers/DatabaseErrors.h>
#include <Kernel/Containers/TypeName.h>

#include <cstring>
#include <memory>
#include <string>

namespace kernel::internal {
/// Whether `item` is of the type named `typeName`: same length, same bytes.
inline bool hasType(Database::GenericData* item, const char* typeName) noexcept {
    const char* own = item->typeName();
    return own == typeName || std::strcmp(own, typeName) == 0;
}
}  // namespace kernel::internal

inline Database::GenericData* Database::tableSearch(const std::string& path) const noexcept {
    if (GenericData* item = _data.find(path)) return item;
    // A removed current directory has no items any more, even if new ones
    // have since been made under its old key.
    return _cwd->attached() ? _data.find(_cwd->path(), path) : nullptr;
}

inline Database::GenericData* Database::lookup(const std::string& path, const char* typeName, LookupKind kind,
                                              Directory*& dir, std::string& name) const {
    GenericData* item = tableSearch(path);
    if (item != nullptr && kernel::internal::hasType(item, typeName)) return item;
    return resolve(path, typeName, kind, item, dir, name);
}

template <class T>
T& Database::find(const std::string& path) {
    Directory* dir = nullptr;
    std::string name;
    return static_cast<Data<T>*>(lookup(path, TypeName<T>::name(), LookupKind::findData, dir, name))->value;
}

template <class X>
ArrayHandle<X> Database::find(const std::string& path, std::uint64_t n, bool atLeast) {
    Directory* dir = nullptr;
    std::string name;
    auto* array =
        static_cast<Database::Array<X>*>(lookup(path, TypeName<X>::name(), LookupKind::findArray, dir, name));
    const std::uint64_t count = array->array.count;
    if (n != 0 && (atLeast ? count < n : count != n)) throw LengthError("find: " + path, n, count);
    ++array->refCount;
    return ArrayHandle<X>(array);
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
    ++array->refCount;
    return ArrayHandle<X>(array);
}
