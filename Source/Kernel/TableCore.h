// Type-erased core of the item table (internal: included by Kernel/Table.h).
//
// A chained hash table from byte-string keys to untyped item pointers. The
// layout is what the typed lookup searches inline: a contiguous array of
// bucket heads, the power-of-two bucket count beside it, and chain nodes
// holding key, item and next in that order. Hashing, insertion, removal and
// rehashing are compiled once in TableCore.cpp; Database::Table<V> only adds
// the item type.
//
// Nothing here takes a lock; the store is single-writer by contract.
#pragma once

#include <Kernel/Export.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kernel::internal {

/// One chain node of the item table: key, item and next, in that order,
/// then the key's hash, kept so that a chain walk reads no other node's key,
/// and the table's generation when the entry was made. An entry is never
/// changed in place, so (key, generation) names one insertion of one item:
/// the same item removed and inserted again, or another item entered under
/// the same key (even at the same address), gets a new generation.
struct TableNode {
    std::string key;           ///< the item's absolute key
    void* item;                ///< the item (a Database::GenericData*)
    TableNode* next;           ///< next node of the chain, null at its end
    std::uint64_t hash;        ///< hash of `key`
    std::uint64_t generation;  ///< the table's generation when the entry was made
};

/// The untyped item table. Not for direct use: see Database::Table<V>.
class KERNEL_API TableCore {
public:
    /// An empty table owning no memory (constant-initialised, so the
    /// process-wide table is usable before any dynamic initialiser runs).
    constexpr TableCore() noexcept = default;
    TableCore(const TableCore&) = delete;
    TableCore& operator=(const TableCore&) = delete;
    /// Frees the nodes and the bucket array (never the items).
    ~TableCore();

    /// h = h * 31 + byte for every byte in order, each byte taken as a
    /// signed 8-bit number and sign-extended; unsigned 64-bit, wrapping.
    /// Passing the hash of a prefix as `h` continues it over `text`.
    static constexpr std::uint64_t hash(std::string_view text, std::uint64_t h = 0) noexcept {
        // Eight, then four bytes a step: h*31^8 + b0*31^7 + ... + b7 is the
        // same sum (exact in wrapping arithmetic) with an eighth of the
        // serial multiply-adds, which bound the speed of the byte-wise loop.
        const char* p = text.data();
        std::size_t n = text.size();
        for (; n >= 8; n -= 8, p += 8)
            h = h * 852891037441u +
                (((byte(p[0]) * 27512614111u + byte(p[1]) * 887503681u) +
                  (byte(p[2]) * 28629151u + byte(p[3]) * 923521u)) +
                 ((byte(p[4]) * 29791u + byte(p[5]) * 961u) + (byte(p[6]) * 31u + byte(p[7]))));
        for (; n >= 4; n -= 4, p += 4)
            h = h * 923521u + (byte(p[0]) * 29791u + byte(p[1]) * 961u + byte(p[2]) * 31u + byte(p[3]));
        for (; n != 0; --n, ++p) h = h * 31u + byte(*p);
        return h;
    }

    /// The node whose key is `key`, or null.
    const TableNode* search(std::string_view key) const noexcept {
        if (_buckets == nullptr) return nullptr;
        const std::uint64_t h = hash(key);
        for (const TableNode* n = _buckets[h & (_bucketCount - 1)]; n != nullptr; n = n->next)
            if (n->hash == h && n->key.size() == key.size() &&
                std::memcmp(n->key.data(), key.data(), key.size()) == 0)
                return n;
        return nullptr;
    }

    /// The node whose key is `head` immediately followed by `tail`, found
    /// without building the joined key.
    const TableNode* search(std::string_view head, std::string_view tail) const noexcept {
        if (_buckets == nullptr) return nullptr;
        const std::size_t length = head.size() + tail.size();
        const std::uint64_t h = hash(tail, hash(head));
        for (const TableNode* n = _buckets[h & (_bucketCount - 1)]; n != nullptr; n = n->next)
            if (n->hash == h && n->key.size() == length &&
                std::memcmp(n->key.data(), head.data(), head.size()) == 0 &&
                std::memcmp(n->key.data() + head.size(), tail.data(), tail.size()) == 0)
                return n;
        return nullptr;
    }

    /// Enters `item` under `key`. Returns false, changing nothing, when the
    /// key is already present. On std::bad_alloc the table is unchanged.
    bool insert(std::string key, void* item);
    /// Removes the entry `head` + `tail` and returns its item, or null when
    /// absent. Never allocates.
    void* erase(std::string_view head, std::string_view tail = {}) noexcept;
    /// Removes every entry and frees all memory (the items are not touched).
    void clear() noexcept;

    /// Number of entries.
    std::uint64_t size() const noexcept { return _size; }
    /// Raised by every insertion and every removal and never lowered (not
    /// even by clear()): while it stays the same, no entry was made or taken
    /// out, whatever else happened.
    std::uint64_t generation() const noexcept { return _generation; }
    /// Number of buckets: 0 for a table that never held an entry, else a
    /// power of two.
    std::uint64_t bucketCount() const noexcept { return _bucketCount; }
    /// Length of the longest chain (for tests and diagnostics).
    std::uint64_t longestChain() const noexcept;
    /// "" when every node sits in the bucket of its hash, no key repeats and
    /// the entry count is right; otherwise a description of the first fault.
    std::string checkInvariants() const;

    /// Calls `visit(key, item)` for every entry, in no particular order.
    template <class F>
    void forEach(F&& visit) const {
        for (std::uint64_t b = 0; b < _bucketCount; ++b)
            for (const TableNode* n = _buckets[b]; n != nullptr; n = n->next) visit(n->key, n->item);
    }

private:
    // A byte as a signed 8-bit number, sign-extended to 64 bits.
    static constexpr std::uint64_t byte(char c) noexcept {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    }
    void rehash(std::uint64_t buckets);

    TableNode** _buckets = nullptr;
    std::uint64_t _bucketCount = 0;
    std::uint64_t _size = 0;
    std::uint64_t _generation = 0;
};

}  // namespace kernel::internal
