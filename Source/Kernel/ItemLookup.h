/// @file
/// Finding an item by path, in one place, next to the item table.
///
/// Every lookup of the store starts with the table. Database::tableSearch is
/// the hit path: the path as given, then the current directory's key followed
/// by the path; both searches are inline and allocate nothing. When they give
/// nothing, tableLookup settles most misses from the table alone. Only what
/// neither settles goes on to the directory walk (Database::findDir,
/// Database::findData), which also follows links.
///
/// Database::lookup is the untyped core of the typed find<T> / get<T>
/// (Kernel/Containers/Lookup.h): the table search and the type check inline,
/// and Database::resolve, compiled in ItemLookup.cpp, for everything else.
/// Database::locate, in ItemLookup.cpp too, is the kernel's own lookup of an
/// item of any type.
#pragma once

#include <Kernel/Database.h>
#include <Kernel/Directory.h>
#include <Kernel/Export.h>
#include <Kernel/Table.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kernel::internal {

/// Whether the type names `a` and `b` are the same text: same length, same
/// bytes. TypeName<T>::name() gives one address per text in the process, so
/// a hit is settled by the first comparison; the bytes are compared only for
/// a name that came another way.
inline bool sameTypeName(const char* a, const char* b) noexcept {
    if (a == b) return true;
    for (; *a == *b; ++a, ++b)
        if (*a == '\0') return true;
    return false;
}

/// Whether `item` is of the type named `typeName`.
inline bool hasType(Database::GenericData* item, const char* typeName) noexcept {
    return sameTypeName(item->typeName(), typeName);
}

/// The table node of the item the two table searches of `db` give for
/// `path` (see Database::tableSearch), or null.
inline const TableNode* tableSearchNode(const Database& db, const std::string& path) noexcept {
    if (const TableNode* node = Database::_data.search(path)) return node;
    // A removed current directory has no items any more, even if new ones
    // have since been made under its old key.
    const Database::Directory* cwd = db.currentDirectory();
    return cwd->attached() ? Database::_data.search(cwd->path(), path) : nullptr;
}

/// Whether `path` is an absolute path in the form of an item's key: no empty,
/// "." or ".." component and no trailing "/".
constexpr bool keyForm(std::string_view path) noexcept {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
    for (std::size_t begin = 1; begin <= path.size();) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view part = path.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..") return false;
        begin = end + 1;
    }
    return true;
}

/// The item at the full key `path` as far as the item table alone tells,
/// without the directory walk and without allocating: the item (directories
/// included), or null. `sure` is false when only the walk can tell: a path
/// not in key form, or a link on the way or at the end.
KERNEL_API Database::GenericData* tableLookup(std::string_view path, bool& sure) noexcept;

}  // namespace kernel::internal

inline Database::GenericData* Database::tableSearch(const std::string& path) const noexcept {
    const kernel::internal::TableNode* node = kernel::internal::tableSearchNode(*this, path);
    return node != nullptr ? static_cast<GenericData*>(node->item) : nullptr;
}

inline Database::GenericData* Database::lookup(const std::string& path, const char* typeName, LookupKind kind,
                                              Directory*& dir, std::string& name) const {
    // The type is told by the name kept in the node: a hit reads no item.
    const kernel::internal::TableNode* node = kernel::internal::tableSearchNode(*this, path);
    GenericData* item = node != nullptr ? static_cast<GenericData*>(node->item) : nullptr;
    if (item != nullptr && kernel::internal::sameTypeName(node->typeName, typeName)) return item;
    return resolve(path, typeName, kind, item, dir, name);
}
