/// @file
/// Database::Directory: an item that holds other items by name.
///
/// A directory keeps the first reference of each of its entries and gives it
/// back when the entry is removed or the directory itself is disposed of.
/// While a directory is part of the store ("attached") each of its entries is
/// also in Database::_data under path() + name; a removed directory that a
/// handle still holds is detached: it keeps its entries, but they are no
/// longer in the table and nothing can be added to it.
#pragma once

#include <Kernel/GenericData.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

/// An item that holds other items by name, in byte order, keeping the first
/// reference of each; see the file comment for attached and detached
/// directories.
class KERNEL_API Database::Directory final : public Database::GenericData {
public:
    /// Entries by name, in byte order.
    using Entries = std::map<std::string, GenericData*, std::less<>>;

    /// An empty directory in no store; insert it into a directory to attach it.
    Directory();
    /// Gives back the reference held on every entry.
    ~Directory() override;

    /// "directory".
    const char* typeName() const override;
    /// A new, empty, detached directory: entries are owned by one directory
    /// each and so are not copied.
    GenericData* clone() const override;
    /// The item itself.
    Directory* asDirectory() override;
    /// Bytes held by all entries, recursively; links are not followed.
    std::uint64_t memory() const override;

    /// Absolute key: "/" for the root, otherwise the parent's key, the name
    /// and "/" (so that path() + a relative path is an item's key).
    const Key& path() const noexcept { return _path; }
    /// Keeps `entry.second` under the name `entry.first`, with the reference
    /// it holds, and enters it in the item table. Returns false, changing
    /// nothing and leaving the reference with the caller, when the name is
    /// taken, is "", "." or ".." or holds a "/", when the item is null, when
    /// this directory is detached, or when the item is a directory that is
    /// already somewhere or holds entries. On std::bad_alloc nothing changes.
    bool insert(kernel::ValueType<std::string, GenericData*> entry);
    /// The entry `name`, or null; "" and "." give the directory itself, ".."
    /// its parent (the root's is the root; a detached directory has none).
    GenericData* entry(std::string_view name) noexcept;
    /// The entries by name.
    const Entries& entries() const noexcept { return _entries; }
    /// The directory holding this one; null for the root and when detached.
    Directory* parent() const noexcept { return _parent; }
    /// The name under which the parent holds this directory ("" for the root).
    const std::string& name() const noexcept { return _name; }
    /// Whether the directory is part of the store.
    bool attached() const noexcept { return _attached; }

    /// Calls `visit(holder, name, item)` for every entry below this
    /// directory, at any depth: each directory's entries in name order, an
    /// entry that is a directory before the entries it holds. Links are not
    /// followed. A loop climbing back by parent and name: no allocation, and
    /// no stack in proportion to the depth. `visit` must not add or remove
    /// entries.
    template <class Visit>
    void forEachBelow(Visit&& visit) const;

private:
    friend class Database;

    /// Takes every entry out of the item table, at any depth, and marks this
    /// directory and those below it detached. Never allocates.
    void detach() noexcept;
    /// Takes the entry at `it` out of the table and of this directory and
    /// gives back the reference the directory held on it.
    void removeEntry(Entries::iterator it) noexcept;

    Entries _entries;
    Directory* _parent = nullptr;
    std::string _name;
    Key _path;
    bool _attached = false;
};

template <class Visit>
void Database::Directory::forEachBelow(Visit&& visit) const {
    const Directory* dir = this;
    auto it = _entries.begin();
    for (;;) {
        if (it == dir->_entries.end()) {
            if (dir == this) return;
            // Back up: continue in the parent after this directory's entry.
            const Directory* parent = dir->_parent;
            it = std::next(parent->_entries.find(dir->_name));
            dir = parent;
            continue;
        }
        visit(*dir, it->first, it->second);
        if (const Directory* sub = it->second->asDirectory(); sub != nullptr && !sub->_entries.empty()) {
            dir = sub;
            it = sub->_entries.begin();
            continue;
        }
        ++it;
    }
}
