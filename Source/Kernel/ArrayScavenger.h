/// @file
/// Release of recipe-computed arrays under memory pressure.
///
/// getComputedArray registers every array it computes from a recipe, and an
/// array computed again moves to the young end. The register holds the very
/// entry it was given: once that array has left the store (removed by the
/// host, or by Database::clear()), whatever stands at its path later is not
/// the register's to release. Releasing an array removes it
/// from the store (a handle still held keeps the item alive until it is let
/// go); its next read computes it again. An array is never released or
/// removed while a handle other than its directory's reference holds it
/// (refCount > 1), nor while its recipe or init function runs further up the
/// call stack.
///
/// Shared process state without locks: evaluate arrays from one thread at a
/// time (getComputedArray refuses a read on a second thread meanwhile).
#pragma once

#include <Kernel/Export.h>

#include <cstdint>
#include <string>
#include <vector>

/// The register of recipe-computed arrays and the scope in which room is
/// made for a new one (see the file comment above).
class KERNEL_API ArrayScavenger {
public:
    /// A scope in which getComputedArray makes room for one new array.
    ArrayScavenger();
    ArrayScavenger(const ArrayScavenger&) = delete;
    ArrayScavenger& operator=(const ArrayScavenger&) = delete;
    ~ArrayScavenger();

    /// Releases registered arrays, oldest first, until the bytes the
    /// registered arrays hold plus `needed` fit under `limit`, or no
    /// releasable one is left. The sum saturates instead of wrapping.
    void limit(std::uint64_t limit, std::uint64_t needed);
    /// Registers the recipe-computed array now at the absolute path `path`
    /// (any spelling: it is registered under its key in the store), or makes
    /// it the youngest when it is registered already. Nothing is registered
    /// when no array is there.
    static void insert(const std::string& path);
    /// Releases every releasable registered array.
    static void purge();
    /// Removes from the store every array whose `valid` flag is false, except
    /// those held by a handle or under computation further up the call stack.
    /// Walks the whole store; a failed getComputedArray cleans up after
    /// itself without it, looking at the arrays of failed reads alone.
    static void purgeInvalidArrays();

    // ---- Inspection (for tests and diagnostics) ----------------------------

    /// Paths of the registered arrays, oldest first. Arrays that have left the
    /// store by other means are dropped from the register.
    static std::vector<std::string> registered();
    /// Bytes (memory()) held by the registered arrays still in the store.
    static std::uint64_t registeredBytes();
    /// "" when the register is consistent (each path once, its index and its
    /// order agreeing); otherwise a description of the first fault found.
    static std::string checkInvariants();
};
