// The item table: hash, chains, growth and its invariants.
#include "KernelTestSupport.h"

#include <cstdlib>
#include <iostream>
#include <random>

namespace {

using kernel::internal::TableCore;
using Table = Database::Table<Database::GenericData>;

// A table frees nothing when destroyed (the process-wide one must stay usable
// in every static destructor); a test's own is cleared on every way out.
struct LocalTable : Table {
    ~LocalTable() { clear(); }
};

TEST(TableHash, SignedBytesTimesThirtyOne) {
    EXPECT_EQ(TableCore::hash("abc"), 97u * 31u * 31u + 98u * 31u + 99u);
    // The byte 0xE9 counts as -23.
    EXPECT_EQ(TableCore::hash("\xE9"), std::uint64_t(0) - 23u);
    EXPECT_EQ(TableCore::hash(""), 0u);
    EXPECT_EQ(TableCore::hash("c", TableCore::hash("ab")), TableCore::hash("abc"));
}

// The hash takes eight bytes a step, then four, then one; it must equal the
// byte-wise definition for every length and for bytes of either sign.
TEST(TableHash, EightBytesAStepEqualsTheByteWiseSum) {
    std::string key;
    for (int i = 0; i < 40; ++i) {
        std::uint64_t expected = 0;
        for (const char c : key) expected = expected * 31u + std::uint64_t(std::int64_t(static_cast<signed char>(c)));
        EXPECT_EQ(TableCore::hash(key), expected) << "length " << key.size();
        key.push_back(static_cast<char>(i * 37 + 11));  // runs through bytes above 0x7F too
    }
}

// Every entry made or taken out raises the generation, even when the entry
// count ends as it was; lookups and refused insertions do not.
TEST(Table, GenerationMovesWithEveryInsertionAndRemoval) {
    Table t;
    Database::Data<int> a, b;
    EXPECT_EQ(t.generation(), 0u);
    EXPECT_TRUE(t.insert("/z/a", &a));
    const std::uint64_t first = t.search("/z/a")->generation;
    EXPECT_EQ(first, t.generation());
    EXPECT_FALSE(t.insert("/z/a", &b));
    EXPECT_NE(t.find("/z/a"), nullptr);
    EXPECT_EQ(t.generation(), first);
    t.erase("/z/a");
    EXPECT_TRUE(t.insert("/z/a", &a));  // the same item again: a new entry
    EXPECT_EQ(t.generation(), first + 2);
    EXPECT_EQ(t.search("/z/a")->generation, first + 2);
    EXPECT_EQ(t.checkInvariants(), "");
    t.clear();
    EXPECT_GT(t.generation(), first + 2);
}

// The hash takes eight bytes a step, with a last overlapping word; keys of
// every length to 100 with random bytes (either sign) and prefixes hashed
// first must give the byte-wise value.
TEST(TableHash, EightBytesAStepEqualsTheByteWiseSumAtEveryLength) {
    const char* env = std::getenv("GEOMUTIL_TEST_SEED");
    const unsigned seed = env != nullptr ? unsigned(std::strtoul(env, nullptr, 10)) : std::random_device{}();
    std::cout << "seed (GEOMUTIL_TEST_SEED): " << seed << '\n';
    std::mt19937 random(seed);
    for (int round = 0; round < 50; ++round) {
        std::string key;
        for (std::size_t size = 0; size <= 100; ++size) {
            std::uint64_t expected = 0;
            for (const char c : key) expected = expected * 31u + std::uint64_t(std::int64_t(static_cast<signed char>(c)));
            ASSERT_EQ(TableCore::hash(key), expected) << "length " << size;
            const std::size_t cut = random() % (size + 1);
            ASSERT_EQ(TableCore::hash(std::string_view(key).substr(cut), TableCore::hash(std::string_view(key).substr(0, cut))),
                      expected)
                << "length " << size << " continued after " << cut;
            key.push_back(static_cast<char>(random()));
        }
    }
}

// "Aa" and "BB" have the same hash (65 * 31 + 97 == 66 * 31 + 66), so keys
// that differ only there share a chain and the hash: the inline key
// comparison alone must tell them apart, at every position of the last
// (overlapping) word too.
TEST(Table, TellsApartKeysWithTheSameHash) {
    for (std::size_t size = 2; size <= 40; ++size) {
        for (std::size_t i = 0; i + 2 <= size; ++i) {
            std::string a(size, 'k'), b(size, 'k');
            a.replace(i, 2, "Aa");
            b.replace(i, 2, "BB");
            ASSERT_EQ(TableCore::hash(a), TableCore::hash(b));
            LocalTable t;
            Database::Data<int> itemA, itemB;
            ASSERT_TRUE(t.insert(a, &itemA));
            EXPECT_EQ(t.find(b), nullptr) << b;
            EXPECT_EQ(t.find(std::string_view(b).substr(0, i + 1), std::string_view(b).substr(i + 1)), nullptr) << b;
            ASSERT_TRUE(t.insert(b, &itemB));
            EXPECT_EQ(t.find(a), &itemA) << a;
            EXPECT_EQ(t.find(b), &itemB) << b;
            EXPECT_EQ(t.find(std::string_view(a).substr(0, i), std::string_view(a).substr(i)), &itemA) << a;
            t.clear();  // a table frees nothing when destroyed
        }
    }
}

TEST(Table, InsertFindEraseAndTwoPieceSearch) {
    Table t;
    Database::Data<int> a, b;
    EXPECT_EQ(t.find("/a"), nullptr);  // an empty table owns no buckets yet
    EXPECT_EQ(t.bucketCount(), 0u);
    EXPECT_TRUE(t.insert("/z/a", &a));
    EXPECT_TRUE(t.insert("/z/b", &b));
    EXPECT_FALSE(t.insert("/z/a", &b));  // a key is entered once
    EXPECT_EQ(t.find("/z/a"), &a);
    EXPECT_EQ(t.find("/z/", "b"), &b);
    EXPECT_EQ(t.find("/z", "/b"), &b);
    EXPECT_EQ(t.find("/z/", "bb"), nullptr);
    EXPECT_EQ(t.find("/z/a/"), nullptr);
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(t.erase("/z/", "a"), &a);
    EXPECT_EQ(t.erase("/z/a"), nullptr);
    EXPECT_EQ(t.find("/z/a"), nullptr);
    EXPECT_EQ(t.size(), 1u);
    EXPECT_EQ(t.checkInvariants(), "");
    t.clear();
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.find("/z/b"), nullptr);
}

TEST(Table, GrowsSoChainsStayShort) {
    const char* env = std::getenv("GEOMUTIL_TEST_SEED");
    const unsigned seed = env != nullptr ? unsigned(std::strtoul(env, nullptr, 10)) : std::random_device{}();
    std::cout << "seed (GEOMUTIL_TEST_SEED): " << seed << '\n';
    std::mt19937 random(seed);

    Table t;
    Database::Data<int> item;
    constexpr int count = 200000;
    std::vector<std::string> keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i) {
        keys.push_back("/zone-" + std::to_string(i % 97) + "/item" + std::to_string(random()) + "-" + std::to_string(i));
        ASSERT_TRUE(t.insert(keys.back(), &item));
    }
    EXPECT_EQ(t.size(), std::uint64_t(count));
    EXPECT_GE(t.bucketCount(), std::uint64_t(count));
    EXPECT_EQ(t.bucketCount() & (t.bucketCount() - 1), 0u);
    EXPECT_LE(t.longestChain(), 12u);
    EXPECT_EQ(t.checkInvariants(), "");
    for (int i = 0; i < count; i += 2) ASSERT_EQ(t.erase(keys[i]), &item);
    for (int i = 0; i < count; ++i) ASSERT_EQ(t.find(keys[i]) != nullptr, i % 2 == 1) << keys[i];
    EXPECT_EQ(t.checkInvariants(), "");
    t.clear();  // a table frees nothing when destroyed
}

}  // namespace
