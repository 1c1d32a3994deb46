// ArrayScavenger: the register of recipe-computed arrays, release under a
// limit, and the purge of invalid arrays.
#include "ArrayTestSupport.h"

#include <ostream>

namespace arraytest {
namespace {

class ArrayScavengerTest : public ArrayTest {
protected:
    // Three recipe-computed arrays of 10 elements (336 bytes each), oldest first.
    void SetUp() override {
        ArrayTest::SetUp();
        for (const char* name : {"x1", "x2", "x3"}) {
            recipe(name, counting(calls));
            read(name, 10);
        }
    }

    int calls = 0;
};

using Names = std::vector<std::string>;

TEST_F(ArrayScavengerTest, LimitReleasesOldestFirstUntilTheNeededBytesFit) {
    ASSERT_EQ(ArrayScavenger::registered(), (Names{"/zone/x1", "/zone/x2", "/zone/x3"}));
    EXPECT_EQ(ArrayScavenger::registeredBytes(), 3u * 336u);
    ArrayScavenger sc;
    sc.limit(1008, 0);
    EXPECT_EQ(ArrayScavenger::registered().size(), 3u);
    sc.limit(1008, 336);
    EXPECT_EQ(ArrayScavenger::registered(), (Names{"/zone/x2", "/zone/x3"}));
    EXPECT_FALSE(exists("x1"));

    // Released arrays are computed again on their next read.
    EXPECT_EQ((*read("x1", 10))[0][1], 4.0);
    EXPECT_EQ(ArrayScavenger::registered(), (Names{"/zone/x2", "/zone/x3", "/zone/x1"}));
}

TEST_F(ArrayScavengerTest, HeldArraysAreNeverReleased) {
    ArrayHandle<RealArray> held = db.find<RealArray>("/zone/x2", 0, false);
    ArrayScavenger sc;
    sc.limit(0, 0);
    EXPECT_EQ(ArrayScavenger::registered(), Names{"/zone/x2"});
    EXPECT_TRUE(exists("x2"));
    held.reset();
    ArrayScavenger::purge();
    EXPECT_TRUE(ArrayScavenger::registered().empty());
    EXPECT_EQ(ArrayScavenger::registeredBytes(), 0u);
}

// The bytes asked for plus those held used to be free to wrap around.
TEST_F(ArrayScavengerTest, RegressionHugeNeedSaturatesAndReleasesEverything) {
    ArrayScavenger sc;
    sc.limit(1u << 20, std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(ArrayScavenger::registered().empty());
}

TEST_F(ArrayScavengerTest, InsertAgainMakesTheArrayYoungest) {
    ArrayScavenger::insert("/zone/x1");
    EXPECT_EQ(ArrayScavenger::registered(), (Names{"/zone/x2", "/zone/x3", "/zone/x1"}));
    db.remove("/zone/x3");
    EXPECT_EQ(ArrayScavenger::registered(), (Names{"/zone/x2", "/zone/x1"})) << "gone by other means";
}

// A purge from inside a recipe releases what that recipe read, but neither
// the array being computed nor the reads enclosing it.
TEST_F(ArrayScavengerTest, ArraysUnderComputationAreNeverReleased) {
    int innerCalls = 0;
    recipe("inner", counting(innerCalls));
    recipe("outer", [&](const std::string& dir, const std::string& name) {
        getComputedArray<Real>(dir, "inner", 1, false).reset();
        ArrayScavenger::purge();
        EXPECT_FALSE(exists("inner"));
        EXPECT_TRUE(exists("outer"));
        counting(calls)(dir, name);
    });
    ArrayHandle<RealArray> h = read("outer", 1);
    EXPECT_TRUE(h.item->valid);
    EXPECT_TRUE(exists("outer"));
}

TEST_F(ArrayScavengerTest, PurgeInvalidRemovesOnlyInvalidUnheldArrays) {
    item("x1").asGenericArray()->valid = false;
    item("x2").asGenericArray()->valid = false;
    db.makeDirAndParents("/deep/down");
    db.get<RealArray>("/deep/down/y", 1).item->valid = false;
    ArrayHandle<RealArray> held = db.find<RealArray>("/zone/x2", 0, false);
    ArrayScavenger::purgeInvalidArrays();
    EXPECT_FALSE(exists("x1"));
    EXPECT_FALSE(db.exists("/deep/down/y"));
    EXPECT_TRUE(exists("x2"));
    EXPECT_TRUE(exists("x3"));
    EXPECT_EQ(ArrayScavenger::registered(), (Names{"/zone/x2", "/zone/x3"}));
    held.item->valid = true;
}

// How the host's own array comes to stand where a computed one was.
struct HostArrayCase {
    const char* label;
    bool clearStore;  // Database::clear() first, else just the array removed
};

void PrintTo(const HostArrayCase& c, std::ostream* os) { *os << c.label; }

class HostArrayTest : public ArrayScavengerTest, public ::testing::WithParamInterface<HostArrayCase> {};

// The register kept the path of an array it had once computed: after the host
// removed it (or cleared the store) and made its own array there, the next
// creation under a limit released the host's data.
TEST_P(HostArrayTest, RegressionHostArrayInPlaceOfARegisteredOneIsNeverReleased) {
    if (GetParam().clearStore) {
        Database::clear();
        db.makeDirAndParents("/zone/recipe");
    } else {
        db.remove("/zone/x1");
        db.remove("/zone/recipe/x1");
    }
    source("x1", 10);  // the host's own array, same path, same size
    recipe("fresh", counting(calls));
    MemoryManagement::_enableMemoryLimit = true;
    MemoryManagement::_memoryLimit = 0;
    read("fresh", 10);
    ASSERT_TRUE(exists("x1"));
    EXPECT_EQ((*db.find<RealArray>("/zone/x1", 0, false))[9][0], 9.0);
    EXPECT_EQ(ArrayScavenger::registered(), Names{"/zone/fresh"});
}

INSTANTIATE_TEST_SUITE_P(Ways, HostArrayTest,
                         ::testing::Values(HostArrayCase{"Removed", false}, HostArrayCase{"StoreCleared", true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace arraytest
