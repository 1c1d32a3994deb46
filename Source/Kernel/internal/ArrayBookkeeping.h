// Internal: what the array tracer and the array scavenger share.
//
// Not installed; compiled into the kernel only.
#pragma once

#include <Kernel/Database.h>

#include <cstdint>
#include <string>

namespace kernel::internal {

/// Whether the array at `full` belongs to a read that encloses the innermost
/// one, that is whether its recipe or init function is running further up
/// the call stack. Such an array must be neither released nor removed.
/// `full` is an identity key (identityKey()).
bool computationUnderWay(const std::string& full) noexcept;

/// Drops the dependency record of the array at the identity key `full`,
/// which has just been taken out of the store.
void forgetArray(const std::string& full) noexcept;

/// The one key under which the bookkeeping knows the item `path` names,
/// whatever the spelling: "/z/x", "/z//x", "/z/./x" and a link to "/z"
/// followed by "/x" all give "/z/x", and a final link gives its target's
/// key. Where nothing is there yet, the key the item will stand under once
/// created there (a link to nowhere: its target's place). A path whose
/// directory is missing, or that ends in a cycle, is its own key. Returns
/// `path` itself when that is the key (a path in key form with no link on
/// the way: no copy), else `scratch`, filled.
const std::string& identityKey(const Database& db, const std::string& path, std::string& scratch);

/// ArrayTracer::stale and ArrayTracer::clear for the array whose identity
/// key (identityKey()) is already known, such as a tracer's key(): the key
/// is not worked out again.
bool staleAt(const Database& db, const std::string& key, std::uint64_t stamp);
void clearAt(const std::string& key);

/// Items constructed so far: every construction draws one stamp, which the
/// tracer counts as harmless to the verdicts it keeps (ArrayTracer.cpp).
extern std::uint64_t itemsConstructed;
/// Ends every "current" verdict the tracer keeps: for a change of the store
/// that may reach below one (a removal); ends the "out of date" ones too.
void verdictsMayBeWrong() noexcept;
/// Tells the tracer that a recipe has returned, `renewed` saying whether it
/// renewed its array's stamp (one stamp the tracer then knows of).
void noteRecipeReturned(bool renewed) noexcept;
/// Tells the tracer that `item` has been inserted as `name` in `dir`.
void noteInsertion(const Database::Directory& dir, const std::string& name, Database::GenericData& item) noexcept;

/// Gives back the path texts getComputedArray keeps between reads (with the
/// store, when the library is finalised).
void releaseReadPaths() noexcept;
/// Gives back the tracer's records and its stack of reads (with the store).
void releaseTracerState() noexcept;
/// Gives back the scavenger's register and its list of failed reads (with
/// the store).
void releaseScavengerState() noexcept;

// All three are made on the heap on first use and given back only by the
// store's teardown, never by a static destructor: a host's own static
// destructors, atexit handlers and thread-exit code run before the teardown
// and may still evaluate arrays. Used again after the teardown, each is
// made anew.

/// One insertion of one item: who is in the table under a key, and since
/// when. Two equal identities are the same item, never a look-alike entered
/// in its place.
struct ItemIdentity {
    Database::GenericData* item = nullptr;
    std::uint64_t generation = 0;

    friend bool operator==(const ItemIdentity&, const ItemIdentity&) = default;
};

/// The entry now in the item table under `key`; empty when there is none.
ItemIdentity identityAt(const std::string& key) noexcept;

/// The clean-up of a read that failed, the array it read being at the
/// identity key `key`: what ArrayScavenger::purgeInvalidArrays does, at the
/// cost of what the failed reads touched rather than of the whole store.
/// Only a failed read leaves an array invalid (its own: the recipe or init
/// function it ran failed, or it found none), so the arrays of failed reads
/// are noted, and those of them still invalid, neither held by a handle nor
/// under computation further up, are taken out of the store. One that must
/// stay stays noted, for the clean-up of a later failed read.
void purgeAfterFailedRead(const std::string& key);

}  // namespace kernel::internal
