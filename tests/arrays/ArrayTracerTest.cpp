// ArrayTracer: dependency records of nested reads, staleness, cycles, and
// the recursive-read error type.
#include "ArrayTestSupport.h"

namespace arraytest {
namespace {

TEST(RecursiveDependencyTest, TextIsPrefixedAndSurvivesCopies) {
    EXPECT_STREQ(ArrayTracer::RecursiveDependency("").what(), "RecursiveDependency: ");
    const ArrayTracer::RecursiveDependency e("Access of invalid array /z/x");
    const ArrayTracer::RecursiveDependency copy = e;
    EXPECT_STREQ(copy.what(), "RecursiveDependency: Access of invalid array /z/x");
    EXPECT_THROW(
        try { throw e; } catch (const Database::Exception&) {
        },
        ArrayTracer::RecursiveDependency);
}

class ArrayTracerTest : public ArrayTest {
protected:
    /// A stored array /zone/<name> with a recipe item, its path value, and
    /// no dependencies recorded for it yet.
    Database::Path array(const std::string& name) {
        db.get<RecipeFunction>("/zone/recipe/" + name) = &dispatch;
        db.get<RealArray>("/zone/" + name, 1);
        Database::Path p;
        db.directPath("/zone", name, p);
        ArrayTracer::clear(p);
        return p;
    }
};

TEST_F(ArrayTracerTest, NestedTracersRecordWhatTheOuterArrayReads) {
    Database::Path a = array("a"), b = array("b"), c = array("c");
    {
        ArrayTracer ta(a);
        EXPECT_FALSE(ta.recursive());
        {
            ArrayTracer tb(b);
            ArrayTracer tc(c);
            EXPECT_FALSE(tc.recursive());
        }
        {
            ArrayTracer tc(c);  // read twice, recorded once
        }
        EXPECT_EQ(ArrayTracer::evaluating(), std::vector<std::string>{"/zone/a"});
    }
    EXPECT_EQ(ArrayTracer::dependencies("/zone/a"), (std::vector<std::string>{"/zone/b", "/zone/c"}));
    EXPECT_EQ(ArrayTracer::dependencies("/zone/b"), std::vector<std::string>{"/zone/c"});
    EXPECT_TRUE(ArrayTracer::evaluating().empty());

    ArrayTracer::clear(a);
    EXPECT_TRUE(ArrayTracer::dependencies("/zone/a").empty());
    EXPECT_FALSE(ArrayTracer::stale(a, 0, 0)) << "no dependencies, never stale";
}

TEST_F(ArrayTracerTest, StaleWhenADependencyIsNewerRemovedOrOutOfDateItself) {
    Database::Path a = array("a"), b = array("b"), c = array("c");
    {
        ArrayTracer ta(a);
        ArrayTracer tb(b);
        ArrayTracer tc(c);
    }
    db.touch("/zone/b");
    db.touch("/zone/a");  // a newer than b, b newer than c and than the recipes
    const std::uint64_t s = db.stamp(a);
    EXPECT_FALSE(ArrayTracer::stale(a, s, 0));
    EXPECT_FALSE(ArrayTracer::stale(a, s, 0)) << "cached verdict";
    EXPECT_TRUE(ArrayTracer::stale(a, db.stamp(b) - 1, 0)) << "b newer than the stamp asked about";

    db.touch("/zone/c");
    EXPECT_TRUE(ArrayTracer::stale(a, db.stamp(a), 0)) << "b out of date";
    db.touch("/zone/b");
    db.touch("/zone/a");
    EXPECT_FALSE(ArrayTracer::stale(a, db.stamp(a), 0));

    db.touch("/zone/recipe/b");
    EXPECT_TRUE(ArrayTracer::stale(a, db.stamp(a), 0)) << "b's recipe newer than b";
    db.remove("/zone/recipe/b");
    EXPECT_FALSE(ArrayTracer::stale(a, db.stamp(a), 0)) << "without a recipe b is what it is";
    db.get<RecipeFunction>("/zone/recipe/b");
    db.touch("/zone/b");
    db.touch("/zone/a");
    EXPECT_FALSE(ArrayTracer::stale(a, db.stamp(a), 0));

    db.remove("/zone/c");  // below the cached verdicts of a and b
    EXPECT_TRUE(ArrayTracer::stale(a, db.stamp(a), 0));
}

TEST_F(ArrayTracerTest, StaleEndsOnADependencyCycle) {
    Database::Path a = array("a"), b = array("b");
    {
        ArrayTracer ta(a);
        ArrayTracer tb(b);
        ArrayTracer again(a);
        EXPECT_TRUE(again.recursive());
        EXPECT_EQ(ArrayTracer::evaluating(), (std::vector<std::string>{"/zone/a", "/zone/b", "/zone/a"}));
    }
    EXPECT_EQ(ArrayTracer::dependencies("/zone/b"), std::vector<std::string>{"/zone/a"});
    EXPECT_FALSE(ArrayTracer::stale(a, Database::_counter, 0));
    EXPECT_FALSE(ArrayTracer::stale(b, Database::_counter, 0));
    db.touch("/zone/a");
    EXPECT_TRUE(ArrayTracer::stale(b, db.stamp(b), 0));
}

TEST_F(ArrayTracerTest, RecordsOfRemovedArraysAreDropped) {
    source("s", 1);
    int calls = 0;
    auto computeAll = [&](const char* prefix) {
        for (int k = 0; k < 200; ++k) {
            const std::string name = prefix + std::to_string(k);
            recipe(name, scaled("s", 1.0, calls));
            read(name, 1);
        }
    };
    computeAll("t");
    EXPECT_EQ(ArrayTracer::dependencies("/zone/t0"), std::vector<std::string>{"/zone/s"});
    for (int k = 0; k < 200; ++k) db.remove("/zone/t" + std::to_string(k));
    computeAll("u");  // enough new records to prune at least once
    EXPECT_TRUE(ArrayTracer::dependencies("/zone/t0").empty());
    EXPECT_EQ(ArrayTracer::dependencies("/zone/u0"), std::vector<std::string>{"/zone/s"});
}

}  // namespace
}  // namespace arraytest
