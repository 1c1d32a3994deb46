/// @file
/// Base class of every stored item, and of every array item.
///
/// An item carries a reference count and a modification stamp. It is created
/// with one reference, which the directory it is inserted into keeps; handles
/// add further references with increment() and give them back with
/// decrement(). When the last reference is given back the item is deleted.
///
/// The reference count is changed atomically (the compilers' atomic builtins
/// over the plain field: std::atomic_ref would need C++20 of every host), so
/// that threads that only read the store may take and give back references at
/// once: every lookup takes one on the root through its Database handle, and
/// ArrayHandle copies take one on their array. While the process has never
/// started a second thread the count changes with a plain add instead
/// (Kernel/SingleThreaded.h): nothing can race then, and a locked add would
/// cost a lookup more than all the rest of its work. The stamp is not atomic:
/// it changes only with the store, never concurrently.
///
/// The stamp is drawn from the process-wide Database::_counter: raising the
/// counter by one and storing the new value marks an item as changed later
/// than every item stamped before.
#pragma once

#include <Kernel/Database.h>
#include <Kernel/SingleThreaded.h>

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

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
    void increment() noexcept {
        if (kernel::internal::processIsSingleThreaded()) {
            ++refCount;
            return;
        }
#if defined(_MSC_VER) && !defined(__clang__)
        _InterlockedIncrement(reinterpret_cast<volatile long*>(&refCount));
#else
        __atomic_fetch_add(&refCount, 1, __ATOMIC_RELAXED);
#endif
    }
    /// Gives one reference back; deletes the item when none is left. The
    /// last one out sees every other thread's use of the item completed
    /// (acquire-release) before it deletes it.
    void decrement() noexcept {
        if (kernel::internal::processIsSingleThreaded()) {
            if (--refCount == 0) delete this;
            return;
        }
#if defined(_MSC_VER) && !defined(__clang__)
        const bool last = _InterlockedDecrement(reinterpret_cast<volatile long*>(&refCount)) == 0;
#else
        const bool last = __atomic_fetch_sub(&refCount, 1, __ATOMIC_ACQ_REL) == 1;
#endif
        if (last) delete this;
    }
    /// The number of references held now.
    std::int32_t references() const noexcept {
#if defined(_MSC_VER) && !defined(__clang__)
        return static_cast<std::int32_t>(_InterlockedOr(reinterpret_cast<volatile long*>(const_cast<std::int32_t*>(&refCount)), 0));
#else
        return __atomic_load_n(&refCount, __ATOMIC_RELAXED);
#endif
    }
    /// Renews the stamp: stamp = ++Database::_counter.
    void touch() noexcept { stamp = ++Database::_counter; }

    /// References held; the directory's is the first. Change it only through
    /// increment() and decrement(), which change it atomically.
    std::int32_t refCount;
    std::uint64_t stamp;    ///< value of Database::_counter when last changed
};

static_assert(alignof(std::int32_t) == sizeof(std::int32_t), "refCount is naturally aligned for atomic operations");
#if defined(_MSC_VER) && !defined(__clang__)
static_assert(sizeof(long) == sizeof(std::int32_t), "the interlocked functions change refCount as a long");
#endif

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
