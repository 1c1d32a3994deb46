// Directories: entries by name, kept in step with the item table.
#include <Kernel/Directory.h>
#include <Kernel/Table.h>
#include <Kernel/internal/ArrayBookkeeping.h>

#include <memory>
#include <utility>

namespace {
// Names that would make two keys alike or clash with path syntax.
bool validName(std::string_view name) noexcept {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}
}  // namespace

Database::Directory::Directory() = default;

Database::Directory::~Directory() {
    // Normally a directory is detached before its last reference goes; if a
    // host gave back one reference too many, keep the table free of
    // dangling entries all the same.
    if (_attached) detach();
    // Gives back the reference held on every entry of `dir` and empties it.
    // A subdirectory whose last reference that was is not disposed of there,
    // which would recurse as deep as the tree, but chained onto `doomed`
    // (through its _parent, free once it is dropped) for the loop below.
    Directory* doomed = nullptr;
    const auto giveBackEntries = [&doomed](Directory& dir) noexcept {
        for (auto& [name, item] : dir._entries) {
            Directory* sub = item->asDirectory();
            if (sub == nullptr) {
                item->decrement();
                continue;
            }
            sub->_parent = nullptr;
            if (sub->references() == 1)
                sub->_parent = std::exchange(doomed, sub);
            else
                sub->decrement();  // a handle keeps it, detached, with its entries
        }
        dir._entries.clear();
    };
    giveBackEntries(*this);
    while (doomed != nullptr) {
        Directory* dir = std::exchange(doomed, doomed->_parent);
        dir->_parent = nullptr;
        giveBackEntries(*dir);
        dir->decrement();  // the last reference: an empty directory goes at once
    }
}

const char* Database::Directory::typeName() const { return "directory"; }

Database::GenericData* Database::Directory::clone() const { return new Directory(); }

Database::Directory* Database::Directory::asDirectory() { return this; }

std::uint64_t Database::Directory::memory() const {
    std::uint64_t bytes = 0;
    forEachBelow([&bytes](const Directory&, const std::string&, GenericData* item) {
        if (item->asDirectory() == nullptr) bytes += item->memory();
    });
    return bytes;
}

bool Database::Directory::insert(kernel::ValueType<std::string, GenericData*> entry) {
    const std::string& name = entry.first;
    GenericData* item = entry.second;
    if (item == nullptr || !_attached || !validName(name) || _entries.find(name) != _entries.end()) return false;
    Directory* dir = item->asDirectory();
    if (dir != nullptr && (dir->_attached || dir->_parent != nullptr || !dir->_entries.empty())) return false;

    // Everything that can throw comes before the first change.
    Key key = _path + name;
    Key dirPath = dir != nullptr ? key + "/" : Key();
    std::string dirName = dir != nullptr ? name : std::string();
    if (!_data.insert(std::move(key), item)) return false;
    try {
        _entries.emplace(name, item);
    } catch (...) {
        _data.erase(_path, name);
        throw;
    }
    if (dir != nullptr) {
        dir->_parent = this;
        dir->_name = std::move(dirName);
        dir->_path = std::move(dirPath);
        dir->_attached = true;
    }
    kernel::internal::noteInsertion(*this, name, *item);
    return true;
}

Database::GenericData* Database::Directory::entry(std::string_view name) noexcept {
    if (name.empty() || name == ".") return this;
    if (name == "..") return _parent != nullptr ? _parent : (_attached ? this : nullptr);
    const auto it = _entries.find(name);
    return it != _entries.end() ? it->second : nullptr;
}

void Database::Directory::detach() noexcept {
    forEachBelow([](const Directory& holder, const std::string& name, GenericData* item) {
        _data.erase(holder._path, name);
        if (Directory* dir = item->asDirectory()) dir->_attached = false;
    });
    _attached = false;
}

void Database::Directory::removeEntry(Entries::iterator it) noexcept {
    kernel::internal::verdictsMayBeWrong();
    GenericData* item = it->second;
    if (_attached) _data.erase(_path, it->first);
    _entries.erase(it);
    if (Directory* dir = item->asDirectory()) {
        if (dir->_attached) dir->detach();
        dir->_parent = nullptr;
    }
    item->decrement();
}
