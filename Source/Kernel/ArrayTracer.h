/// @file
/// Dependency tracking of computed arrays.
///
/// getComputedArray opens an ArrayTracer for every read. The tracers of the
/// reads under way form a stack: a read nested in another one happens inside
/// the outer array's recipe (or init function), so the array it reads is
/// recorded as a dependency of the outer array. stale() later compares those
/// dependencies with the array's stamp, and the nested tracers tell when an
/// array is read while its own computation is under way.
///
/// Records are kept by the array's identity, not by the caller's spelling of
/// its path: "/z/x", "/z//x", "/z/./x" and the same name through a link to
/// "/z" reach one record. A dependency remembers which item it read (the
/// very insertion of it in the store), so that an item put in its place,
/// however old its stamp, makes the dependent out of date.
///
/// Shared process state without locks: evaluate arrays from one thread at a
/// time (getComputedArray refuses a read on a second thread meanwhile).
#pragma once

#include <Kernel/Database.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

/// The dependency record of computed arrays, and the scope of one read (see
/// the file comment above).
class KERNEL_API ArrayTracer {
public:
    /// Raised when an array is read while its own computation is under way.
    class KERNEL_API RecursiveDependency : public std::exception {
    public:
        /// "RecursiveDependency: " + text, without a stack trace.
        explicit RecursiveDependency(const std::string& text);
        /// The whole text, `message`.
        const char* what() const noexcept override;

        /// "RecursiveDependency: " + the text given.
        std::string message;
    };

    /// Marks the array at `path` as under evaluation for the object's life and,
    /// when this read is nested in another one, records `path` as a dependency
    /// of the outer array (which item it read is taken when the tracer ends).
    /// `path` must outlive the tracer; tracers end in the reverse order of
    /// their construction.
    explicit ArrayTracer(Database::Path& path);
    /// The same, `keyed` telling that path.full is already the identity key
    /// (an item's own key, no link on the way), so that it is not searched
    /// for again.
    ArrayTracer(Database::Path& path, bool keyed);
    ArrayTracer(const ArrayTracer&) = delete;
    ArrayTracer& operator=(const ArrayTracer&) = delete;
    ~ArrayTracer();

    /// True when a read further up the call stack is computing this same
    /// array (under any spelling), that is when this read comes from inside
    /// its own computation.
    bool recursive() const noexcept { return _recursive; }
    /// The key by which the array is known whatever the spelling of its path
    /// (its key in the store, or where it will stand once created).
    const std::string& key() const noexcept { return *_key; }

    /// Whether the array at `path` (any spelling), last computed at `stamp`,
    /// is out of date: one of its recorded dependencies has been removed or
    /// replaced by another item (however old its stamp), carries a stamp
    /// newer than `stamp`, has a recipe newer than itself, or is itself out
    /// of date, to any depth (the walk keeps its path on the heap, not on the
    /// call stack). `depth` is not used. Dependency cycles end the walk.
    /// Every record the walk settles keeps its verdict, until a change that
    /// may reach below it (ArrayTracer.cpp tells which): a repeated check in
    /// an unchanged store costs one comparison, and a chain built one read
    /// at a time checks each level once. Allocates nothing for paths that are
    /// their items' keys and walks of up to 16 levels.
    static bool stale(Database::Path& path, std::uint64_t stamp, int depth);
    /// Forgets the dependencies recorded for the array at `path` (any spelling).
    static void clear(Database::Path& path);

    // ---- Inspection (for tests and diagnostics) ----------------------------

    /// Full paths of the recorded dependencies of the array at `path` (any
    /// spelling), as they were read, in the order they were first read.
    static std::vector<std::string> dependencies(const std::string& path);
    /// Full paths of the arrays whose reads are under way, outermost first.
    static std::vector<std::string> evaluating();
    /// How many recorded dependencies the staleness checks have looked at
    /// since the process started: what a check costs, counted rather than
    /// timed.
    static std::uint64_t dependencyChecks() noexcept;
    /// "" when the records are consistent (no record lists itself or one
    /// dependency twice, no staleness walk was left unfinished); otherwise a
    /// description of the first fault found.
    static std::string checkInvariants();

private:
    Database::Path* _path;
    bool _recursive;
    std::string _ownKey;       // the key when it is not _path->full itself
    const std::string* _key;  // _path->full or _ownKey
};

namespace kernel {

/// The path of the recipe item of the array at `array`:
/// dir = array.dir + "/recipe", name = array.name, full = dir + "/" + name.
inline void recipePath(const Database::Path& array, Database::Path& recipe) {
    recipe.dir.reserve(array.dir.size() + 7);
    recipe.dir.assign(array.dir).append("/recipe");
    recipe.name.assign(array.name);
    recipe.full.reserve(recipe.dir.size() + 1 + recipe.name.size());
    recipe.full.assign(recipe.dir).append(1, '/').append(recipe.name);
}

}  // namespace kernel
