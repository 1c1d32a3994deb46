// geomutil::ReferenceFrameDB<T> and the process-wide registries, compiled
// once for both scalar kinds.
#include <GeomUtil/ReferenceFrameDB.h>

#include "FrameNameLookup.h"
#include "GlobalFrameName.h"

#include <Runtime/StandardStreams.h>

#include <atomic>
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

void requireThree(std::size_t size, const char* what) {
    if (size < 3) {
        throw std::invalid_argument("ReferenceFrameDB::updateOrAddItem: " + std::string(what) +
                                    " has fewer than three entries (" + std::to_string(size) + ")");
    }
}

}  // namespace

template <class T>
ReferenceFrameDB<T>::ReferenceFrameDB() {
    Initialize();
}

template <class T>
ReferenceFrameDB<T>::ReferenceFrameDB(const ReferenceFrameDB& other) = default;

template <class T>
ReferenceFrameDB<T>::ReferenceFrameDB(ReferenceFrameDB&& other) noexcept
    : items(std::move(other.items)), aliases(std::move(other.aliases)) {
    // A moved-from std::map is only "valid but unspecified"; promise empty.
    other.items.clear();
    other.aliases.clear();
}

template <class T>
ReferenceFrameDB<T>& ReferenceFrameDB<T>::operator=(const ReferenceFrameDB& other) {
    if (this != &other) {
        // Copy both before touching either, so a failed copy changes nothing.
        auto newItems = other.items;
        auto newAliases = other.aliases;
        items.swap(newItems);
        aliases.swap(newAliases);
    }
    return *this;
}

template <class T>
ReferenceFrameDB<T>& ReferenceFrameDB<T>::operator=(ReferenceFrameDB&& other) noexcept {
    if (this != &other) {
        items = std::move(other.items);
        aliases = std::move(other.aliases);
        other.items.clear();
        other.aliases.clear();
    }
    return *this;
}

template <class T>
ReferenceFrameDB<T>::~ReferenceFrameDB() = default;

template <class T>
void ReferenceFrameDB<T>::Initialize() {
    const SquareTensor<T, 3> identity(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
    items.insert_or_assign(internal::globalFrameName, Transform<T>(identity, Vector<T, 3>()));
}

template <class T>
void ReferenceFrameDB<T>::setItem(const std::string& name, Transform<T> t) {
    items.insert_or_assign(name, t);
}

template <class T>
void ReferenceFrameDB<T>::updateOrAddItem(const std::string& name, const SquareTensor<T, 3>& rotation,
                                          const Vector<T, 3>& origin) {
    items.insert_or_assign(name, Transform<T>(rotation, origin));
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
    items.insert_or_assign(name, Transform<T>());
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
    items.erase(name);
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

namespace {

// The registry of each scalar kind: made by the first call, on the heap, and
// never destroyed by a static destructor: hosts may still use it from their
// own, which run in no order relative to ours. The pointer is the one home
// of the registry, so that once the finaliser below has destroyed it no call
// can be handed the destroyed one: a call after that makes a new registry.
// Kept in an unnamed namespace so the pointers and the lock stay out of the
// exported symbols.
template <class T>
constinit std::atomic<ReferenceFrameDB<T>*> s_registry{nullptr};
// Taken while a registry is made: a spin lock, since a std::mutex is not
// constant-initialised on every platform and the library runs no
// initialisers when it loads. Only first calls ever take it.
constinit std::atomic<bool> s_registryCreation{false};

template <class T>
ReferenceFrameDB<T>* processRegistry() {
    if (ReferenceFrameDB<T>* existing = s_registry<T>.load(std::memory_order_acquire)) return existing;
    struct CreationLock {
        CreationLock() noexcept {
            while (s_registryCreation.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
        }
        ~CreationLock() { s_registryCreation.store(false, std::memory_order_release); }
        CreationLock(const CreationLock&) = delete;
        CreationLock& operator=(const CreationLock&) = delete;
    } lock;
    if (ReferenceFrameDB<T>* existing = s_registry<T>.load(std::memory_order_relaxed)) return existing;
    auto* created = new ReferenceFrameDB<T>();
    s_registry<T>.store(created, std::memory_order_release);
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
[[gnu::destructor(101)]] void releaseRegistries() noexcept {
    delete s_registry<double>.exchange(nullptr, std::memory_order_acq_rel);
    delete s_registry<Tangent<double, 2>>.exchange(nullptr, std::memory_order_acq_rel);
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
