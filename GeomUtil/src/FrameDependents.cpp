// Recipes noted by frame, and their renewal when the frame changes.
#include "FrameDependents.h"

#include "GlobalFrameName.h"
#include "JoinedKey.h"

#include <GeomUtil/Tangent.h>
#include <Kernel/Containers/RecipeFunction.h>
#include <Kernel/Containers/TypeName.h>
#include <Kernel/Database.h>
#include <Kernel/Directory.h>
#include <Kernel/GenericData.h>
#include <Kernel/ItemLookup.h>
#include <Kernel/Table.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace geomutil::internal {
namespace {

// Hashes std::string and std::string_view alike, so that a lookup by a
// view of a key builds no string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

using RecipeKeys = std::unordered_set<std::string, TextHash, std::equal_to<>>;
using KeysByFrame = std::unordered_map<std::string, RecipeKeys, TextHash, std::equal_to<>>;

struct Dependents {
    KeysByFrame byFrame[2];  // by FrameChange: pose, motion
    std::size_t count = 0;   // keys over both
    std::size_t pruneAt = 64;
    const char* recipeType = nullptr;  // TypeName<RecipeFunction>::name()
};

// Made by the first note, which also sets the registries' observers; given
// back when the library is finalised. Evaluation and registry changes run on
// one thread at a time, so the pointer is only atomic for the finalisation.
constinit std::atomic<Dependents*> s_dependents{nullptr};

Dependents& dependents() {
    if (Dependents* made = s_dependents.load(std::memory_order_acquire)) return *made;
    auto* made = new Dependents();
    made->recipeType = TypeName<RecipeFunction>::name();
    s_dependents.store(made, std::memory_order_release);
    observeProcessRegistry<double>(renewFrameDependents);
    observeProcessRegistry<Tangent<double, 2>>(renewFrameDependents);
    return *made;
}

// The recipe item at `key`, or null when the key holds none now.
Database::GenericData* recipeAt(const Dependents& d, std::string_view key) noexcept {
    const kernel::internal::TableNode* node = Database::_data.search(key);
    return node != nullptr && kernel::internal::sameTypeName(node->typeName, d.recipeType)
               ? static_cast<Database::GenericData*>(node->item)
               : nullptr;
}

// Drops every key that holds no recipe any more, so that a host making and
// removing zones under ever new names does not grow the notes without bound.
// Amortised: runs when the count has doubled since the last prune.
void prune(Dependents& d) noexcept {
    d.count = 0;
    for (KeysByFrame& frames : d.byFrame)
        for (auto& [frame, keys] : frames) {
            std::erase_if(keys, [&d](const std::string& key) { return recipeAt(d, key) == nullptr; });
            d.count += keys.size();
        }
    d.pruneAt = std::max<std::size_t>(64, 2 * d.count);
}

void renew(Dependents& d, RecipeKeys& keys) noexcept {
    for (auto it = keys.begin(); it != keys.end();) {
        if (Database::GenericData* recipe = recipeAt(d, *it)) {
            recipe->touch();
            ++it;
        } else {
            it = keys.erase(it);
            --d.count;
        }
    }
}

}  // namespace

void noteFrameDependent(const std::string& zone, const std::string& name, const std::string& frame,
                        FrameChange change) {
    Dependents& d = dependents();
    // The recipe's key as the table holds it, found without building it; a
    // zone spelt otherwise (or through a link) is settled by the walk.
    std::string walked;
    std::string_view key;
    const JoinedKey recipes{zone, "/recipe/"};
    if (const kernel::internal::TableNode* node = Database::_data.search(recipes.view(), name)) {
        key = node->key();
    } else {
        const Database root;
        const Database::Directory* dir = root.findDir(zone + "/recipe");
        if (dir == nullptr) return;
        walked.assign(dir->path()).append(name);
        key = walked;
    }
    if (recipeAt(d, key) == nullptr) return;

    KeysByFrame& frames = d.byFrame[static_cast<int>(change)];
    auto entry = frames.find(std::string_view(frame));
    if (entry == frames.end()) entry = frames.try_emplace(frame).first;
    if (entry->second.find(key) != entry->second.end()) return;
    if (d.count >= d.pruneAt) prune(d);
    entry->second.emplace(key);
    ++d.count;
}

void renewFrameDependents(const std::string& frame, FrameChange change) noexcept {
    Dependents* d = s_dependents.load(std::memory_order_acquire);
    if (d == nullptr) return;
    KeysByFrame& frames = d->byFrame[static_cast<int>(change)];
    if (frame == globalFrameName) {
        for (auto& [name, keys] : frames) renew(*d, keys);
        return;
    }
    const auto entry = frames.find(std::string_view(frame));
    if (entry != frames.end()) renew(*d, entry->second);
}

namespace {

// Gives the notes back when the library is finalised, with the registries'
// priority (ReferenceFrameDB.cpp says why): after every host finaliser of
// default priority, which may still move a frame. The observers go first.
#if defined(__GNUC__)
[[gnu::destructor(101)]] void releaseDependents() noexcept {
    observeProcessRegistry<double>(nullptr);
    observeProcessRegistry<Tangent<double, 2>>(nullptr);
    delete s_dependents.exchange(nullptr, std::memory_order_acq_rel);
}
#endif

}  // namespace
}  // namespace geomutil::internal
