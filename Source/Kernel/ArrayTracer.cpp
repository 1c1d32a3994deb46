// Dependency records and the stack of reads under way.
//
// Every array that has been computed by a recipe has a record, under the
// array's identity key, listing the arrays its recipe read: each as it was
// spelled (what the recipe will read again), under its identity key, and
// with the very item that was read. A record also keeps its last verdict
// for the stamp it was checked at.
//
// An "out of date" verdict stands until the record changes or an item is
// removed: what made it (a dependency gone, replaced, newer than its
// dependent, its recipe newer than it) is undone by nothing else, since
// stamps only grow and a replaced item never comes back, but removing a
// recipe makes its array plain again. A "current" verdict stands until the store changes in a way
// that could reach below the record; the changes are counted in an epoch,
// and a verdict kept from another epoch is checked again. Most changes
// cannot reach it and leave the epoch alone: a new item (every construction
// draws one stamp, counted apart), and the stamp a recipe renews on the
// array it has just computed. The epoch moves for a removal, for a recipe
// stored beside an array that exists (or in a store with links, where that
// is not cheap to tell), and for any stamp drawn otherwise (a host touching
// a source, say), which the tracer notices at the start of every read by
// comparing the stamps drawn with those it can account for. So a chain of
// arrays built one read at a time checks each level once, not the whole
// chain below it again on every read; and a fresh read in a steady store
// costs one comparison.
//
// The walk below a record keeps its path on a stack of its own, so a chain
// of any depth is checked on any stack.
#include <Kernel/ArrayTracer.h>

#include <Kernel/Directory.h>
#include <Kernel/GenericData.h>
#include <Kernel/ItemLookup.h>
#include <Kernel/Table.h>
#include <Kernel/Containers/TypeName.h>
#include <Kernel/internal/ArrayBookkeeping.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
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

enum class Verdict : unsigned char { none, current, outOfDate };

// The epoch of "current" verdicts, and what the tracer has accounted for of
// the stamps drawn (see the file comment). Plain values, constant-initialised:
// changed with the store and by evaluation only, one thread at a time.
constinit std::uint64_t s_epoch = 1;
// The epoch of "out of date" verdicts: moved by removals alone.
constinit std::uint64_t s_removals = 1;
constinit std::uint64_t s_accountedCounter = 0;
constinit std::uint64_t s_accountedConstructions = 0;
constinit bool s_linksStored = false;
constinit std::uint64_t s_dependencyChecks = 0;

// Accounts for the stamps drawn since the last look: one for every item
// constructed, `renewed` more that the caller knows of (a recipe renewing
// its array's stamp). Any other stamp went to an item a kept verdict may
// cover, so the epoch moves.
void accountStamps(std::uint64_t renewed) noexcept {
    const std::uint64_t drawn = Database::_counter - s_accountedCounter;
    const std::uint64_t constructed = kernel::internal::itemsConstructed - s_accountedConstructions;
    if (drawn != constructed + renewed) ++s_epoch;
    s_accountedCounter = Database::_counter;
    s_accountedConstructions = kernel::internal::itemsConstructed;
}

struct Record {
    // The first `active` are what the recipe read in its last run, in the
    // order it read them. The rest were read in the run before and not (yet)
    // again: kept until the next run starts, so that a recipe reading the
    // same arrays run after run reuses their texts rather than allocating
    // them anew.
    std::vector<Dependency> dependencies;
    std::size_t active = 0;
    // The last verdict, for the stamp `verdictStamp`, in the epoch
    // `verdictEpoch` of its kind (see the file comment).
    Verdict verdict = Verdict::none;
    std::uint64_t verdictStamp = 0;
    std::uint64_t verdictEpoch = 0;
    bool visiting = false;  // on the walk's path: a second visit is a cycle
};

// One record on the walk's path: checked against `stamp`, its dependencies
// before `next` found current.
struct Visit {
    Record* rec;
    std::uint64_t stamp;
    std::size_t next;
};

// The walk's path: the first few records inline, so that checking a short
// chain allocates nothing, the rest on the heap until the walk ends.
class VisitPath {
public:
    bool empty() const noexcept { return _size == 0; }
    Visit& back() noexcept { return _size <= _first.size() ? _first[_size - 1] : _more.back(); }
    void push_back(const Visit& v) {
        if (_size < _first.size())
            _first[_size] = v;
        else
            _more.push_back(v);
        ++_size;
    }
    void pop_back() noexcept {
        if (_size > _first.size()) _more.pop_back();
        --_size;
    }
    template <class F>
    void forEach(F f) const noexcept {
        for (std::size_t i = 0; i < _size; ++i) f(i < _first.size() ? _first[i] : _more[i - _first.size()]);
    }

private:
    std::array<Visit, 16> _first{};
    std::size_t _size = 0;
    std::vector<Visit> _more;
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
    rec.verdict = Verdict::none;
}

// The verdict kept for `rec` at `stamp`, or none when it must be made anew.
Verdict keptVerdict(const Record& rec, std::uint64_t stamp) noexcept {
    if (rec.verdictStamp != stamp) return Verdict::none;
    if (rec.verdictEpoch != (rec.verdict == Verdict::current ? s_epoch : s_removals)) return Verdict::none;
    return rec.verdict;
}

void keep(Record& rec, Verdict verdict, std::uint64_t stamp) noexcept {
    rec.verdict = verdict;
    rec.verdictStamp = stamp;
    rec.verdictEpoch = verdict == Verdict::current ? s_epoch : s_removals;
}

// What the dependency `d` of an array last computed at `stamp` says by
// itself: it makes the array out of date when it is gone, another item than
// the one read, newer than the array, or its recipe newer than it. Otherwise
// the array is out of date only if `d` is itself: `below` is then d's record
// and `own` d's stamp, to be checked in turn; null when `d` has none (only
// an array with a recipe can be out of date itself: a plain or initialised
// array is what it is, whatever record an earlier array of that path left).
bool outOfDate(State& st, const Database& db, const Dependency& d, std::uint64_t stamp, Record*& below,
               std::uint64_t& own) {
    below = nullptr;
    ++s_dependencyChecks;
    const Database::GenericData* item = db.locate(d.array.full, true);
    if (item == nullptr) return true;
    const ItemIdentity now = identityAt(d.key);
    if (now.item != item || now != d.read) return true;
    own = item->stamp;
    if (own > stamp) return true;
    const Database::GenericData* recipe = db.locate(d.recipe.full, false);
    if (recipe == nullptr) return false;
    if (recipe->stamp > own) return true;
    below = findRecord(st, d.key);
    return false;
}

// Whether the array of `rec`, last computed at `stamp`, is out of date: one
// of its dependencies is, by itself or through its own dependencies, to any
// depth. A depth-first walk on a stack of its own; a record met again while
// it is on the path (a cycle) counts as current, the walk that entered it
// first deciding. Every record the walk settles keeps its verdict.
bool staleRecord(State& st, const Database& db, Record& rec, std::uint64_t stamp) {
    if (const Verdict kept = keptVerdict(rec, stamp); kept != Verdict::none) return kept == Verdict::outOfDate;
    if (rec.visiting) return false;
    VisitPath path;
    const auto unwind = [&path](Verdict verdict) noexcept {
        // Out of date: so is every record on the path, each depending on the
        // next. Otherwise nothing is kept: the walk ended half way.
        path.forEach([verdict](const Visit& v) {
            v.rec->visiting = false;
            if (verdict == Verdict::outOfDate) keep(*v.rec, verdict, v.stamp);
        });
    };
    try {
        path.push_back({&rec, stamp, 0});
        rec.visiting = true;
        while (!path.empty()) {
            Visit& top = path.back();
            if (top.next == top.rec->active) {
                top.rec->visiting = false;
                keep(*top.rec, Verdict::current, top.stamp);
                path.pop_back();
                continue;
            }
            const Dependency& d = top.rec->dependencies[top.next++];
            Record* below = nullptr;
            std::uint64_t own = 0;
            if (outOfDate(st, db, d, top.stamp, below, own)) {
                unwind(Verdict::outOfDate);
                return true;
            }
            if (below == nullptr || below->visiting) continue;
            if (const Verdict kept = keptVerdict(*below, own); kept != Verdict::none) {
                if (kept == Verdict::current) continue;
                unwind(Verdict::outOfDate);
                return true;
            }
            path.push_back({below, own, 0});
            below->visiting = true;
        }
    } catch (...) {
        unwind(Verdict::none);
        throw;
    }
    return false;
}

}  // namespace

ArrayTracer::RecursiveDependency::RecursiveDependency(const std::string& text)
    : message("RecursiveDependency: " + text) {}

const char* ArrayTracer::RecursiveDependency::what() const noexcept { return message.c_str(); }

ArrayTracer::ArrayTracer(Database::Path& path) : ArrayTracer(path, false) {}

ArrayTracer::ArrayTracer(Database::Path& path, bool keyed) : _path(&path), _recursive(false), _key(&path.full) {
    // Whatever the host or a recipe stamped since the last read is looked at
    // before any verdict is used.
    accountStamps(0);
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
                        if (Dependency& d = rec->dependencies[i]; d.array.full == _path->full) {
                            d.read = identityAt(d.key);
                            rec->verdict = Verdict::none;
                        }
            frames.erase(it);
            break;
        }
}

bool ArrayTracer::stale(Database::Path& path, std::uint64_t stamp, int /*depth*/) {
    accountStamps(0);
    State* found = existingState();
    if (found == nullptr) return false;  // nothing recorded yet
    State& st = *found;
    const Database db;
    std::string scratch;
    Record* rec = findRecord(st, identityKey(db, path.full, scratch));
    return rec != nullptr && staleRecord(st, db, *rec, stamp);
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

std::uint64_t ArrayTracer::dependencyChecks() noexcept { return s_dependencyChecks; }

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

void verdictsMayBeWrong() noexcept {
    ++s_epoch;
    ++s_removals;
}

void noteRecipeReturned(bool renewed) noexcept { accountStamps(renewed ? 1 : 0); }

void noteInsertion(const Database::Directory& dir, const std::string& name, Database::GenericData& item) noexcept {
    if (item.asLink() != nullptr) {
        s_linksStored = true;  // from now on a recipe's place says little about whose it is
        return;
    }
    // Only a recipe can change what a kept verdict covers: an array that had
    // none becomes one that may be out of date. None can cover an array
    // that does not exist yet. A type name not built yet may need memory:
    // without it, the verdicts end.
    const char* type = nullptr;
    try {
        type = item.typeName();
    } catch (...) {
        ++s_epoch;
        return;
    }
    if (std::strcmp(type, kernel::internal::recipeTypeName) != 0) return;
    const Database::Directory* zone = dir.parent();
    if (s_linksStored || zone == nullptr || dir.name() != "recipe" ||
        Database::_data.search(zone->path(), name) != nullptr)
        ++s_epoch;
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
    accountStamps(0);
    State* found = existingState();
    if (found == nullptr) return false;
    State& st = *found;
    Record* rec = findRecord(st, key);
    return rec != nullptr && staleRecord(st, db, *rec, stamp);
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
    rec.verdict = Verdict::none;
}

ItemIdentity identityAt(const std::string& key) noexcept {
    const TableNode* node = Database::_data.search(key);
    return node != nullptr ? ItemIdentity{static_cast<Database::GenericData*>(node->item), node->generation}
                           : ItemIdentity{};
}

}  // namespace kernel::internal
