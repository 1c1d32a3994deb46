// The evaluation behind getComputedArray<E>, compiled once over untyped
// array items: the freshness test, the recipe and init dispatch, creation
// under the memory limit and the purge when an exception leaves the read.
// What depends on the element type comes in through ComputedElement.
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/internal/ComputedArrayAt.h>

#include <Kernel/ArrayScavenger.h>
#include <Kernel/ArrayTracer.h>
#include <Kernel/MemoryManagement.h>
#include <Kernel/SingleThreaded.h>
#include <Kernel/internal/ArrayBookkeeping.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kernel::internal {
namespace {

// One reference on an array item, given back on every path unless handed on
// with release().
class HeldArray {
public:
    explicit HeldArray(Database::GenericArray* adopted) noexcept : _item(adopted) {}
    HeldArray(const HeldArray&) = delete;
    HeldArray& operator=(const HeldArray&) = delete;
    ~HeldArray() {
        if (_item != nullptr) _item->decrement();
    }
    Database::GenericArray& operator*() const noexcept { return *_item; }
    Database::GenericArray* release() noexcept { return std::exchange(_item, nullptr); }

private:
    Database::GenericArray* _item;
};

// Evaluation runs on one thread at a time: the thread of the outermost read
// under way owns it, and its recipes' nested reads are its own. A read
// entered on another thread meanwhile is refused before it touches
// anything. `depth` is read and written by the owner only; ownership passes
// with release and acquire, so the next owner sees all the last one did.
// A thread is named by the address of its own thread-local byte: unlike
// std::thread::id, that needs no initialiser to run when the library loads.
thread_local char t_thread;
std::atomic<const char*> s_owner{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "the turn must cost an atomic load, not a lock");
int s_depth = 0;

class EvaluationTurn {
public:
    EvaluationTurn(std::string_view directory, std::string_view name) {
        const char* self = &t_thread;
        if (s_owner.load(std::memory_order_relaxed) != self) {
            const char* none = nullptr;
            // With no other thread in the process no one else can hold the
            // turn or race for it, and a thread started later sees it taken:
            // a plain store does.
            if (kernel::internal::processIsSingleThreaded())
                s_owner.store(self, std::memory_order_relaxed);
            // std::logic_error, not a kind of Database::Exception: this is no
            // state of the data a host could meet and handle, but a breach of
            // the threading contract, which a handler for missing or
            // mistyped items must not swallow.
            else if (!s_owner.compare_exchange_strong(none, self, std::memory_order_acquire,
                                                      std::memory_order_relaxed))
                throw std::logic_error(std::string("getComputedArray: ")
                                           .append(directory)
                                           .append("/")
                                           .append(name)
                                           .append(" read while another thread evaluates arrays; evaluate on one "
                                                   "thread at a time"));
        }
        ++s_depth;
    }
    EvaluationTurn(const EvaluationTurn&) = delete;
    EvaluationTurn& operator=(const EvaluationTurn&) = delete;
    ~EvaluationTurn() {
        if (--s_depth == 0) s_owner.store(nullptr, std::memory_order_release);
    }
    /// 1 for the outermost read, 2 for a read nested in it, and so on.
    int depth() const noexcept { return s_depth; }
};

// The path texts of one read: the array's path value and its recipe's key,
// array.dir + "/recipe/" + array.name. `whole` says both were formed
// completely for array.dir and array.name, so that a read of the same array
// at this depth again need not form them anew.
//
// With them, what the table held for them: the item keyed array.full
// (`found`, when `cached`) and the recipe item recipeAt() found (when
// `recipeKnown` too), both seen at the table's generation `seen`. Every
// insertion and removal raises the generation, and an entry is never changed
// in place, so while it stays `seen` the same items stand under the same keys
// (alive, the store holding them) and a fresh re-read needs no table search.
struct ReadPaths {
    Database::Path array;
    std::string recipe;
    bool whole = false;
    bool cached = false;
    bool recipeKnown = false;
    std::uint64_t seen = 0;
    Database::GenericData* found = nullptr;
    Database::GenericData* recipeItem = nullptr;
};

// One ReadPaths per nesting depth, kept from read to read so that forming
// the texts allocates nothing once their buffers have grown. Only the
// evaluating thread touches them, and only the read at a depth uses that
// depth's texts. Held by pointer, so that growing the pool never moves texts
// a tracer or a running recipe refers to; made on first use (no static
// initialiser) and given back with the store (releaseReadPaths).
std::vector<std::unique_ptr<ReadPaths>>* s_readPaths = nullptr;

ReadPaths& readPaths(int depth) {
    if (s_readPaths == nullptr) s_readPaths = new std::vector<std::unique_ptr<ReadPaths>>();
    std::vector<std::unique_ptr<ReadPaths>>& pool = *s_readPaths;
    while (pool.size() < static_cast<std::size_t>(depth)) pool.push_back(std::make_unique<ReadPaths>());
    return *pool[static_cast<std::size_t>(depth) - 1];
}

// The function stored at `path`, `item` being what Database::locate(path,
// true) found there (null: look it up); a null pointer is refused with
// Database::NotFound ("<what> is null: " + path) rather than called.
RecipeFunction storedFunction(Database& db, Database::GenericData* item, const std::string& path, const char* what,
                              const ComputedElement& element) {
    const RecipeFunction f = item != nullptr ? element.functionAt(db, item, path) : element.function(db, path);
    if (!f) throw Database::NotFound(db.cwd(), std::string(what) + " is null: " + path);
    return f;
}

// Runs the recipe `recipeItem` (at the key `recipe`) for the array at `p`.
// `valid` stays false when it fails, so that the purge of the failing read
// removes the array.
void runRecipe(Database& db, Database::GenericArray& item, Database::Path& p, const std::string& recipe,
               Database::GenericData* recipeItem, const ArrayTracer& tracer, const ComputedElement& element) {
    item.valid = false;
    clearAt(tracer.key());
    const std::uint64_t before = item.stamp;
    storedFunction(db, recipeItem, recipe, "recipe function", element)(p.dir, p.name);
    noteRecipeReturned(item.stamp != before);
    item.valid = true;
}

// The item at the recipe's key `recipe`, links followed, as
// Database::locate(recipe, true) finds it. When the array's path p.full is
// an item's key (`keyed`), p.dir is a directory's key and p.name a plain
// name, so the table alone settles a miss unless p.dir + "/recipe" is a
// link: the common case of an array without a recipe then costs two
// searches rather than the walk over every ancestor.
Database::GenericData* recipeAt(const Database& db, const Database::Path& p, const std::string& recipe, bool keyed) {
    if (keyed) {
        Database::GenericData* item = Database::_data.find(recipe);
        if (item != nullptr && item->asLink() == nullptr) return item;
        if (item == nullptr) {
            Database::GenericData* holder = Database::_data.find(p.dir, "/recipe");
            if (holder == nullptr || holder->asLink() == nullptr) return nullptr;
        }
    }
    return db.locate(recipe, true);
}

// Existing array, `found` being what is at `p`: served as it is when fresh,
// computed again when out of date, refused while its computation is under
// way.
Database::GenericArray* readExisting(Database& db, Database::GenericData* found, bool keyed, ReadPaths& paths,
                                     std::uint64_t n, const ArrayTracer& tracer, const ComputedElement& element) {
    Database::Path& p = paths.array;
    const std::string& recipe = paths.recipe;
    HeldArray h(element.findAt(db, found, p.full, n));
    Database::GenericArray& item = *h;
    // An array whose computation is under way (read again from inside it,
    // under this spelling of its path or any other, which only the cleared
    // flag tells) is never computed again: that would recurse without end.
    // The validity check below refuses it.
    if (!tracer.recursive() && item.valid) {
        Database::GenericData* recipeItem = nullptr;
        const bool unchanged = paths.cached && paths.seen == Database::_data.generation();
        if (unchanged && paths.recipeKnown) {
            recipeItem = paths.recipeItem;
        } else {
            recipeItem = recipeAt(db, p, recipe, keyed);
            if (unchanged) {
                paths.recipeItem = recipeItem;
                paths.recipeKnown = true;
            }
        }
        if (recipeItem != nullptr) {
            const std::uint64_t s = item.stamp;
            if (recipeItem->stamp > s || staleAt(db, tracer.key(), s)) {
                runRecipe(db, item, p, recipe, recipeItem, tracer, element);
                return h.release();
            }
        }
    }
    if (!item.valid) throw ArrayTracer::RecursiveDependency("Access of invalid array " + p.full);
    return h.release();
}

// One attempt at creating the array and filling it from its recipe, init
// function or init value.
Database::GenericArray* create(Database& db, Database::Path& p, const std::string& recipe, std::uint64_t n,
                               bool optional, const ArrayTracer& tracer, const ComputedElement& element) {
    HeldArray h(element.get(db, p.full, n));
    Database::GenericArray& item = *h;
    // Not valid until it holds what it was created for: an exception on the
    // way (a lookup or the init value's fill running out of memory) must
    // leave it for the purge, not as a valid array of zeros that every later
    // read would serve.
    item.valid = false;
    if (Database::GenericData* recipeItem = db.locate(recipe, true)) {
        ArrayScavenger::insert(p.full);
        runRecipe(db, item, p, recipe, recipeItem, tracer, element);
        return h.release();
    }
    const std::string initFcnDir = p.dir + "/init-fcn";
    if (db.exists(initFcnDir, p.name)) {
        storedFunction(db, nullptr, initFcnDir + "/" + p.name, "init function", element)(p.dir, p.name);
        // Cleared after the call: what an init function reads never makes
        // the array out of date.
        ArrayTracer::clear(p);
        item.valid = true;
        return h.release();
    }
    const std::string initDir = p.dir + "/init";
    if (db.exists(initDir, p.name)) {
        element.fill(db, item, initDir + "/" + p.name);
        item.valid = true;
        return h.release();
    }
    if (optional) {
        item.valid = true;
        return h.release();
    }
    throw Database::NotFound(db.cwd(), "recipe function not found: " + p.dir + "/" + p.name);
}

// Creation under the memory limit: room is made first, and an allocation
// failure is retried after releasing more, three attempts in all.
Database::GenericArray* createWithinLimit(Database& db, Database::Path& p, const std::string& recipe, std::uint64_t n,
                                          bool optional, const ArrayTracer& tracer, const ComputedElement& element) {
    const std::uint64_t needed = saturatingProduct(n, element.elementSize);
    ArrayScavenger sc;
    sc.limit(MemoryManagement::_memoryLimit, needed);
    for (int attempt = 0;; ++attempt) {
        try {
            return create(db, p, recipe, n, optional, tracer, element);
        } catch (const std::bad_alloc& e) {
            if (attempt == 0) {
                sc.limit(db.memory("/"), needed);
            } else if (attempt == 1) {
                ArrayScavenger::purge();
            } else {
                // Thrown as a copy, not with `throw;`: the copy is a plain
                // std::bad_alloc, so after the last attempt the read fails
                // with that type and its text whatever kind of it (a
                // std::bad_array_new_length, a recipe's own subclass) the
                // attempt ran into.
                throw e;
            }
        }
    }
}

// Fills `p` for the item `name` of the directory `dir`, as
// Database::directPath does, from views: in place, so that a path value used
// again keeps its buffers. Views into p's own texts are copied first.
void fillPath(Database& db, std::string_view dir, std::string_view name, Database::Path& p) {
    const auto within = [&p](std::string_view text) {
        const auto inside = [&text](const std::string& s) {
            return text.data() >= s.data() && text.data() <= s.data() + s.capacity();
        };
        return inside(p.full) || inside(p.dir) || inside(p.name);
    };
    if (within(dir) || within(name)) {
        db.directPath(std::string(dir), std::string(name), p);
        return;
    }
    // Reserved first: a failed allocation leaves the value as it was.
    p.full.reserve(dir.size() + 1 + name.size());
    p.dir.reserve(dir.size());
    p.name.reserve(name.size());
    p.full.assign(dir).append(1, '/').append(name);
    p.dir.assign(dir);
    p.name.assign(name);
}

// The evaluation of both entries below, inlined into each so that neither
// pays a call more than it did.
[[gnu::always_inline]] inline Database::GenericArray* evaluate(std::string_view directory, std::string_view name,
                                                               std::uint64_t n, bool optional,
                                                               const ComputedElement& element) {
    const EvaluationTurn turn(directory, name);
    Database db;
    ReadPaths& paths = readPaths(turn.depth());
    Database::Path& p = paths.array;
    // The texts are formed again only when this depth last read another
    // array (or forming them failed half way): a host reading the same
    // arrays step after step copies nothing.
    if (!paths.whole || p.dir != directory || p.name != name) {
        paths.whole = false;
        paths.cached = false;
        fillPath(db, directory, name, p);
        // The recipe's path is needed as its key only: dir + "/recipe" + "/"
        // + name, formed once.
        paths.recipe.reserve(p.dir.size() + 8 + p.name.size());
        paths.recipe.assign(p.dir).append("/recipe/").append(p.name);
        paths.whole = true;
    }
    const std::string& recipe = paths.recipe;
    // Database::locate, its first table search written out to learn whether
    // p.full is the array's own key; then it is also the array's identity
    // key, which the tracer need not search for again. Kept for the next
    // read at this depth while the table's generation stays the same.
    const std::uint64_t generation = Database::_data.generation();
    Database::GenericData* found = nullptr;
    bool keyed = true;
    if (paths.cached && paths.seen == generation) {
        found = paths.found;
    } else {
        paths.cached = false;
        found = Database::_data.find(p.full);
        keyed = found != nullptr && found->asLink() == nullptr;
        if (keyed) {
            paths.found = found;
            paths.recipeKnown = false;
            paths.seen = generation;
            paths.cached = true;
        }
    }
    ArrayTracer tracer(p, keyed);
    try {
        if (!keyed) found = db.locate(p.full, true);
        if (found != nullptr) return readExisting(db, found, keyed, paths, n, tracer, element);
        if (!MemoryManagement::_enableMemoryLimit) return create(db, p, recipe, n, optional, tracer, element);
        return createWithinLimit(db, p, recipe, n, optional, tracer, element);
    } catch (...) {
        // The purge is clean-up: a failure in it must not replace the error
        // being reported. Only failed reads leave arrays invalid, so it looks
        // at theirs alone, not at the whole store.
        try {
            purgeAfterFailedRead(tracer.key());
        } catch (...) {
        }
        throw;
    }
}

}  // namespace

void releaseReadPaths() noexcept { delete std::exchange(s_readPaths, nullptr); }

Database::GenericArray* getComputedArrayImpl(const std::string& directory, const std::string& name, std::uint64_t n,
                                             bool optional, const ComputedElement& element) {
    return evaluate(directory, name, n, optional, element);
}

Database::GenericArray* getComputedArrayAt(std::string_view directory, std::string_view name, std::uint64_t n,
                                           bool optional, const ComputedElement& element) {
    return evaluate(directory, name, n, optional, element);
}

}  // namespace kernel::internal
