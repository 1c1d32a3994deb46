// Base class of every stored item, and of every array item.
//
// An item carries a reference count and a modification stamp. It is created
// with one reference, which the directory it is inserted into keeps; handles
// add further references with increment() and give them back with
// decrement(). When the last reference is given back the item is deleted.
//
// The reference count is changed atomically (std::atomic_ref over the plain
// field), so that threads that only read the store may take and give back
// references at once: every lookup takes one on the root through its
// Database handle, and ArrayHandle copies take one on their array. The
// stamp is not atomic: it changes only with the store, never concurrently.
//
// The stamp is drawn from the process-wide Database::_counter: raising the
// counter by one and storing the new value marks an item as changed later
// than every item stamped before.
#pragma once

#include <Kernel/Database.h>

#include <atomic>
#include <cstdint>

/// Base class of every stored item.
class KERNEL_API Database::GenericData {
public:
    /// refCount 1, stamp = ++Database::_counter.
    GenericData();
    GenericData(const GenericData&) = delete;
    GenericData& operator=(const GenericData&) = delete;
    virtual ~GenericData();

    /// Type-name text of the item's class; items are recognised by it alone.
    virtual const char* typeName() const = 0;
    /// A new item of the same class holding a copy of the value, with
    /// refCount 1 and a fresh stamp, in no directory.
    virtual GenericData* clone() const = 0;
    /// The item as an array, or null (the base's answer).
    virtual GenericArray* asGenericArray();
    /// The item as a directory, or null (the base's answer).
    virtual Directory* asDirectory();
    /// The item as a link, or null (the base's answer).
    virtual Link* asLink();
    /// Bytes held by the item. The base counts none: data items hold no
    /// bulk storage that a memory limit would have to make room for.
    virtual std::uint64_t memory() const;

    /// Adds one reference. Relaxed: whoever adds one holds one already (or
    /// reached the item through the store), so nothing needs to be ordered.
    void increment() noexcept { std::atomic_ref<std::int32_t>(refCount).fetch_add(1, std::memory_order_relaxed); }
    /// Gives one reference back; deletes the item when none is left. The
    /// last one out sees every other thread's use of the item completed
    /// (acquire-release) before it deletes it.
    void decrement() noexcept {
        if (std::atomic_ref<std::int32_t>(refCount).fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    /// The number of references held now.
    std::int32_t references() const noexcept {
        return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(refCount)).load(std::memory_order_relaxed);
    }
    /// Renews the stamp: stamp = ++Database::_counter.
    void touch() noexcept { stamp = ++Database::_counter; }

    /// References held; the directory's is the first. Change it only through
    /// increment() and decrement(), which change it atomically.
    alignas(std::atomic_ref<std::int32_t>::required_alignment) std::int32_t refCount;
    std::uint64_t stamp;    ///< value of Database::_counter when last changed
};

static_assert(std::atomic_ref<std::int32_t>::is_always_lock_free,
              "reference counts are changed by lock-free atomic operations");
static_assert(alignof(Database::GenericData) >= std::atomic_ref<std::int32_t>::required_alignment,
              "refCount must be aligned for std::atomic_ref");

/// Base of the array items: an element count and a validity flag that is
/// false while the array's contents are being computed.
class KERNEL_API Database::GenericArray : public Database::GenericData {
public:
    GenericArray() = default;
    /// The item itself.
    GenericArray* asGenericArray() override;
    /// Bytes held: every array kind must say (memory limits rely on it).
    std::uint64_t memory() const override = 0;
    /// Number of elements.
    virtual std::uint64_t size() const = 0;
    /// The array then has n elements: the first min(n, size()) are kept and
    /// the rest are zero. Leaves the array unchanged when it throws.
    virtual void resize(std::uint64_t n) = 0;

    bool valid = true;  ///< false while the contents are being computed
};
