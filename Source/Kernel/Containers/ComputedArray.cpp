// The evaluation behind getComputedArray<E>, compiled once over untyped
// array items: the freshness test, the recipe and init dispatch, creation
// under the memory limit and the purge when an exception leaves the read.
// What depends on the element type comes in through ComputedElement.
#include <Kernel/Containers/ComputedArray.h>

#include <Kernel/ArrayScavenger.h>
#include <Kernel/ArrayTracer.h>
#include <Kernel/MemoryManagement.h>
#include <Kernel/internal/ArrayBookkeeping.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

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
    EvaluationTurn(const std::string& directory, const std::string& name) {
        const char* self = &t_thread;
        if (s_owner.load(std::memory_order_relaxed) != self) {
            const char* none = nullptr;
            // std::logic_error, not a kind of Database::Exception: this is no
            // state of the data a host could meet and handle, but a breach of
            // the threading contract, which a handler for missing or
            // mistyped items must not swallow.
            if (!s_owner.compare_exchange_strong(none, self, std::memory_order_acquire, std::memory_order_relaxed))
                throw std::logic_error("getComputedArray: " + directory + "/" + name +
                                       " read while another thread evaluates arrays; evaluate on one thread at a time");
        }
        ++s_depth;
    }
    EvaluationTurn(const EvaluationTurn&) = delete;
    EvaluationTurn& operator=(const EvaluationTurn&) = delete;
    ~EvaluationTurn() {
        if (--s_depth == 0) s_owner.store(nullptr, std::memory_order_release);
    }
};

// The function stored at `path`; a null pointer is refused with
// Database::NotFound ("<what> is null: " + path) rather than called.
RecipeFunction storedFunction(Database& db, const std::string& path, const char* what,
                              const ComputedElement& element) {
    const RecipeFunction f = element.function(db, path);
    if (!f) throw Database::NotFound(db.cwd(), std::string(what) + " is null: " + path);
    return f;
}

// Runs the recipe at `recipe` for the array at `p`. `valid` stays false
// when it fails, so that the purge of the failing read removes the array.
void runRecipe(Database& db, Database::GenericArray& item, Database::Path& p, const Database::Path& recipe,
               const ComputedElement& element) {
    item.valid = false;
    ArrayTracer::clear(p);
    storedFunction(db, recipe.full, "recipe function", element)(p.dir, p.name);
    item.valid = true;
}

// Existing array: served as it is when fresh, computed again when out of
// date, refused while its computation is under way.
Database::GenericArray* readExisting(Database& db, Database::Path& p, Database::Path& r, std::uint64_t n,
                                     const ArrayTracer& tracer, const ComputedElement& element) {
    HeldArray h(element.find(db, p.full, n));
    Database::GenericArray& item = *h;
    // An array whose computation is under way (read again from inside it,
    // under this spelling of its path or any other, which only the cleared
    // flag tells) is never computed again: that would recurse without end.
    // The validity check below refuses it.
    if (!tracer.recursive() && item.valid && db.exists(r)) {
        const std::uint64_t s = item.stamp;
        if (db.stamp(r) > s || ArrayTracer::stale(p, s, 0)) {
            runRecipe(db, item, p, r, element);
            return h.release();
        }
    }
    if (!item.valid) throw ArrayTracer::RecursiveDependency("Access of invalid array " + p.full);
    return h.release();
}

// One attempt at creating the array and filling it from its recipe, init
// function or init value.
Database::GenericArray* create(Database& db, Database::Path& p, Database::Path& r, std::uint64_t n, bool optional,
                               const ComputedElement& element) {
    HeldArray h(element.get(db, p.full, n));
    Database::GenericArray& item = *h;
    if (db.exists(r)) {
        item.valid = false;
        ArrayScavenger::insert(p.full);
        runRecipe(db, item, p, r, element);
        return h.release();
    }
    const std::string initFcnDir = p.dir + "/init-fcn";
    if (db.exists(initFcnDir, p.name)) {
        item.valid = false;
        storedFunction(db, initFcnDir + "/" + p.name, "init function", element)(p.dir, p.name);
        // Cleared after the call: what an init function reads never makes
        // the array out of date.
        ArrayTracer::clear(p);
        item.valid = true;
        return h.release();
    }
    const std::string initDir = p.dir + "/init";
    if (db.exists(initDir, p.name)) {
        element.fill(db, item, initDir + "/" + p.name);
        return h.release();
    }
    if (optional) return h.release();
    item.valid = false;
    throw Database::NotFound(db.cwd(), "recipe function not found: " + p.dir + "/" + p.name);
}

// Creation under the memory limit: room is made first, and an allocation
// failure is retried after releasing more, three attempts in all.
Database::GenericArray* createWithinLimit(Database& db, Database::Path& p, Database::Path& r, std::uint64_t n,
                                          bool optional, const ComputedElement& element) {
    const std::uint64_t needed = saturatingProduct(n, element.elementSize);
    ArrayScavenger sc;
    sc.limit(MemoryManagement::_memoryLimit, needed);
    for (int attempt = 0;; ++attempt) {
        try {
            return create(db, p, r, n, optional, element);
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

}  // namespace

Database::GenericArray* getComputedArrayImpl(const std::string& directory, const std::string& name, std::uint64_t n,
                                             bool optional, const ComputedElement& element) {
    const EvaluationTurn turn(directory, name);
    Database db;
    Database::Path p;
    db.directPath(directory, name, p);
    Database::Path r;
    kernel::recipePath(p, r);
    ArrayTracer tracer(p);
    try {
        if (db.exists(p)) return readExisting(db, p, r, n, tracer, element);
        if (!MemoryManagement::_enableMemoryLimit) return create(db, p, r, n, optional, element);
        return createWithinLimit(db, p, r, n, optional, element);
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

}  // namespace kernel::internal
