/// @file
/// The process-wide hierarchical in-memory database and the handle through
/// which hosts and libraries use it.
///
/// The store is one tree of items per process: a root directory "/", nested
/// directories, data items and links. Every item derives from
/// Database::GenericData, is held by its directory with the reference it was
/// created with, and is entered in the item table Database::_data under its
/// absolute key: its directory's key followed by its name. A directory's own
/// key (Directory::path()) ends with "/" (the root's is "/"), so the key of
/// the current directory directly followed by a relative path is the key of
/// the item that path names; in the table a directory stands under its key
/// without the final "/" ("/mesh/zone1"), the root under "/". Item names are
/// never "", "." or "..", and hold no "/": paths use those for themselves.
///
/// A Database object is a light handle: it holds a current directory (and one
/// reference on it) and resolves relative paths against it. Handles are cheap
/// to create; the store itself lives until the process ends or clear() is
/// called.
///
/// Threads. Lookups (find, get of an existing item, exists, type, locate,
/// findDir, findData, links followed) and handles (Database and ArrayHandle
/// objects made, copied and dropped: their reference counts change
/// atomically) may run on any number of threads at once. Changes (get of a
/// missing item, makeDirAndParents of a missing directory, makeLink, remove,
/// touch, clear) and evaluation (getComputedArray, which creates and
/// computes arrays) take no lock: run them on one thread while no other
/// thread uses the store. getComputedArray refuses a second thread's read
/// during an evaluation (Kernel/Containers/ComputedArray.h).
#pragma once

#include <Kernel/Export.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace kernel {
/// The (name, item) pair handed to Database::Directory::insert.
template <class K, class V>
using ValueType = std::pair<K, V>;
}  // namespace kernel

template <class X>
class ArrayHandle;

/// A handle on the process-wide store (Database.h describes the store, its
/// keys and what may run on several threads at once).
class KERNEL_API Database {
public:
    /// An item's absolute key in the item table.
    using Key = std::string;

    // Item classes (Kernel/GenericData.h, Kernel/Directory.h, Kernel/Link.h,
    // Kernel/Containers/DataItem.h, Kernel/Containers/DataArray.h).
    class GenericData;
    class GenericArray;
    class Directory;
    class Link;
    template <class T>
    class Data;
    template <class X>
    class Array;

    /// The item table (Kernel/Table.h).
    template <class V>
    class Table;

    /// Errors (Kernel/Containers/DatabaseErrors.h).
    class Exception;
    class NotFound;
    class WrongType;
    class LengthError;

    /// A resolved item path: full == dir + "/" + name.
    struct Path {
        std::string full;  ///< dir + "/" + name
        std::string dir;   ///< the directory that holds the item
        std::string name;  ///< the item's name in it
    };

    /// A handle whose current directory is the root.
    Database();
    /// A handle whose current directory is `path` (absolute, or relative to
    /// the root). Throws Database::NotFound naming the path when there is no
    /// directory there.
    explicit Database(const std::string& path);
    /// A handle on the same current directory.
    Database(const Database& other);
    /// Takes the current directory of `other`.
    Database& operator=(const Database& other);
    /// Gives back the reference on the current directory.
    ~Database();

    /// Absolute key of the current directory (ends with "/").
    std::string cwd() const;
    /// Type name of the item at `path` ("directory" for a directory), links
    /// followed; "link" for a link whose target is missing or that ends in a
    /// cycle; "" when nothing is there.
    std::string type(const std::string& path) const;
    /// Target path of the link at `path`. Throws NotFound / WrongType.
    std::string getLinkedPath(const std::string& path) const;
    /// Makes the directory at `path` current. Throws NotFound / WrongType.
    void changeDir(const std::string& path);
    /// Creates the directory at `path` and every missing parent. Throws
    /// WrongType when a component exists and is not a directory.
    void makeDirAndParents(const std::string& path) const;

    /// Whether an item (of any kind, directories included) is at `path`,
    /// links followed: a link whose target is missing counts as nothing.
    bool exists(const std::string& path) const;
    /// Whether the directory `dir` holds an item called `name`.
    bool exists(const std::string& dir, const std::string& name) const;
    /// Whether an item is at path.full.
    bool exists(Path& path) const;

    /// Cuts `path` at its last "/": "a/b/c" gives "a/b" and "c", "/x" gives
    /// "/" and "x", "x" gives "" and "x".
    static void split(const std::string& path, std::string& dir, std::string& name);
    /// The directory at `path` (relative to the current one, "" meaning the
    /// current one itself), or null. Empty components and "." are skipped,
    /// ".." is the parent (the root's is the root), links to directories are
    /// followed.
    Directory* findDir(const std::string& path) const;
    /// The item called `name` in `dir`, or null ("", "." and ".." name the
    /// directory itself and its parent). With `followLinks` a link is
    /// followed to its target; when the target is missing, `dir` and `name`
    /// are left naming the target's place (`dir` null when that directory is
    /// missing). Chains of any length are followed; a cycle of links (and
    /// only a cycle) ends with null and `dir` null.
    GenericData* findData(Directory*& dir, std::string& name, bool followLinks) const;

    /// The item `path` names (absolute, or relative to the current
    /// directory), the final link followed or not; null when there is none.
    GenericData* locate(const std::string& path, bool followLinks) const;

    /// Element count of the array at `path`. Throws NotFound / WrongType.
    std::uint64_t size(const std::string& path) const;
    /// Bytes held by the item at `path` and everything below it (links are
    /// not followed inside a directory). Throws NotFound.
    std::uint64_t memory(const std::string& path) const;
    /// Fills `path` for the item `name` of the directory `dir`: full is
    /// dir + "/" + name.
    void directPath(const std::string& dir, const std::string& name, Path& path) const;
    /// Stamp of the item at path.full. Throws NotFound.
    std::uint64_t stamp(Path& path) const;

    // ---- What hosts need beyond the library's own use ----------------------

    /// Creates a link at `path` naming `target` (an absolute path, or one
    /// relative to the link's directory). Replaces nothing: throws WrongType
    /// when an item is already there.
    void makeLink(const std::string& path, const std::string& target) const;
    /// Removes the item or whole directory at `path` from the store (a link
    /// itself, not its target). Handles that still hold a reference keep the
    /// item alive, outside the store, until released; a handle whose current
    /// directory was removed finds nothing relative to it. Removing a missing
    /// path does nothing; removing the root throws WrongType.
    void remove(const std::string& path) const;
    /// Names of the entries of the directory at `path`, in byte order.
    /// Throws NotFound when there is no directory there.
    std::vector<std::string> list(const std::string& path) const;
    /// Renews the stamp of the item at `path` from Database::_counter, to
    /// tell readers that its contents changed. Throws NotFound.
    void touch(const std::string& path) const;
    /// Removes everything from the store, leaving an empty root. The stamp
    /// counter keeps running, so later stamps stay larger than earlier ones.
    static void clear();
    /// Writes a readable listing of the subtree at `path`: one line per item
    /// with path, type name, size, stamp and reference count, tab-separated.
    /// Throws NotFound when nothing is there.
    void dump(std::ostream& os, const std::string& path = "") const;
    /// "" when the item table and the directory tree agree (every item held
    /// by a directory is in the table under its directory's key + its name,
    /// in the bucket of its hash, nothing else is in the table, every
    /// directory knows its parent, name and key); otherwise a description of
    /// the first fault found. Meant for tests and debugging.
    static std::string checkInvariants();

    // ---- Typed lookup (Kernel/Containers/Lookup.h) --------------------------

    /// The value of the data item Database::Data<T> at `path`.
    template <class T>
    T& find(const std::string& path);
    /// A handle on the array Database::Array<X> at `path`; with n != 0 its
    /// element count must be n (at least n when `atLeast`).
    template <class X>
    ArrayHandle<X> find(const std::string& path, std::uint64_t n, bool atLeast);
    /// As find<T>, creating a zero-valued item when it is missing.
    template <class T>
    T& get(const std::string& path);
    /// As find<X>, creating an array of n zero elements when it is missing;
    /// an existing array must have exactly n elements.
    template <class X>
    ArrayHandle<X> get(const std::string& path, std::uint64_t n);

    /// Every stored item by absolute key.
    static Table<GenericData> _data;
    /// The process-wide stamp counter; raised by one for every new stamp.
    static std::uint64_t _counter;

    /// The root directory, created on first use.
    static Directory* root();

    /// The current directory (the handle's first member).
    Directory* currentDirectory() const noexcept { return _cwd; }

private:
    /// What the lookup was asked for; it decides the texts of the errors.
    enum class LookupKind { findData, findArray, get };

    /// The two table searches of every lookup: the path as given, then the
    /// current directory's key followed by the path (Kernel/ItemLookup.h).
    inline GenericData* tableSearch(const std::string& path) const noexcept;
    /// The item of type `typeName` at `path` by the table searches, else by
    /// resolve() (Kernel/ItemLookup.h).
    inline GenericData* lookup(const std::string& path, const char* typeName, LookupKind kind, Directory*& dir,
                               std::string& name) const;
    /// The rest of the lookup when the table gave nothing (`found` null) or
    /// an item of another type: the directory walk, link following and the
    /// errors. Returns an item of type `typeName`, or for `get` null with
    /// `dir` and `name` naming where to create it (ItemLookup.cpp).
    GenericData* resolve(const std::string& path, const char* typeName, LookupKind kind, GenericData* found,
                         Directory*& dir, std::string& name) const;
    /// Enters the item `get` has just built; on failure the caller still owns it.
    void insertCreated(Directory* dir, const std::string& name, GenericData* item, const std::string& path) const;
    Directory* _cwd;  // must stay the first member; holds one reference
};
