// ArrayTracer: dependency records of nested reads, staleness, cycles, and
// the recursive-read error type.
#include "ArrayTestSupport.h"
#include "SmallStack.h"

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>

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

// Each run of a recipe lists exactly what that run read, in its order,
// whatever the runs before read: texts kept from an earlier run must never
// make it depend on an array it no longer reads.
TEST_F(ArrayTracerTest, EachRunListsWhatItReadWhateverTheRunBefore) {
    Database::Path a = array("a");
    std::map<std::string, Database::Path> inputs;
    for (const char* name : {"b", "c", "d"}) inputs[name] = array(name);
    auto run = [&](const std::vector<std::string>& reads) {
        ArrayTracer::clear(a);
        ArrayTracer ta(a);
        for (const std::string& name : reads) ArrayTracer t(inputs[name]);
    };
    const std::vector<std::vector<std::string>> runs = {
        {"b", "c"}, {"c", "b"}, {"c"}, {"d", "b", "c"}, {}, {"b"}, {"b", "d", "d", "c"}, {"c", "d"}};
    for (const std::vector<std::string>& reads : runs) {
        run(reads);
        std::vector<std::string> expected;
        for (const std::string& name : reads)
            if (std::find(expected.begin(), expected.end(), "/zone/" + name) == expected.end())
                expected.push_back("/zone/" + name);
        EXPECT_EQ(ArrayTracer::dependencies("/zone/a"), expected);
        EXPECT_EQ(ArrayTracer::checkInvariants(), "");
        // Only what this run read can make a out of date.
        db.touch("/zone/a");
        for (const char* name : {"b", "c", "d"}) {
            const bool read = std::find(reads.begin(), reads.end(), name) != reads.end();
            db.touch("/zone/" + std::string(name));
            EXPECT_EQ(ArrayTracer::stale(a, db.stamp(a), 0), read) << name << " after a run of " << reads.size();
            db.touch("/zone/a");
        }
    }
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
            const std::string name = std::string(prefix) + std::to_string(k);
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

// The spellings under which a host reaches one zone.
constexpr const char* zoneSpellings[] = {"/zone", "/zone/", "/zone/.", "/zone-link"};

struct SpellingPair {
    const char* first;  // the array computed through this spelling
    const char* then;   // and read again through this one after its source changed
};

void PrintTo(const SpellingPair& p, std::ostream* os) { *os << '"' << p.first << "\" then \"" << p.then << '"'; }

std::vector<SpellingPair> spellingPairs() {
    std::vector<SpellingPair> pairs;
    for (const char* first : zoneSpellings)
        for (const char* then : zoneSpellings)
            if (first != then) pairs.push_back({first, then});
    return pairs;
}

class SpellingTest : public ArrayTest, public ::testing::WithParamInterface<SpellingPair> {};

// Dependency records were keyed by the path as the caller spelled it: read
// under another spelling the array found no record, was taken for fresh, and
// the values computed before its source changed came back.
TEST_P(SpellingTest, RegressionStaleArrayUnderAnotherSpelling) {
    db.makeLink("/zone-link", "/zone");
    source("s", 3);
    int calls = 0;
    recipe("c", scaled("s", 2.0, calls));
    EXPECT_EQ((*getComputedArray<Real>(GetParam().first, "c", 3, false))[2][0], 4.0);
    {
        ArrayHandle<RealArray> s = db.find<RealArray>("/zone/s", 0, false);
        (*s)[2] = Real(7.0, 0.0, 0.0);
        s.item->touch();
    }
    EXPECT_EQ((*getComputedArray<Real>(GetParam().then, "c", 3, false))[2][0], 14.0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ArrayTracer::dependencies(std::string(GetParam().then) + "/c"),
              ArrayTracer::dependencies("/zone/c"));
}

INSTANTIATE_TEST_SUITE_P(AllPairs, SpellingTest, ::testing::ValuesIn(spellingPairs()));

// The freshness shortcut was keyed on the stamp counter and the item count,
// and dependencies were judged by their stamps alone: a dependency removed
// and replaced by an item built earlier changed neither, and the array
// computed from the removed item was served.
TEST_F(ArrayTracerTest, RegressionItemBuiltEarlierInPlaceOfADependency) {
    source("s", 3);
    auto earlier = std::make_unique<Database::Array<RealArray>>(3);
    earlier->array[2] = Real(30.0, 0.0, 0.0);
    int calls = 0;
    recipe("c", scaled("s", 2.0, calls));
    EXPECT_EQ((*read("c", 3))[2][0], 4.0);
    EXPECT_EQ((*read("c", 3))[2][0], 4.0) << "fresh, served as it is";
    EXPECT_EQ(calls, 1);

    db.remove("/zone/s");
    ASSERT_TRUE(db.findDir("/zone")->insert({"s", earlier.get()}));
    earlier.release();
    EXPECT_EQ((*read("c", 3))[2][0], 60.0);
    EXPECT_EQ(calls, 2);
}

// The staleness walk recursed once per level of a recipe chain (outOfDate
// and staleRecord calling each other), and every read re-walked the whole
// chain below it, since any new stamp ended every kept verdict: a chain of
// 10,000 levels built one read at a time took quadratic time, and checking
// it crashed a 512 KiB thread. Built here level by level, each new level's
// recipe reading the one below: the build checks each level a bounded number
// of times, and a full check of the chain, current or out of date, runs on a
// 256 KiB stack.
TEST_F(ArrayTracerTest, RecipeChainBuiltOneReadAtATimeChecksEachLevelOnce) {
    constexpr int levels = 10000;
    // Appended, not "l" + std::to_string(i): g++ 12 at -O3 reports a false
    // -Wrestrict overlap for a literal prepended to a temporary string.
    const auto level = [](int i) {
        std::string name = "l";
        name += std::to_string(i);
        return name;
    };
    source(level(0), 1);
    int calls = 0;
    const std::uint64_t checksBefore = ArrayTracer::dependencyChecks();
    for (int i = 1; i <= levels; ++i) {
        recipe(level(i), scaled(level(i - 1), 1.0, calls));
        read(level(i), 1);
    }
    const std::uint64_t buildChecks = ArrayTracer::dependencyChecks() - checksBefore;
    EXPECT_EQ(calls, levels);
    EXPECT_LE(buildChecks, 2u * levels) << "the build re-walked the chain below every new level";

    Database::Path top;
    db.directPath("/zone", level(levels), top);
    bool currentAfterUnrelatedChange = false, readWithoutRecompute = false, staleAfterBottomChange = true;
    std::uint64_t walkChecks = 0;
    const bool ran = testsupport::runOnStack(256 * 1024, [&] {
        // A stamp the tracer cannot account for ends every kept verdict:
        // the next check walks the whole chain.
        db.get<int>("/unrelated");
        db.touch("/unrelated");
        const std::uint64_t before = ArrayTracer::dependencyChecks();
        currentAfterUnrelatedChange = !ArrayTracer::stale(top, db.stamp(top), 0);
        walkChecks = ArrayTracer::dependencyChecks() - before;
        const int callsBefore = calls;
        read(level(levels), 1);
        readWithoutRecompute = calls == callsBefore;
        db.touch("/zone/" + level(0));
        staleAfterBottomChange = ArrayTracer::stale(top, db.stamp(top), 0);
    });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(currentAfterUnrelatedChange);
    EXPECT_EQ(walkChecks, static_cast<std::uint64_t>(levels));
    EXPECT_TRUE(readWithoutRecompute);
    EXPECT_TRUE(staleAfterBottomChange) << "a change at the bottom of the chain must reach the top";
    EXPECT_TRUE(ArrayTracer::stale(top, db.stamp(top), 0)) << "kept verdict";
}

// The kinds of change that may or may not reach a kept "current" verdict, one
// below a chain c <- b <- a: each must be seen by the next check of a, and
// those that cannot reach it must not cost a walk.
TEST_F(ArrayTracerTest, KeptVerdictsSeeEveryChangeBelowThem) {
    struct Change {
        const char* name;
        std::function<void(Database&)> apply;
        bool stale;  // a is out of date afterwards
    };
    const std::vector<Change> changes = {
        {"a new item elsewhere", [](Database& d) { d.get<int>("/zone/other"); }, false},
        {"a recipe for an array not made yet", [](Database& d) { d.get<RecipeFunction>("/zone/recipe/later"); }, false},
        {"a source touched", [](Database& d) { d.touch("/zone/c"); }, true},
        {"a source's stamp renewed directly", [](Database& d) { d.locate("/zone/c", false)->touch(); }, true},
        {"a recipe touched", [](Database& d) { d.touch("/zone/recipe/b"); }, true},
        {"a source removed", [](Database& d) { d.remove("/zone/c"); }, true},
        {"a source replaced", [](Database& d) {
             d.remove("/zone/c");
             d.get<RealArray>("/zone/c", 1);
         }, true},
        {"a recipe stored for a plain source", [](Database& d) { d.get<RecipeFunction>("/zone/recipe/c"); }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        reset();
        int calls = 0;
        source("c", 1);
        recipe("b", scaled("c", 2.0, calls));
        recipe("a", scaled("b", 3.0, calls));
        read("a", 1);
        Database::Path a;
        db.directPath("/zone", "a", a);
        ASSERT_FALSE(ArrayTracer::stale(a, db.stamp(a), 0));
        change.apply(db);
        EXPECT_EQ(ArrayTracer::stale(a, db.stamp(a), 0), change.stale);
        EXPECT_EQ(ArrayTracer::stale(a, db.stamp(a), 0), change.stale) << "kept verdict";
    }
}

}  // namespace
}  // namespace arraytest
