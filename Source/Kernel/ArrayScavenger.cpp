// The register of recipe-computed arrays and their release.
#include <Kernel/ArrayScavenger.h>

#include <Kernel/Database.h>
#include <Kernel/Directory.h>
#include <Kernel/GenericData.h>
#include <Kernel/internal/ArrayBookkeeping.h>

#include <atomic>
#include <cstddef>
#include <limits>
#include <list>
#include <memory>
#include <unordered_map>

namespace {

using kernel::internal::identityAt;
using kernel::internal::ItemIdentity;

// A registered array: where it stands and which entry of the store it is.
// Only that very entry is ever released; whatever takes its place later
// (the host's own array, one made after Database::clear(), even one at the
// same address) is another entry and is left alone.
struct Registered {
    std::string key;
    ItemIdentity identity;
};

// Oldest first; the index finds a key's place for re-registration.
struct Register {
    std::list<Registered> order;
    std::unordered_map<std::string, std::list<Registered>::iterator> index;

    void erase(std::list<Registered>::iterator it) {
        index.erase(it->key);
        order.erase(it);
    }
};

// The register, and the arrays of failed reads that may still be invalid
// (purgeAfterFailedRead). Made on the heap on first use and given back with
// the store (releaseScavengerState), never by a static destructor: a host's
// static destructors may still compute arrays, and a function-local static
// made during main would be gone before them.
struct ScavengerState {
    Register reg;
    std::vector<Registered> failedReads;
};

std::atomic<ScavengerState*> s_scavenger{nullptr};

ScavengerState& scavengerState() {
    if (ScavengerState* existing = s_scavenger.load(std::memory_order_acquire)) return *existing;
    auto made = std::make_unique<ScavengerState>();
    ScavengerState* expected = nullptr;
    if (!s_scavenger.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel,
                                             std::memory_order_acquire))
        return *expected;
    return *made.release();
}

Register& reg() { return scavengerState().reg; }

// The register when one has been made, else null: what only looks, releases
// or takes out makes none (a failing operation's clean-up must not hold
// memory that a successful one would not).
Register* existingRegister() noexcept {
    ScavengerState* st = s_scavenger.load(std::memory_order_acquire);
    return st != nullptr ? &st->reg : nullptr;
}

std::vector<Registered>* existingFailedReads() noexcept {
    ScavengerState* st = s_scavenger.load(std::memory_order_acquire);
    return st != nullptr ? &st->failedReads : nullptr;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool releasable(const Database::GenericData& item, const std::string& full) noexcept {
    return item.references() <= 1 && !kernel::internal::computationUnderWay(full);
}

void takeOut(const Database& db, const std::string& full) {
    db.remove(full);
    kernel::internal::forgetArray(full);
}

// The registered array at `it`: null (and dropped from the register) when
// it has left the store or something else took its place.
Database::GenericData* registeredItem(Register& r, std::list<Registered>::iterator& it) {
    if (identityAt(it->key) == it->identity) return it->identity.item;
    auto gone = it++;
    r.erase(gone);
    return nullptr;
}

// Bytes held by the registered arrays; drops those that have left the store.
std::uint64_t heldBytes(Register& r) {
    std::uint64_t bytes = 0;
    for (auto it = r.order.begin(); it != r.order.end();)
        if (Database::GenericData* item = registeredItem(r, it)) {
            bytes = saturatingAdd(bytes, item->memory());
            ++it;
        }
    return bytes;
}

// Releases registered arrays from the oldest on while `keepGoing(bytes)`,
// `bytes` being what the registered arrays still hold.
template <class Predicate>
void release(Predicate keepGoing) {
    Register* registered = existingRegister();
    if (registered == nullptr) return;  // nothing was ever registered
    Register& r = *registered;
    const Database db;
    std::uint64_t bytes = heldBytes(r);
    for (auto it = r.order.begin(); it != r.order.end() && keepGoing(bytes);) {
        Database::GenericData* item = registeredItem(r, it);
        if (!item) continue;
        if (!releasable(*item, it->key)) {
            ++it;
            continue;
        }
        const std::uint64_t held = item->memory();
        takeOut(db, it->key);
        bytes = held < bytes ? bytes - held : 0;
        auto done = it++;
        r.erase(done);
    }
}

// Takes the invalid array at `full` out of the store and of the register.
void takeOutInvalid(const Database& db, Register* r, const std::string& full) {
    takeOut(db, full);
    if (r == nullptr) return;
    if (const auto found = r->index.find(full); found != r->index.end()) r->erase(found->second);
}

// Keys of the arrays below `dir` whose `valid` flag is false; links are not
// followed (what they name is found in its own place).
void collectInvalid(const Database::Directory& dir, std::vector<std::string>& out) {
    dir.forEachBelow([&out](const Database::Directory& holder, const std::string& name, Database::GenericData* item) {
        if (const Database::GenericArray* array = item->asGenericArray(); array && !array->valid)
            out.push_back(holder.path() + name);
    });
}

}  // namespace

ArrayScavenger::ArrayScavenger() = default;
ArrayScavenger::~ArrayScavenger() = default;

void ArrayScavenger::limit(std::uint64_t limit, std::uint64_t needed) {
    release([&](std::uint64_t bytes) { return saturatingAdd(bytes, needed) > limit; });
}

void ArrayScavenger::insert(const std::string& path) {
    Register& r = reg();
    // Under the key the tracer knows it by, whatever the spelling: the
    // register and the reads under way must agree on who is who.
    const Database db;
    std::string scratch;
    const std::string& key = kernel::internal::identityKey(db, path, scratch);
    const ItemIdentity identity = identityAt(key);
    if (identity.item == nullptr || identity.item->asGenericArray() == nullptr)
        return;  // no array there: nothing that could be released
    if (const auto found = r.index.find(key); found != r.index.end()) {
        // An array computed anew in place of a released or removed one is
        // another entry: the register follows it.
        found->second->identity = identity;
        r.order.splice(r.order.end(), r.order, found->second);
        return;
    }
    r.order.push_back({key, identity});
    try {
        r.index.emplace(key, std::prev(r.order.end()));
    } catch (...) {
        r.order.pop_back();
        throw;
    }
}

void ArrayScavenger::purge() {
    release([](std::uint64_t) { return true; });
}

void ArrayScavenger::purgeInvalidArrays() {
    const Database db;
    std::vector<std::string> invalid;
    if (const Database::Directory* root = db.findDir("/")) collectInvalid(*root, invalid);
    Register* r = existingRegister();
    for (const std::string& full : invalid) {
        Database::GenericData* item = db.locate(full, false);
        if (!item || !releasable(*item, full)) continue;
        takeOutInvalid(db, r, full);
    }
}

namespace kernel::internal {

void releaseScavengerState() noexcept { delete s_scavenger.exchange(nullptr, std::memory_order_acq_rel); }

void purgeAfterFailedRead(const std::string& key) {
    const Database db;
    Register* r = existingRegister();
    // Takes the array out when it is that very entry, still invalid and
    // releasable; true when it is invalid but must stay for now.
    const auto stays = [&](const Registered& read) {
        if (identityAt(read.key) != read.identity || read.identity.item == nullptr) return false;
        const Database::GenericArray* array = read.identity.item->asGenericArray();
        if (array == nullptr || array->valid) return false;
        if (releasable(*array, read.key)) {
            takeOutInvalid(db, r, read.key);
            return false;
        }
        return true;
    };
    const Registered read{key, identityAt(key)};
    bool known = false;
    if (std::vector<Registered>* noted = existingFailedReads())
        for (std::size_t i = 0; i < noted->size();) {
            known = known || ((*noted)[i].key == read.key && (*noted)[i].identity == read.identity);
            if (stays((*noted)[i]))
                ++i;
            else
                noted->erase(noted->begin() + static_cast<std::ptrdiff_t>(i));
        }
    if (!known && stays(read)) scavengerState().failedReads.push_back(read);
}

}  // namespace kernel::internal

std::vector<std::string> ArrayScavenger::registered() {
    std::vector<std::string> keys;
    Register* registered = existingRegister();
    if (registered == nullptr) return keys;
    Register& r = *registered;
    heldBytes(r);
    keys.reserve(r.order.size());
    for (const Registered& e : r.order) keys.push_back(e.key);
    return keys;
}

std::uint64_t ArrayScavenger::registeredBytes() {
    Register* r = existingRegister();
    return r != nullptr ? heldBytes(*r) : 0;
}

std::string ArrayScavenger::checkInvariants() {
    const Register* registered = existingRegister();
    if (registered == nullptr) return {};
    const Register& r = *registered;
    if (r.index.size() != r.order.size())
        return "register holds " + std::to_string(r.order.size()) + " paths but indexes " +
               std::to_string(r.index.size());
    for (auto it = r.order.begin(); it != r.order.end(); ++it) {
        const auto found = r.index.find(it->key);
        if (found == r.index.end() || found->second != it) return "register index misplaces " + it->key;
    }
    return {};
}
