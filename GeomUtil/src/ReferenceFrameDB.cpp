// geomutil::ReferenceFrameDB<T> and the process-wide registries, compiled
// once for both scalar kinds.
#include <GeomUtil/ReferenceFrameDB.h>

#include "FrameNameLookup.h"
#include "FrameObserver.h"
#include "GlobalFrameName.h"

#include <Runtime/StandardStreams.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace geomutil {

namespace {

/// The item stored under name; the frame-to-frame operations neither follow
/// aliases nor write to standard error.
template <class T>
const Transform<T>& findItem(const std::map<std::string, Transform<T>>& items, const std::string& name) {
    const auto it = items.find(name);
    if (it == items.end()) internal::throwInvalidKey();
    return it->second;
}

/// Frame a relative to frame b with positions carried across: the
/// combined rotation conjugate(qB) * qA and the offset
/// rotateVector(conjugate(qB), oA - oB).
template <class T>
Transform<T> positionTransform(const Transform<T>& ta, const Transform<T>& tb) {
    const Transform<T> inverse = tb.getInvertedTransform();
    Transform<T> result = ta + inverse;
    result.setOffset(inverse.transformVariable(result.origin()));
    return result;
}

// ---- What the registry keeps beside its items ----------------------------
//
// A registry object holds its two tables and nothing else, so the revisions
// and motions of its frames live here, in one table per scalar kind keyed by
// the registry's address. A registry's entry holds one state for each of its
// items and nothing else: every operation that enters or removes an item
// enters or removes its state, and constructors, moves and the destructor
// carry or drop the whole entry. A registry without an entry (moved from)
// has no items either.

template <class T>
struct FrameState {
    std::uint64_t poseRevision = 0;
    std::uint64_t motionRevision = 0;  // 0 while the frame has no motion
    std::optional<FrameMotion<T>> motion;
};

template <class T>
using FrameStates = std::map<std::string, FrameState<T>, std::less<>>;

template <class T>
struct StateTable {
    // Registries of one kind may be used on several threads at once (each
    // registry on one thread while it changes), so the table is locked; a
    // registry's own states are then reached without the lock, by the rules
    // that hold for the registry itself.
    std::mutex mutex;
    std::map<const ReferenceFrameDB<T>*, FrameStates<T>> byRegistry;
};

// Made on first use and not destroyed by a static destructor: registries
// made by a host may be destroyed in its own. The library's finalisation
// (below) gives it back once no registry is left.
template <class T>
constinit std::atomic<StateTable<T>*> s_stateTable{nullptr};

template <class T>
StateTable<T>& stateTable() {
    StateTable<T>* table = s_stateTable<T>.load(std::memory_order_acquire);
    if (table != nullptr) return *table;
    auto* made = new StateTable<T>();
    if (s_stateTable<T>.compare_exchange_strong(table, made, std::memory_order_acq_rel)) return *made;
    delete made;  // another thread's first use made it meanwhile
    return *table;
}

// The registry's states, an empty entry made when it has none.
template <class T>
FrameStates<T>& statesOf(const ReferenceFrameDB<T>* registry) {
    StateTable<T>& table = stateTable<T>();
    const std::lock_guard<std::mutex> lock(table.mutex);
    return table.byRegistry[registry];
}

// The registry's states, or null when it has none.
template <class T>
FrameStates<T>* findStates(const ReferenceFrameDB<T>* registry) {
    StateTable<T>& table = stateTable<T>();
    const std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.byRegistry.find(registry);
    return it != table.byRegistry.end() ? &it->second : nullptr;
}

// The state of the item `name`, or null.
template <class T>
FrameState<T>* findState(const ReferenceFrameDB<T>* registry, const std::string& name) {
    FrameStates<T>* states = findStates(registry);
    if (states == nullptr) return nullptr;
    const auto it = states->find(name);
    return it != states->end() ? &it->second : nullptr;
}

// Enters `states` as the registry's (which has none yet); on failure
// nothing is entered.
template <class T>
void enterStates(const ReferenceFrameDB<T>* registry, FrameStates<T>&& states) {
    StateTable<T>& table = stateTable<T>();
    const std::lock_guard<std::mutex> lock(table.mutex);
    table.byRegistry.insert_or_assign(registry, std::move(states));
}

template <class T>
void dropStates(const ReferenceFrameDB<T>* registry) noexcept {
    StateTable<T>& table = stateTable<T>();
    const std::lock_guard<std::mutex> lock(table.mutex);
    table.byRegistry.erase(registry);
}

// Hands the entry of `from` to `to`, dropping the one `to` had; moves the
// tree node itself, so nothing is allocated.
template <class T>
void moveStates(const ReferenceFrameDB<T>* from, const ReferenceFrameDB<T>* to) noexcept {
    StateTable<T>& table = stateTable<T>();
    const std::lock_guard<std::mutex> lock(table.mutex);
    table.byRegistry.erase(to);
    auto node = table.byRegistry.extract(from);
    if (node.empty()) return;
    node.key() = to;
    table.byRegistry.insert(std::move(node));
}

// One sequence for both kinds, so that equal revisions never stand for
// different transforms.
constinit std::atomic<std::uint64_t> s_lastRevision{0};

std::uint64_t nextRevision() noexcept {
    return s_lastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

// ---- The process-wide registries and their observers ----------------------

// The registry made by the first call, for the observer and for the
// library's finalisation.
template <class T>
constinit std::atomic<ReferenceFrameDB<T>*> s_created{nullptr};

template <class T>
constinit std::atomic<internal::FrameObserver> s_observer{nullptr};

template <class T>
void notify(const ReferenceFrameDB<T>* registry, const std::string& name, internal::FrameChange change) noexcept {
    if (registry != s_created<T>.load(std::memory_order_acquire)) return;
    if (const internal::FrameObserver observer = s_observer<T>.load(std::memory_order_acquire))
        observer(name, change);
}

// Every frame of `items` is reported changed as a frame of `registry`, its
// motion too where `states` gives it one (every motion without `states`):
// the whole registry is about to be, or has just been, replaced.
template <class T>
void notifyAll(const ReferenceFrameDB<T>* registry, const std::map<std::string, Transform<T>>& items,
               const FrameStates<T>* states) noexcept {
    if (registry != s_created<T>.load(std::memory_order_acquire)) return;
    for (const auto& item : items) {
        notify(registry, item.first, internal::FrameChange::pose);
        bool moving = states == nullptr;
        if (!moving) {
            const auto state = states->find(item.first);
            moving = state != states->end() && state->second.motion.has_value();
        }
        if (moving) notify(registry, item.first, internal::FrameChange::motion);
    }
}

// Stores t under name with a new pose revision, the item's state entered
// first so that a failure leaves neither behind.
template <class T>
void storeItem(const ReferenceFrameDB<T>* registry, std::map<std::string, Transform<T>>& items,
               const std::string& name, const Transform<T>& t) {
    FrameStates<T>& states = statesOf(registry);
    const auto [state, entered] = states.try_emplace(name);
    try {
        items.insert_or_assign(name, t);
    } catch (...) {
        if (entered) states.erase(state);
        throw;
    }
    state->second.poseRevision = nextRevision();
    notify(registry, name, internal::FrameChange::pose);
}

[[noreturn]] void throwNotRegistered(const char* operation, const std::string& name) {
    throw std::out_of_range(std::string("ReferenceFrameDB::") + operation + ": frame \"" + name +
                            "\" is not registered");
}

void requireThree(std::size_t size, const char* what) {
    if (size < 3) {
        throw std::invalid_argument("ReferenceFrameDB::updateOrAddItem: " + std::string(what) +
                                    " has fewer than three entries (" + std::to_string(size) + ")");
    }
}

}  // namespace

template <class T>
ReferenceFrameDB<T>::ReferenceFrameDB() {
    try {
        Initialize();
    } catch (...) {
        dropStates(this);  // a later registry at this address must not find them
        throw;
    }
}

template <class T>
ReferenceFrameDB<T>::ReferenceFrameDB(const ReferenceFrameDB& other) : items(other.items), aliases(other.aliases) {
    const FrameStates<T>* states = findStates(&other);
    enterStates(this, states != nullptr ? FrameStates<T>(*states) : FrameStates<T>());
}

template <class T>
ReferenceFrameDB<T>::ReferenceFrameDB(ReferenceFrameDB&& other) noexcept
    : items(std::move(other.items)), aliases(std::move(other.aliases)) {
    // A moved-from std::map is only "valid but unspecified"; promise empty.
    other.items.clear();
    other.aliases.clear();
    moveStates(&other, this);
    notifyAll(&other, items, findStates(this));  // the frames left a process-wide registry
}

template <class T>
ReferenceFrameDB<T>& ReferenceFrameDB<T>::operator=(const ReferenceFrameDB& other) {
    if (this != &other) {
        // Copy everything before touching anything, so a failed copy changes
        // nothing. The frames keep their revisions: they are the same
        // transforms and motions.
        auto newItems = other.items;
        auto newAliases = other.aliases;
        const FrameStates<T>* otherStates = findStates(&other);
        FrameStates<T> newStates = otherStates != nullptr ? *otherStates : FrameStates<T>();
        FrameStates<T>& states = statesOf(this);
        notifyAll(this, items, &states);
        items.swap(newItems);
        aliases.swap(newAliases);
        states.swap(newStates);
        notifyAll(this, items, &states);
    }
    return *this;
}

template <class T>
ReferenceFrameDB<T>& ReferenceFrameDB<T>::operator=(ReferenceFrameDB&& other) noexcept {
    if (this != &other) {
        notifyAll(this, items, findStates(this));
        notifyAll(&other, other.items, findStates(&other));
        items = std::move(other.items);
        aliases = std::move(other.aliases);
        other.items.clear();
        other.aliases.clear();
        moveStates(&other, this);
        notifyAll(this, items, findStates(this));
    }
    return *this;
}

template <class T>
ReferenceFrameDB<T>::~ReferenceFrameDB() {
    dropStates(this);
}

template <class T>
void ReferenceFrameDB<T>::Initialize() {
    const SquareTensor<T, 3> identity(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
    storeItem(this, items, internal::globalFrameName, Transform<T>(identity, Vector<T, 3>()));
}

template <class T>
void ReferenceFrameDB<T>::setItem(const std::string& name, Transform<T> t) {
    storeItem(this, items, name, t);
}

template <class T>
void ReferenceFrameDB<T>::updateOrAddItem(const std::string& name, const SquareTensor<T, 3>& rotation,
                                          const Vector<T, 3>& origin) {
    storeItem(this, items, name, Transform<T>(rotation, origin));
}

template <class T>
void ReferenceFrameDB<T>::updateOrAddItem(const std::string& name, const std::vector<std::vector<T>>& rotation,
                                          const std::vector<T>& origin) {
    // Check every size before reading anything: short input must neither be
    // read out of bounds nor leave a half-made frame behind.
    if (rotation.size() < 3) {
        throw std::invalid_argument("ReferenceFrameDB::updateOrAddItem: rotation has fewer than three rows (" +
                                    std::to_string(rotation.size()) + ")");
    }
    requireThree(rotation[0].size(), "rotation row 0");
    requireThree(rotation[1].size(), "rotation row 1");
    requireThree(rotation[2].size(), "rotation row 2");
    requireThree(origin.size(), "origin");
    SquareTensor<T, 3> m;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) m(i, j) = rotation[i][j];
    }
    updateOrAddItem(name, m, Vector<T, 3>(origin[0], origin[1], origin[2]));
}

template <class T>
void ReferenceFrameDB<T>::addDefaultItem(const std::string& name) {
    storeItem(this, items, name, Transform<T>());
}

template <class T>
Transform<T> ReferenceFrameDB<T>::getItem(const std::string& name) const {
    const internal::ResolvedName resolved = internal::resolveAlias(aliases, name);
    if (!resolved.loops) {
        const auto it = items.find(*resolved.name);
        if (it != items.end()) return it->second;
    }
    internal::reportMissingKey(*resolved.name);
}

template <class T>
void ReferenceFrameDB<T>::removeItem(const std::string& name) {
    const auto it = items.find(name);
    if (it == items.end()) return;  // nothing changes, so nothing is reported
    items.erase(it);
    bool moving = false;
    if (FrameStates<T>* states = findStates(this)) {
        const auto state = states->find(name);
        if (state != states->end()) {
            moving = state->second.motion.has_value();
            states->erase(state);
        }
    }
    notify(this, name, internal::FrameChange::pose);
    if (moving) notify(this, name, internal::FrameChange::motion);
}

template <class T>
std::vector<std::string> ReferenceFrameDB<T>::keys() const {
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const auto& item : items) names.push_back(item.first);
    return names;
}

template <class T>
void ReferenceFrameDB<T>::setAlias(const std::string& alias, const std::string& source) {
    aliases.insert_or_assign(alias, source);
}

template <class T>
void ReferenceFrameDB<T>::removeAlias(const std::string& alias) {
    aliases.erase(alias);
}

template <class T>
void ReferenceFrameDB<T>::clearAliases() {
    aliases.clear();
}

template <class T>
void ReferenceFrameDB<T>::printInfo() const {
    for (const auto& [name, transform] : items) {
        runtime::standardOutput() << "key: " << name << std::endl;
        transform.Print(runtime::standardOutput(), "   ");
    }
    runtime::standardOutput() << "Aliases:" << std::endl;
    for (const auto& [alias, source] : aliases) {
        runtime::standardOutput() << "alias: " << alias << "  source: " << source << std::endl;
    }
}

template <class T>
Transform<T> ReferenceFrameDB<T>::getVectorTransform(const std::string& a, const std::string& b, bool position) {
    if (!position) {
        const Transform<T>& ta = findItem(items, a);
        return ta - findItem(items, b);
    }
    const Transform<T>& tb = findItem(items, b);
    return positionTransform(findItem(items, a), tb);
}

template <class T>
Vector<T, 3> ReferenceFrameDB<T>::transformPositionVector(const Vector<T, 3>& v, const std::string& a,
                                                          const std::string& b) const {
    if (a == b) return v;
    const Transform<T>& tb = findItem(items, b);
    return positionTransform(findItem(items, a), tb).transformPositionVector(v);
}

template <class T>
Vector<T, 3> ReferenceFrameDB<T>::transformVariable(const Vector<T, 3>& v, const std::string& a,
                                                    const std::string& b) const {
    if (a == b) return v;
    const Transform<T>& ta = findItem(items, a);
    return (ta - findItem(items, b)).transformVariable(v);
}

template <class T>
void ReferenceFrameDB<T>::setMotion(const std::string& name, const FrameMotion<T>& motion) {
    FrameState<T>* state = items.count(name) != 0 ? findState(this, name) : nullptr;
    if (state == nullptr) throwNotRegistered("setMotion", name);
    state->motion = motion;
    state->motionRevision = nextRevision();
    notify(this, name, internal::FrameChange::motion);
}

template <class T>
void ReferenceFrameDB<T>::removeMotion(const std::string& name) {
    FrameState<T>* state = findState(this, name);
    if (state == nullptr || !state->motion) return;
    state->motion.reset();
    state->motionRevision = 0;
    notify(this, name, internal::FrameChange::motion);
}

template <class T>
FrameMotion<T> ReferenceFrameDB<T>::getMotion(const std::string& name) const {
    const FrameState<T>* state = items.count(name) != 0 ? findState(this, name) : nullptr;
    if (state == nullptr) throwNotRegistered("getMotion", name);
    return state->motion.value_or(FrameMotion<T>{});
}

template <class T>
bool ReferenceFrameDB<T>::hasMotion(const std::string& name) const {
    const FrameState<T>* state = findState(this, name);
    return state != nullptr && state->motion.has_value();
}

template <class T>
std::uint64_t ReferenceFrameDB<T>::poseRevision(const std::string& name) const {
    const FrameState<T>* state = findState(this, name);
    return state != nullptr ? state->poseRevision : 0;
}

template <class T>
std::uint64_t ReferenceFrameDB<T>::motionRevision(const std::string& name) const {
    const FrameState<T>* state = findState(this, name);
    return state != nullptr ? state->motionRevision : 0;
}

namespace internal {

template <class T>
void observeProcessRegistry(FrameObserver observer) noexcept {
    s_observer<T>.store(observer, std::memory_order_release);
}

template void observeProcessRegistry<double>(FrameObserver) noexcept;
template void observeProcessRegistry<Tangent<double, 2>>(FrameObserver) noexcept;

}  // namespace internal

namespace {

// Taken while a registry is made: a spin lock, since a std::mutex is not
// constant-initialised on every platform and the library runs no
// initialisers when it loads. Only first calls ever take it.
constinit std::atomic<bool> s_registryCreation{false};

// The registry of each scalar kind: made by the first call, on the heap, and
// never destroyed by a static destructor: hosts may still use it from their
// own, which run in no order relative to ours. s_created is the one home of
// the pointer, so that once the finaliser below has destroyed the registry
// no call can be handed the destroyed one: a call after that makes a new
// registry. Kept in an unnamed namespace so the pointers and the lock stay
// out of the exported symbols.
template <class T>
ReferenceFrameDB<T>* processRegistry() {
    if (ReferenceFrameDB<T>* existing = s_created<T>.load(std::memory_order_acquire)) return existing;
    struct CreationLock {
        CreationLock() noexcept {
            while (s_registryCreation.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
        }
        ~CreationLock() { s_registryCreation.store(false, std::memory_order_release); }
        CreationLock(const CreationLock&) = delete;
        CreationLock& operator=(const CreationLock&) = delete;
    } lock;
    if (ReferenceFrameDB<T>* existing = s_created<T>.load(std::memory_order_relaxed)) return existing;
    auto* created = new ReferenceFrameDB<T>();
    s_created<T>.store(created, std::memory_order_release);
    return created;
}

// Destroys the registries when the library is finalised: when a host unloads
// it (each load has its own registries, which would otherwise be lost), or at
// the very end of the process. A finalisation function registers nothing
// when the library loads. Its priority puts it after every finaliser of
// default priority, the host's included, whatever the order in which a
// static build links the objects: a static executable runs all finalisers
// from one list, in reverse link order within a priority and the
// prioritised ones last, so without it a host's finaliser linked before the
// library would find the registries gone. (A shared library's finalisers run
// after those of the programs and libraries that depend on it anyway.)
#if defined(__GNUC__)
template <class T>
void releaseStateTable() noexcept {
    StateTable<T>* table = s_stateTable<T>.load(std::memory_order_acquire);
    if (table == nullptr || !table->byRegistry.empty()) return;  // a host's registry still lives
    delete s_stateTable<T>.exchange(nullptr, std::memory_order_acq_rel);
}

[[gnu::destructor(101)]] void releaseRegistries() noexcept {
    delete s_created<double>.exchange(nullptr, std::memory_order_acq_rel);
    delete s_created<Tangent<double, 2>>.exchange(nullptr, std::memory_order_acq_rel);
    releaseStateTable<double>();
    releaseStateTable<Tangent<double, 2>>();
}
#endif

}  // namespace

template <class T>
ReferenceFrameDB<T>* getReferenceFrameDB() {
    return processRegistry<T>();
}

template class ReferenceFrameDB<double>;
template class ReferenceFrameDB<Tangent<double, 2>>;
template ReferenceFrameDB<double>* getReferenceFrameDB<double>();
template ReferenceFrameDB<Tangent<double, 2>>* getReferenceFrameDB<Tangent<double, 2>>();

}  // namespace geomutil
