// Dependency records and the stack of reads under way.
//
// Every array that has been computed by a recipe has a record, under the
// array's identity key, listing the arrays its recipe read: each as it was
// spelled (what the recipe will read again), under its identity key, and
// with the very item that was read. A record also caches its last "current"
// verdict, keyed by Database::_counter and by the item table's generation:
// every new stamp raises the counter and every insertion or removal raises
// the generation, so while neither has moved nothing below the record can
// have changed. A fresh read in a steady store then costs one comparison,
// and after a change one check per direct dependency plus the walks below
// the dependencies whose own verdicts went out of date.
#include <Kernel/ArrayTracer.h>

#include <Kernel/Directory.h>
#include <Kernel/GenericData.h>
#include <Kernel/ItemLookup.h>
#include <Kernel/Table.h>
#include <Kernel/internal/ArrayBookkeeping.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

using kernel::internal::identityAt;
using kernel::internal::identityKey;
using kernel::internal::ItemIdentity;

struct Dependency {
    Database::Path array;    // as the recipe spelled it
    Database::Path recipe;   // its recipe, beside it as spelled
    std::string key;         // identity key of the array
    ItemIdentity read;       // the item read; empty until that read ended
};

struct Record {
    // The first `active` are what the recipe read in its last run, in the
    // order it read them. The rest were read in the run before and not (yet)
    // again: kept until the next run starts, so that a recipe reading the
    // same arrays run after run reuses their texts rather than allocating
    // them anew.
    std::vector<Dependency> dependencies;
    std::size_t active = 0;
    // Cached verdict: current at freshStamp while Database::_counter equals
    // freshCounter and the item table's generation is freshGeneration.
    bool fresh = false;
    std::uint64_t freshCounter = 0;
    std::uint64_t freshGeneration = 0;
    std::uint64_t freshStamp = 0;
    bool visiting = false;  // on the walk's path: a second visit is a cycle
};

struct State {
    std::unordered_map<std::string, Record> records;   // by identity key
    std::vector<const ArrayTracer*> frames;            // reads under way, innermost last
    std::size_t pruneAt = 64;                          // record count of the next prune
    // The record last looked up and its key: a recompute asks for one record
    // several times in a row (to clear it, to add each dependency, to note
    // each read), and comparing keys is cheaper than hashing one. Forgotten
    // whenever a record is erased.
    Record* lastRecord = nullptr;
    std::string lastKey;
};

// Made on first use and given back with the store (releaseTracerState), never
// by a static destructor: a host's own static destructors, atexit handlers
// and thread-exit code may still read arrays, and a function-local static
// made during main would be destroyed before them. Published with a
// compare-and-swap, so that two first uses cannot both install one.
std::atomic<State*> s_state{nullptr};

State* existingState() noexcept { return s_state.load(std::memory_order_acquire); }

State& state() {
    if (State* existing = existingState()) return *existing;
    auto made = std::make_unique<State>();
    State* expected = nullptr;
    if (!s_state.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *expected;
    return *made.release();
}

void remember(State& st, const std::string& key, Record& rec) noexcept {
    st.lastRecord = nullptr;
    try {
        st.lastKey.assign(key);
        st.lastRecord = &rec;
    } catch (...) {
        // Without room for the key the next lookup hashes it again.
    }
}

// The record under `key`, or null.
Record* findRecord(State& st, const std::string& key) noexcept {
    if (st.lastRecord != nullptr && st.lastKey == key) return st.lastRecord;
    const auto it = st.records.find(key);
    if (it == st.records.end()) return nullptr;
    remember(st, key, it->second);
    return &it->second;
}

// The record under `key`, made empty when there is none.
Record& recordFor(State& st, const std::string& key) {
    if (st.lastRecord != nullptr && st.lastKey == key) return *st.lastRecord;
    Record& rec = st.records[key];
    remember(st, key, rec);
    return rec;
}

// Drops the records of arrays that have left the store, so that a host
// creating and removing arrays under ever new names does not grow them
// without bound. A record is only needed while its array exists: an array
// created anew is cleared before its recipe runs. Amortised: runs when the
// count has doubled since the last prune.
void prune(State& st) {
    const Database db;
    st.lastRecord = nullptr;
    for (auto it = st.records.begin(); it != st.records.end();)
        it = db.locate(it->first, false) == nullptr ? st.records.erase(it) : std::next(it);
    st.pruneAt = std::max<std::size_t>(64, 2 * st.records.size());
}

void record(State& st, const ArrayTracer& outer, const ArrayTracer& inner, const Database::Path& path) {
    if (st.records.size() >= st.pruneAt) prune(st);
    Record& rec = recordFor(st, outer.key());
    std::vector<Dependency>& deps = rec.dependencies;
    std::size_t i = 0;
    while (i < deps.size() && deps[i].array.full != path.full) ++i;
    if (i < rec.active) return;  // read before in this run
    if (i == deps.size()) {
        Dependency d{path, {}, inner.key(), {}};
        kernel::recipePath(path, d.recipe);
        deps.push_back(std::move(d));
    } else {
        // Read in the run before: its texts are kept, and only a spelling
        // that differs is assigned, into the buffers they already have.
        Dependency& d = deps[i];
        if (d.array.dir != path.dir || d.array.name != path.name) {
            d.array = path;
            kernel::recipePath(path, d.recipe);
        }
        if (d.key != inner.key()) d.key.assign(inner.key());
        d.read = {};
    }
    // Moved to the end of this run's list, keeping the order of reading.
    std::rotate(deps.begin() + static_cast<std::ptrdiff_t>(rec.active), deps.begin() + static_cast<std::ptrdiff_t>(i),
                deps.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    ++rec.active;
    rec.fresh = false;
}

bool staleRecord(State& st, const Database& db, Record& rec, std::uint64_t stamp, int depth);

// A dependency makes its dependent out of date when it is gone, another item
// than the one read, newer than the dependent, or out of date itself: its
// recipe newer than it, or one of its own dependencies out of date. Only an
// array with a recipe can be out of date itself; a plain or initialised
// array is what it is, whatever record an earlier array of that path may
// have left.
bool outOfDate(State& st, const Database& db, Dependency& d, std::uint64_t stamp, int depth) {
    const Database::GenericData* item = db.locate(d.array.full, true);
    if (item == nullptr) return true;
    const ItemIdentity now = identityAt(d.key);
    if (now.item != item || now != d.read) return true;
    const std::uint64_t own = item->stamp;
    if (own > stamp) return true;
    const Database::GenericData* recipe = db.locate(d.recipe.full, false);
    if (recipe == nullptr) return false;
    if (recipe->stamp > own) return true;
    Record* rec = findRecord(st, d.key);
    return rec != nullptr && staleRecord(st, db, *rec, own, depth + 1);
}

bool staleRecord(State& st, const Database& db, Record& rec, std::uint64_t stamp, int depth) {
    if (rec.visiting) return false;  // a cycle: the walk that entered it first decides
    if (rec.fresh && rec.freshCounter == Database::_counter && rec.freshGeneration == Database::_data.generation() &&
        rec.freshStamp == stamp)
        return false;
    rec.visiting = true;
    bool result = false;
    // Index loop: a nested walk never adds dependencies, but the vector is
    // re-read on every step rather than trusted through iterators.
    for (std::size_t i = 0; i < rec.active && !result; ++i)
        result = outOfDate(st, db, rec.dependencies[i], stamp, depth);
    rec.visiting = false;
    if (!result) {
        rec.fresh = true;
        rec.freshCounter = Database::_counter;
        rec.freshGeneration = Database::_data.generation();
        rec.freshStamp = stamp;
    }
    return result;
}

}  // namespace

ArrayTracer::RecursiveDependency::RecursiveDependency(const std::string& text)
    : message("RecursiveDependency: " + text) {}

const char* ArrayTracer::RecursiveDependency::what() const noexcept { return message.c_str(); }

ArrayTracer::ArrayTracer(Database::Path& path) : ArrayTracer(path, false) {}

ArrayTracer::ArrayTracer(Database::Path& path, bool keyed) : _path(&path), _recursive(false), _key(&path.full) {
    if (!keyed) {
        const Database db;
        _key = &identityKey(db, path.full, _ownKey);
    }
    State& st = state();
    if (!st.frames.empty()) {
        for (const ArrayTracer* f : st.frames)
            if (f->key() == key()) _recursive = true;
        // A nested read happens inside the outer array's recipe or init
        // function: what it reads is what the outer array is computed from.
        const ArrayTracer& outer = *st.frames.back();
        if (outer.key() != key()) record(st, outer, *this, path);
    }
    if (st.frames.capacity() == 0) st.frames.reserve(16);
    st.frames.push_back(this);
}

ArrayTracer::~ArrayTracer() {
    // Scoped objects end in reverse order, so this is the innermost frame;
    // the search only keeps the stack whole should that ever be broken.
    State* found = existingState();
    if (found == nullptr) return;  // the store was torn down under the read
    State& st = *found;
    std::vector<const ArrayTracer*>& frames = st.frames;
    assert(!frames.empty() && frames.back() == this);
    for (auto it = frames.end(); it != frames.begin();)
        if (*--it == this) {
            // The read is over: note which item the enclosing array has read.
            if (it != frames.begin())
                if (Record* rec = findRecord(st, (*std::prev(it))->key()))
                    for (std::size_t i = 0; i < rec->active; ++i)
                        if (Dependency& d = rec->dependencies[i]; d.array.full == _path->full)
                            d.read = identityAt(d.key);
            frames.erase(it);
            break;
        }
}

bool ArrayTracer::stale(Database::Path& path, std::uint64_t stamp, int depth) {
    State* found = existingState();
    if (found == nullptr) return false;  // nothing recorded yet
    State& st = *found;
    const Database db;
    std::string scratch;
    Record* rec = findRecord(st, identityKey(db, path.full, scratch));
    return rec != nullptr && staleRecord(st, db, *rec, stamp, depth);
}

void ArrayTracer::clear(Database::Path& path) {
    const Database db;
    std::string scratch;
    kernel::internal::clearAt(identityKey(db, path.full, scratch));
}

std::vector<std::string> ArrayTracer::dependencies(const std::string& path) {
    std::vector<std::string> out;
    const State* found = existingState();
    if (found == nullptr) return out;
    const State& st = *found;
    const Database db;
    std::string scratch;
    const auto it = st.records.find(identityKey(db, path, scratch));
    if (it != st.records.end())
        for (std::size_t i = 0; i < it->second.active; ++i) out.push_back(it->second.dependencies[i].array.full);
    return out;
}

std::vector<std::string> ArrayTracer::evaluating() {
    std::vector<std::string> out;
    if (const State* st = existingState())
        for (const ArrayTracer* f : st->frames) out.push_back(f->_path->full);
    return out;
}

std::string ArrayTracer::checkInvariants() {
    const State* st = existingState();
    if (st == nullptr) return {};
    for (const auto& [path, rec] : st->records) {
        if (rec.visiting) return "record of " + path + " left marked as visited";
        if (rec.active > rec.dependencies.size()) return "record of " + path + " counts more reads than it lists";
        for (std::size_t i = 0; i < rec.dependencies.size(); ++i) {
            const std::string& dep = rec.dependencies[i].array.full;
            if (rec.dependencies[i].key == path) return "record of " + path + " lists itself as " + dep;
            for (std::size_t j = 0; j < i; ++j)
                if (rec.dependencies[j].array.full == dep) return "record of " + path + " lists " + dep + " twice";
        }
    }
    return {};
}

namespace kernel::internal {

bool computationUnderWay(const std::string& full) noexcept {
    const State* found = existingState();
    if (found == nullptr) return false;
    const State& st = *found;
    // The innermost read is the one asking; every read enclosing it is
    // inside its array's recipe or init function.
    for (std::size_t i = 0; i + 1 < st.frames.size(); ++i)
        if (st.frames[i]->key() == full) return true;
    return false;
}

void forgetArray(const std::string& full) noexcept {
    State* st = existingState();
    if (st == nullptr) return;
    st->lastRecord = nullptr;
    st->records.erase(full);
}

void releaseTracerState() noexcept { delete s_state.exchange(nullptr, std::memory_order_acq_rel); }

const std::string& identityKey(const Database& db, const std::string& path, std::string& scratch) {
    bool sure = false;
    tableLookup(path, sure);
    if (sure) return path;  // in key form, no link on the way: the key itself
    std::string dirName, name;
    Database::split(path, dirName, name);
    Database::Directory* dir = db.findDir(dirName);
    Database::GenericData* item = db.findData(dir, name, true);
    if (Database::Directory* found = item != nullptr ? item->asDirectory() : nullptr) {
        // A directory stands in the table under its key without the final "/".
        const Database::Key& own = found->path();
        scratch.assign(own, 0, own.size() > 1 ? own.size() - 1 : own.size());
    } else if (dir != nullptr) {
        scratch.assign(dir->path()).append(name);
    } else {
        scratch.assign(path);  // nowhere to stand: the spelling is all there is
    }
    return scratch;
}

bool staleAt(const Database& db, const std::string& key, std::uint64_t stamp) {
    State* found = existingState();
    if (found == nullptr) return false;
    State& st = *found;
    Record* rec = findRecord(st, key);
    return rec != nullptr && staleRecord(st, db, *rec, stamp, 0);
}

void clearAt(const std::string& key) {
    State* st = existingState();
    if (st == nullptr) return;
    Record* found = findRecord(*st, key);
    if (found == nullptr) return;
    Record& rec = *found;
    // What the last run read becomes the candidates of the next; what the
    // run before read and the last did not is dropped now.
    rec.dependencies.erase(rec.dependencies.begin() + static_cast<std::ptrdiff_t>(rec.active), rec.dependencies.end());
    rec.active = 0;
    rec.fresh = false;
}

ItemIdentity identityAt(const std::string& key) noexcept {
    const TableNode* node = Database::_data.search(key);
    return node != nullptr ? ItemIdentity{static_cast<Database::GenericData*>(node->item), node->generation}
                           : ItemIdentity{};
}

}  // namespace kernel::internal
