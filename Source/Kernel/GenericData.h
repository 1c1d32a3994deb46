// Base class of every stored item, and of every array item.
//
// An item carries a reference count and a modification stamp. It is created
// with one reference, which the directory it is inserted into keeps; handles
// add further references with increment() and give them back with
// decrement(). When the last reference is given back the item is deleted.
//
// The stamp is drawn from the process-wide Database::_counter: raising the
// counter by one and storing the new value marks an item as changed later
// than every item stamped before.
#pragma once

#include <Kernel/Database.h>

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

    /// Adds one reference.
    void increment() noexcept { ++refCount; }
    /// Gives one reference back; deletes the item when none is left.
    void decrement() noexcept {
        if (--refCount == 0) delete this;
    }
    /// Renews the stamp: stamp = ++Database::_counter.
    void touch() noexcept { stamp = ++Database::_counter; }

    std::int32_t refCount;  ///< references held; the directory's is the first
    std::uint64_t stamp;    ///< value of Database::_counter when last changed
};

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
