// Insertion, removal and rehashing of the item table, compiled once.
#include <Kernel/TableCore.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace kernel::internal {

namespace {
// Grown when the entry count would pass the bucket count, so a chain holds
// about one node on average even at millions of items.
constexpr std::uint64_t initialBuckets = 16;

// A node in one block with its key's bytes behind it.
TableNode* makeNode(std::string_view key, void* item, std::uint64_t h, std::uint64_t generation, const char* typeName) {
    // One allocation holds the node and its key, because keyBytes() looks for the bytes directly
    // behind the struct. No terminator is stored, so keySize alone marks the key's end.
    void* block = ::operator new(sizeof(TableNode) + key.size());
    auto* node = new (block) TableNode{h, nullptr, item, typeName, key.size(), generation};
    if (!key.empty()) std::memcpy(static_cast<char*>(block) + sizeof(TableNode), key.data(), key.size());
    return node;
}

void freeNode(TableNode* node) noexcept {
    // The block came from a plain operator new larger than the node, so it is destroyed and
    // released in two steps rather than by a delete expression.
    node->~TableNode();
    ::operator delete(static_cast<void*>(node));
}
}  // namespace

// The first entry creates 16 buckets; with 16 entries in them, the 17th insertion doubles the
// array to 32 before linking its node.
bool TableCore::insert(std::string key, void* item, const char* typeName) {
    if (search(key) != nullptr) return false;
    // Grow first: if that fails nothing has changed; the node comes next so
    // a failure there leaves only a larger, equivalent bucket array.
    if (_size + 1 > _bucketCount) rehash(_bucketCount == 0 ? initialBuckets : _bucketCount * 2);
    const std::uint64_t h = hash(key);
    // The node takes the next generation, but the counter rises only once the allocation has
    // succeeded, so a throw leaves it unchanged.
    TableNode* node = makeNode(key, item, h, _generation + 1, typeName);
    ++_generation;
    // The bucket is picked after any rehash, since the mask depends on the current bucket count.
    TableNode*& head = _buckets[h & (_bucketCount - 1)];
    node->next = head;
    head = node;
    ++_size;
    return true;
}

void* TableCore::erase(std::string_view head, std::string_view tail) noexcept {
    if (_buckets == nullptr) return nullptr;
    const std::size_t length = head.size() + tail.size();
    const std::uint64_t h = hash(tail, hash(head));
    // `link` points at the pointer leading to the current node, so unlinking the first node of a
    // chain needs no special case.
    for (TableNode** link = &_buckets[h & (_bucketCount - 1)]; *link != nullptr; link = &(*link)->next) {
        TableNode* n = *link;
        // The length test must precede the substr calls: it guarantees that head.size() lies
        // within the key, where substr would otherwise throw inside a noexcept function.
        if (n->hash == h && n->keySize == length && n->key().substr(0, head.size()) == head &&
            n->key().substr(head.size()) == tail) {
            *link = n->next;
            void* item = n->item;
            freeNode(n);
            --_size;
            ++_generation;
            return item;
        }
    }
    return nullptr;
}

void TableCore::clear() noexcept {
    for (std::uint64_t b = 0; b < _bucketCount; ++b) {
        for (TableNode* n = _buckets[b]; n != nullptr;) {
            TableNode* next = n->next;
            freeNode(n);
            n = next;
        }
    }
    // Emptying a table counts as one change however many entries it held; clearing an empty one
    // leaves the generation alone.
    if (_size != 0) ++_generation;
    delete[] _buckets;
    _buckets = nullptr;
    _bucketCount = 0;
    _size = 0;
}

void TableCore::rehash(std::uint64_t buckets) {
    auto fresh = std::make_unique<TableNode*[]>(buckets);  // all null; may throw, nothing changed yet
    for (std::uint64_t b = 0; b < _bucketCount; ++b) {
        for (TableNode* n = _buckets[b]; n != nullptr;) {
            TableNode* next = n->next;
            // The stored hash is reused, so no key is read. Going from 16 to 32 buckets, hash 21
            // moves from bucket 5 to bucket 21.
            TableNode*& head = fresh[n->hash & (buckets - 1)];
            n->next = head;
            head = n;
            n = next;
        }
    }
    // Only the old array of heads is freed; its nodes now hang from the new one.
    delete[] _buckets;
    _buckets = fresh.release();
    _bucketCount = buckets;
}

std::uint64_t TableCore::longestChain() const noexcept {
    std::uint64_t longest = 0;
    for (std::uint64_t b = 0; b < _bucketCount; ++b) {
        std::uint64_t length = 0;
        for (const TableNode* n = _buckets[b]; n != nullptr; n = n->next) ++length;
        longest = std::max(longest, length);
    }
    return longest;
}

std::string TableCore::checkInvariants() const {
    if (_bucketCount != 0 && (_bucketCount & (_bucketCount - 1)) != 0)
        return "bucket count " + std::to_string(_bucketCount) + " is not a power of two";
    if ((_buckets == nullptr) != (_bucketCount == 0)) return "bucket array and bucket count disagree";
    std::uint64_t nodes = 0;
    for (std::uint64_t b = 0; b < _bucketCount; ++b) {
        for (const TableNode* n = _buckets[b]; n != nullptr; n = n->next) {
            ++nodes;
            const std::string key(n->key());
            if (n->hash != hash(key)) return "key \"" + key + "\" has a stale hash";
            if ((n->hash & (_bucketCount - 1)) != b) return "key \"" + key + "\" is in the wrong bucket";
            // With hash and bucket already confirmed, search() walks this same chain and returns
            // its first match, so a later duplicate yields a different node.
            if (search(key) != n) return "key \"" + key + "\" is entered twice";
            if (n->item == nullptr) return "key \"" + key + "\" has no item";
            // Insertion stamps the raised counter, so valid generations run from 1 to the table's
            // current one.
            if (n->generation == 0 || n->generation > _generation)
                return "key \"" + key + "\" has generation " + std::to_string(n->generation) + ", the table is at " +
                       std::to_string(_generation);
        }
    }
    if (nodes != _size)
        return "table holds " + std::to_string(nodes) + " nodes but counts " + std::to_string(_size);
    return {};
}

}  // namespace kernel::internal
