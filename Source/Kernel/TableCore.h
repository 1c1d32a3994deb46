/// @file
/// Type-erased core of the item table (internal: included by Kernel/Table.h).
///
/// A chained hash table from byte-string keys to untyped item pointers. The
/// layout is what the typed lookup searches inline: a contiguous array of
/// bucket heads, the power-of-two bucket count beside it, and chain nodes
/// laid out in the order a lookup reads them (TableNode). Hashing, insertion,
/// removal and rehashing are compiled once in TableCore.cpp;
/// Database::Table<V> only adds the item type.
///
/// Nothing here takes a lock; the store is single-writer by contract.
#pragma once

#include <Kernel/Export.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// The installed headers also serve C++17 consumers, so neither std::endian
// nor std::is_constant_evaluated (both C++20) is used here; the compilers'
// own spellings of the two are.

/// @def GEOMUTIL_KERNEL_LITTLE_ENDIAN
/// 1 on a little-endian target, else 0: the table hash reads keys in that
/// byte order.
/// @def GEOMUTIL_KERNEL_HASH_SSE2
/// 1 where the table hash takes sixteen bytes a step with SSE2 (every
/// x86-64 target), else 0.
#if defined(_MSC_VER) && !defined(__clang__)
#define GEOMUTIL_KERNEL_LITTLE_ENDIAN 1  // every Windows target
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define GEOMUTIL_KERNEL_LITTLE_ENDIAN 1
#else
#define GEOMUTIL_KERNEL_LITTLE_ENDIAN 0
#endif

// Baseline x86-64 has SSE2: the hash takes sixteen bytes a step with it.
#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define GEOMUTIL_KERNEL_HASH_SSE2 1
#else
#define GEOMUTIL_KERNEL_HASH_SSE2 0
#endif

namespace kernel::internal {

/// 31^k for k = 0 to 16, wrapping (outside TableCore, so not part of its
/// exported interface).
inline constexpr std::uint64_t tablePowersOf31[17] = {
    1u, 31u, 961u, 29791u,
    923521u, 28629151u, 887503681u, 27512614111u,
    852891037441u, 26439622160671u, 819628286980801u, 25408476896404831u,
    787662783788549761u, 5970802223735490975u, 627428198704704065u, 1003530086136274399u,
    12662688596514954753u};

/// Sixteen zero bytes, then sixteen 0xFF: the sixteen bytes from offset k
/// keep the last k bytes of a word (the hash's last partial step).
inline constexpr unsigned char tableLastBytesMask[32] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                         0,    0,    0,    0,    0,    0,    0,    0,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

/// One chain node of the item table, in the order a lookup reads it: the
/// key's hash (a chain walk reads no other node's key), next, the item, the
/// item's type name (a typed lookup tells the type without reading the
/// item), the key's length and the table's generation when the entry was
/// made; the key's bytes follow right behind the node (keyBytes()), so a
/// hit reads one block and no memory of a string's own.
/// An entry is never changed in place, so (key, generation) names one
/// insertion of one item: the same item removed and inserted again, or
/// another item entered under the same key (even at the same address), gets
/// a new generation.
struct TableNode {
    std::uint64_t hash;        ///< hash of the key
    TableNode* next;           ///< next node of the chain, null at its end
    void* item;                ///< the item (a Database::GenericData*)
    const char* typeName;      ///< the item's type name, read by lookups without touching the item
    std::uint64_t keySize;     ///< the key's length in bytes
    std::uint64_t generation;  ///< the table's generation when the entry was made

    /// The key's bytes, behind the node.
    const char* keyBytes() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    /// The item's absolute key.
    std::string_view key() const noexcept { return {keyBytes(), static_cast<std::size_t>(keySize)}; }
};

/// The untyped item table. Not for direct use: see Database::Table<V>.
class KERNEL_API TableCore {
public:
    /// An empty table owning no memory (constant-initialised, so the
    /// process-wide table is usable before any dynamic initialiser runs).
    constexpr TableCore() noexcept = default;
    TableCore(const TableCore&) = delete;
    TableCore& operator=(const TableCore&) = delete;
    /// Frees nothing: clear() gives the nodes and the bucket array back. The
    /// process-wide table must stay usable in every static destructor and
    /// registers no destructor when the library loads; the store's teardown
    /// clears it at exit.
    ~TableCore() = default;

    /// h = h * 31 + byte for every byte in order, each byte taken as a
    /// signed 8-bit number and sign-extended; unsigned 64-bit, wrapping.
    /// Passing the hash of a prefix as `h` continues it over `text`.
    static constexpr std::uint64_t hash(std::string_view text, std::uint64_t h = 0) noexcept {
        // Eight bytes a step: h*31^8 + b0*31^7 + ... + b7 is the same sum
        // (exact in wrapping arithmetic), and the eight-byte sum is formed
        // in three multiplications (octet() below), so the serial chain is
        // one multiply-add per eight bytes (per sixteen with SSE2, whose
        // lanes form two such sums at once). A last partial step reuses the
        // final eight bytes with the ones already hashed cleared.
        const char* p = text.data();
        const std::size_t size = text.size();
        if (size < 8) {
            std::size_t n = size;
            for (; n >= 4; n -= 4, p += 4)
                h = h * 923521u + (byte(p[0]) * 29791u + byte(p[1]) * 961u + byte(p[2]) * 31u + byte(p[3]));
            for (; n != 0; --n, ++p) h = h * 31u + byte(*p);
            return h;
        }
        std::size_t n = size;
#if GEOMUTIL_KERNEL_HASH_SSE2
        if (size >= 16 && !__builtin_is_constant_evaluated()) {
            for (; n >= 16; n -= 16, p += 16) h = h * power31(16) + sixteen(p, 16);
            // The rest as one step over the final sixteen bytes, the ones
            // already hashed cleared (see the partial step below).
            return n == 0 ? h : h * power31(n) + sixteen(p + n - 16, n);
        }
#endif
        for (; n >= 8; n -= 8, p += 8) h = h * power31(8) + octet(load8(p));
        if (n != 0) {
            // Bytes 0 .. 7-n of the last word are hashed already; zero bytes
            // count for nothing in octet(), so clearing them leaves the sum
            // of the n new ones with their powers 31^(n-1) .. 1.
            const std::uint64_t last = load8(p + n - 8) >> (8 * (8 - n)) << (8 * (8 - n));
            h = h * power31(n) + octet(last);
        }
        return h;
    }

    /// The node whose key is `key`, or null.
    const TableNode* search(std::string_view key) const noexcept {
        if (_buckets == nullptr) return nullptr;
        const std::uint64_t h = hash(key);
        for (const TableNode* n = _buckets[h & (_bucketCount - 1)]; n != nullptr; n = n->next)
            if (n->hash == h && n->keySize == key.size() && sameBytes(n->keyBytes(), key.data(), key.size()))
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
            if (n->hash == h && n->keySize == length && sameBytes(n->keyBytes(), head.data(), head.size()) &&
                sameBytes(n->keyBytes() + head.size(), tail.data(), tail.size()))
                return n;
        return nullptr;
    }

    /// Enters `item`, whose type name is `typeName` (a text that lives as
    /// long as the item), under `key`. Returns false, changing nothing, when
    /// the key is already present. On std::bad_alloc the table is unchanged.
    bool insert(std::string key, void* item, const char* typeName);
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

    /// Calls `visit(key, item)` for every entry, in no particular order; the
    /// key is a const std::string& valid for that call only.
    template <class F>
    void forEach(F&& visit) const {
        std::string key;
        for (std::uint64_t b = 0; b < _bucketCount; ++b)
            for (const TableNode* n = _buckets[b]; n != nullptr; n = n->next) {
                key.assign(n->keyBytes(), static_cast<std::size_t>(n->keySize));
                visit(static_cast<const std::string&>(key), n->item);
            }
    }

private:
    // A byte as a signed 8-bit number, sign-extended to 64 bits.
    static constexpr std::uint64_t byte(char c) noexcept {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    }
    static constexpr std::uint64_t power31(std::size_t k) noexcept { return tablePowersOf31[k]; }
    // Eight bytes, the first in the low byte: one load where the bytes lie
    // that way in a word, assembled byte by byte otherwise.
    static constexpr std::uint64_t load8(const char* p) noexcept {
        if (GEOMUTIL_KERNEL_LITTLE_ENDIAN && !__builtin_is_constant_evaluated()) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, sizeof w);
            return w;
        }
        std::uint64_t w = 0;
        for (int i = 7; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(p[i]);
        return w;
    }
    // The sum of byte i of w (signed) times 31^(7-i), wrapping. A signed
    // byte is (u ^ 0x80) - 128 for its unsigned value u, so the sum is that
    // of the flipped bytes, all in [0, 255], less 128 * (31^7 + ... + 1).
    // The flipped bytes are combined in lanes that cannot overflow: pairs
    // u*31 + v < 2^16, then pairs of those times 961 < 2^32, then the two
    // halves with 31^4.
    static constexpr std::uint64_t octet(std::uint64_t w) noexcept {
        w ^= 0x8080808080808080u;
        const std::uint64_t pairs = (w & 0x00FF00FF00FF00FFu) * 31u + ((w >> 8) & 0x00FF00FF00FF00FFu);
        const std::uint64_t quads = (pairs & 0x0000FFFF0000FFFFu) * 961u + ((pairs >> 16) & 0x0000FFFF0000FFFFu);
        return (quads & 0xFFFFFFFFu) * 923521u + (quads >> 32) - octetBias();
    }
    // 128 * (31^7 + ... + 1): what octet() takes off for the flipped bytes.
    static constexpr std::uint64_t octetBias() noexcept { return 128u * 28429701248u; }
#if GEOMUTIL_KERNEL_HASH_SSE2
    // octet() of the first eight bytes at p times 31^8 plus octet() of the
    // next eight, with the same lanes formed in vector registers: pairs
    // u*31 + v and pairs of those times 961 in 32-bit lanes (below 2^23),
    // then each eight-byte half with 31^4 in a 64-bit lane.
    // Only the last `keep` bytes count: the others are cleared first, and a
    // zero byte adds nothing.
    static std::uint64_t sixteen(const char* p, std::size_t keep) noexcept {
        const __m128i zero = _mm_setzero_si128();
        const __m128i kept = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(tableLastBytesMask + keep)));
        const __m128i w = _mm_xor_si128(kept, _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i pairsFactor = _mm_set1_epi32(0x0001001F);  // 16-bit lanes 31, 1
        const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(w, zero), pairsFactor);
        const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(w, zero), pairsFactor);
        const __m128i quads = _mm_madd_epi16(_mm_packs_epi32(low, high), _mm_set1_epi32(0x000103C1));  // 961, 1
        const __m128i octets =
            _mm_add_epi64(_mm_mul_epu32(quads, _mm_set1_epi32(923521)), _mm_srli_epi64(quads, 32));
        const auto first = static_cast<std::uint64_t>(_mm_cvtsi128_si64(octets));
        const auto second = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(octets, octets)));
        return (first - octetBias()) * power31(8) + (second - octetBias());
    }
#endif
    // Key bytes compared inline, eight at a time (the last word may
    // overlap the one before): no library call for the short keys of a store.
    static bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
        if (n < 8) {
            for (std::size_t i = 0; i < n; ++i)
                if (a[i] != b[i]) return false;
            return true;
        }
        std::uint64_t diff = 0;
        for (std::size_t i = 0; i + 8 < n; i += 8) diff |= word(a + i) ^ word(b + i);
        return (diff | (word(a + n - 8) ^ word(b + n - 8))) == 0;
    }
    static std::uint64_t word(const char* p) noexcept { return load8(p); }
    void rehash(std::uint64_t buckets);

    TableNode** _buckets = nullptr;
    std::uint64_t _bucketCount = 0;
    std::uint64_t _size = 0;
    std::uint64_t _generation = 0;
};

}  // namespace kernel::internal
