// getComputedArray: creation from a recipe, init function or init value,
// freshness, recomputation, the recursive read, and the state left behind
// by failing reads.
#include "ArrayTestSupport.h"

#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Transform.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace arraytest {
namespace {

using ComputedArrayTest = ArrayTest;

TEST_F(ComputedArrayTest, RecipeRunsOnceWithArrayInvalidWhileItRuns) {
    int calls = 0;
    std::string seenDir, seenName;
    bool validDuring = true;
    recipe("x", [&](const std::string& dir, const std::string& name) {
        seenDir = dir;
        seenName = name;
        validDuring = item("x").asGenericArray()->valid;
        counting(calls)(dir, name);
    });
    {
        ArrayHandle<RealArray> h = read("x", 3);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seenDir, "/zone");
        EXPECT_EQ(seenName, "x");
        EXPECT_FALSE(validDuring);
        EXPECT_TRUE(h.item->valid);
        ASSERT_EQ(h->size(), 3u);
        EXPECT_EQ((*h)[2][0], 2.0);
        EXPECT_EQ((*h)[2][1], 1.0);
        EXPECT_EQ(h.item->refCount, 2);  // the directory's and the handle's
    }
    EXPECT_EQ(item("x").refCount, 1);
    EXPECT_EQ(ArrayScavenger::registered(), std::vector<std::string>{"/zone/x"});

    // Fresh: served from the store, with or without a count.
    EXPECT_EQ((*read("x", 3))[0][1], 1.0);
    EXPECT_EQ((*read("x"))[0][1], 1.0);
    EXPECT_EQ(calls, 1);
}

// What a fresh re-read keeps from the last read of the same path (the
// array's item, the recipe found or its absence) must not outlive a change:
// a recipe entered, an array replaced or a recipe removed between two reads.
TEST_F(ComputedArrayTest, KeptLookupsOfAFreshReadFollowEveryChangeOfTheStore) {
    source("x", 2);
    EXPECT_EQ((*read("x", 2))[1][0], 1.0);
    EXPECT_EQ((*read("x", 2))[1][0], 1.0);  // no recipe: served as stored

    int calls = 0;
    recipe("x", counting(calls));
    EXPECT_EQ((*read("x", 2))[1][1], 1.0);  // the new recipe is newer: run
    EXPECT_EQ((*read("x", 2))[1][1], 1.0);
    EXPECT_EQ(calls, 1);

    db.remove("/zone/x");
    source("x", 3);
    Database::GenericData* replaced = &item("x");
    ArrayHandle<RealArray> h = read("x", 3);
    EXPECT_EQ(h.item, replaced);
    EXPECT_EQ(calls, 1);  // stored after the recipe: fresh
    h = ArrayHandle<RealArray>();

    db.remove("/zone/recipe/x");
    db.touch("/zone/x");
    EXPECT_EQ((*read("x", 3))[2][1], 0.0);  // no recipe left to run
    EXPECT_EQ(calls, 1);
}

TEST_F(ComputedArrayTest, NewerRecipeStampRecomputesButReassignedFunctionDoesNot) {
    int calls = 0;
    recipe("x", counting(calls));
    read("x", 2);
    db.touch("/zone/recipe/x");
    EXPECT_EQ((*read("x", 2))[0][1], 2.0);
    EXPECT_EQ(calls, 2);

    // Writing a new pointer into the existing item changes no stamp.
    int otherCalls = 0;
    actions()["x"] = counting(otherCalls);
    db.find<RecipeFunction>("/zone/recipe/x") = &dispatch;
    read("x", 2);
    EXPECT_EQ(otherCalls, 0);

    // A recipe item made after the array has the larger stamp.
    db.remove("/zone/recipe/x");
    recipe("x", counting(otherCalls));
    read("x", 2);
    EXPECT_EQ(otherCalls, 1);
}

// How a host has frame variants computed again after moving a frame: it
// renews the stamp of each variant's recipe item; nothing is re-declared.
TEST_F(ComputedArrayTest, TouchingTheRecipeAfterMovingAFrameRecomputesTheVariant) {
    db.makeDirAndParents("/frames/rotor");
    db.get<double>("/frames/rotor/offset") = 1.0;
    source("centroid", 2);
    recipe("centroid-frame-rotor", [](const std::string& dir, const std::string& name) {
        Database db;
        const double offset = db.find<double>("/frames/rotor/offset");
        ArrayHandle<RealArray> target = db.find<RealArray>(dir + "/" + name, 0, false);
        ArrayHandle<RealArray> src = getComputedArray<Real>(dir, "centroid", target->size(), false);
        for (std::uint64_t i = 0; i < target->size(); ++i) (*target)[i] = Real((*src)[i][0] + offset, 0.0, 0.0);
        target.item->touch();
    });
    EXPECT_EQ((*read("centroid-frame-rotor", 2))[1][0], 2.0);

    db.find<double>("/frames/rotor/offset") = 5.0;  // the frame moves
    EXPECT_EQ((*read("centroid-frame-rotor", 2))[1][0], 2.0) << "nothing told the store yet";
    db.touch("/zone/recipe/centroid-frame-rotor");
    EXPECT_EQ((*read("centroid-frame-rotor", 2))[1][0], 6.0);
}

TEST_F(ComputedArrayTest, ChangedSourceRecomputesEveryArrayBuiltFromItAndNothingElse) {
    // s <- b <- c (two levels), t <- d (unrelated).
    source("s", 3);
    source("t", 3);
    int bCalls = 0, cCalls = 0, dCalls = 0;
    recipe("b", scaled("s", 2.0, bCalls));
    recipe("c", scaled("b", 10.0, cCalls));
    recipe("d", scaled("t", 1.0, dCalls));
    EXPECT_EQ((*read("c", 3))[2][0], 40.0);
    read("d", 3);
    EXPECT_EQ(ArrayTracer::dependencies("/zone/c"), std::vector<std::string>{"/zone/b"});
    EXPECT_EQ(ArrayTracer::dependencies("/zone/b"), std::vector<std::string>{"/zone/s"});

    read("c", 3);
    read("d", 3);
    EXPECT_EQ(bCalls + cCalls + dCalls, 3) << "all fresh";

    (*db.find<RealArray>("/zone/s", 0, false))[2] = Real(7.0, 0.0, 0.0);
    db.touch("/zone/s");
    EXPECT_EQ((*read("c", 3))[2][0], 140.0) << "two levels down";
    EXPECT_EQ(bCalls, 2);
    EXPECT_EQ(cCalls, 2);
    read("d", 3);
    EXPECT_EQ(dCalls, 1);

    // Directly: only b's own reads.
    db.touch("/zone/s");
    read("b", 3);
    EXPECT_EQ(bCalls, 3);
    read("c", 3);
    EXPECT_EQ(cCalls, 3) << "b is newer than c now";
}

TEST_F(ComputedArrayTest, NewerRecipeOfADependencyRecomputesTheDependent) {
    source("s", 1);
    int bCalls = 0, cCalls = 0;
    recipe("b", scaled("s", 2.0, bCalls));
    recipe("c", scaled("b", 1.0, cCalls));
    read("c", 1);
    db.touch("/zone/recipe/b");
    read("c", 1);
    EXPECT_EQ(bCalls, 2);
    EXPECT_EQ(cCalls, 2);
}

// a <- b <- c: a is computed from b, b from the stored c. With b, then c,
// then a renewed, a is newer than b, but b's own input c is newer than b:
// the walk must compare c with b's stamp, not with the dependent a's that
// it started from, or a and b keep values computed from the old c.
TEST_F(ComputedArrayTest, InputNewerThanAnIntermediateRecomputesTheChainAboveIt) {
    source("c", 2);
    int aCalls = 0, bCalls = 0;
    recipe("b", scaled("c", 2.0, bCalls));
    recipe("a", scaled("b", 10.0, aCalls));
    EXPECT_EQ((*read("a", 2))[1][0], 20.0);
    db.touch("/zone/b");
    (*db.find<RealArray>("/zone/c", 0, false))[1] = Real(3.0, 0.0, 0.0);
    db.touch("/zone/c");
    db.touch("/zone/a");
    EXPECT_EQ((*read("a", 2))[1][0], 60.0) << "computed from the renewed c";
    EXPECT_EQ(bCalls, 2);
    EXPECT_EQ(aCalls, 2);
}

TEST_F(ComputedArrayTest, RemovedDependencyRecomputesTheDependents) {
    int aCalls = 0, bCalls = 0, cCalls = 0;
    recipe("a", counting(aCalls));
    recipe("b", scaled("a", 1.0, bCalls));
    recipe("c", scaled("b", 1.0, cCalls));
    read("c", 2);
    db.remove("/zone/a");  // two levels below c
    read("c", 2);
    EXPECT_EQ(aCalls, 2);
    EXPECT_EQ(bCalls, 2);
    EXPECT_EQ(cCalls, 2);
}

// A recipe that read its own array while its recipe item was newer than the
// array recomputed itself until the stack overflowed.
TEST_F(ComputedArrayTest, RegressionSelfReadUnderNewerRecipeRaisesInsteadOfRecursing) {
    int calls = 0;
    db.get<RealArray>("/zone/x", 2);
    recipe("x", [&](const std::string& dir, const std::string& name) {
        ++calls;
        getComputedArray<Real>(dir, name, 0, false);
    });
    const auto before = referenceCounts();
    EXPECT_EQ(messageOf<ArrayTracer::RecursiveDependency>([&] { read("x"); }),
              "RecursiveDependency: Access of invalid array /zone/x");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(exists("x")) << "left invalid, so purged";
    auto after = referenceCounts();
    after["/zone/x"] = 1;
    EXPECT_EQ(after, before);
}

TEST_F(ComputedArrayTest, SelfReadOfANewArrayRaisesThroughTheOuterRead) {
    recipe("x", [](const std::string& dir, const std::string& name) { getComputedArray<Real>(dir, name, 0, false); });
    EXPECT_THROW(read("x", 1), ArrayTracer::RecursiveDependency);
    EXPECT_TRUE(invalidArrays().empty());
    EXPECT_FALSE(exists("x"));
    EXPECT_TRUE(ArrayTracer::evaluating().empty());
}

// Each recipe reads the other: the cycle ends with the recursive-read error.
TEST_F(ComputedArrayTest, RecipeCycleEndsWithRecursiveDependency) {
    int aCalls = 0, bCalls = 0;
    recipe("a", scaled("b", 1.0, aCalls));
    recipe("b", scaled("a", 1.0, bCalls));
    const auto before = referenceCounts();
    EXPECT_EQ(messageOf<ArrayTracer::RecursiveDependency>([&] { read("a", 2); }),
              "RecursiveDependency: Access of invalid array /zone/a");
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 1);
    EXPECT_FALSE(exists("a"));
    EXPECT_FALSE(exists("b"));
    EXPECT_EQ(referenceCounts(), before);
    EXPECT_TRUE(ArrayScavenger::registered().empty());
}

struct Precedence {
    const char* label;
    bool recipe, initFunction, initValue;
    const char* ran;  // "recipe", "init-fcn", "init" or "" (zeros)
};

void PrintTo(const Precedence& c, std::ostream* os) { *os << c.label; }

class ComputedArrayPrecedence : public ArrayTest, public ::testing::WithParamInterface<Precedence> {};

TEST_P(ComputedArrayPrecedence, FirstOfRecipeInitFunctionInitValueWins) {
    const Precedence& c = GetParam();
    std::string ran;
    auto mark = [&ran](const char* what) {
        return [&ran, what](const std::string&, const std::string&) { ran = what; };
    };
    if (c.recipe) recipe("x", mark("recipe"));
    if (c.initFunction) {
        db.makeDirAndParents("/zone/init-fcn");
        db.get<RecipeFunction>("/zone/init-fcn/x") = &dispatch;
        if (!c.recipe) actions()["x"] = mark("init-fcn");
    }
    if (c.initValue) {
        db.makeDirAndParents("/zone/init");
        db.get<Real>("/zone/init/x") = Real(1.0, 2.0, 3.0);
    }
    ArrayHandle<RealArray> h = read("x", 4, true);
    ASSERT_EQ(h->size(), 4u);
    if (std::string(c.ran) == "init") {
        for (const Real& e : *h) EXPECT_TRUE(same(e, Real(1.0, 2.0, 3.0))) << e;
    } else {
        EXPECT_EQ(ran, c.ran);
        EXPECT_TRUE(same((*h)[3], Real()));
    }
    EXPECT_TRUE(h.item->valid);
    // Only recipe-computed arrays may be released under memory pressure.
    EXPECT_EQ(ArrayScavenger::registered().size(), std::string(c.ran) == "recipe" ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Entries, ComputedArrayPrecedence,
                         ::testing::Values(Precedence{"All", true, true, true, "recipe"},
                                           Precedence{"RecipeAndInitFunction", true, true, false, "recipe"},
                                           Precedence{"InitFunctionAndValue", false, true, true, "init-fcn"},
                                           Precedence{"InitValueOnly", false, false, true, "init"},
                                           Precedence{"NothingOptional", false, false, false, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ComputedArrayTest, InitFunctionRunsOnceAndWhatItReadsNeverMakesItStale) {
    source("s", 2);
    int calls = 0;
    initFunction("x", scaled("s", 3.0, calls));
    EXPECT_EQ((*read("x", 2))[1][0], 3.0);
    EXPECT_TRUE(ArrayTracer::dependencies("/zone/x").empty());
    db.touch("/zone/s");
    read("x", 2);
    EXPECT_EQ(calls, 1);
}

TEST_F(ComputedArrayTest, MissingEverythingIsNotFoundUnlessOptional) {
    const std::string text = messageOf<Database::NotFound>([&] { read("x", 2); });
    EXPECT_EQ(text.rfind("Exception: NotFound: recipe function not found: /zone/x at /", 0), 0u) << text;
    EXPECT_FALSE(exists("x")) << "the item left invalid is purged";

    ArrayHandle<RealArray> h = read("x", 2, true);
    ASSERT_EQ(h->size(), 2u);
    EXPECT_TRUE(same((*h)[1], Real()));
}

TEST_F(ComputedArrayTest, ExistingArrayNeedsAtLeastTheCount) {
    source("x", 7);
    EXPECT_EQ(read("x", 5)->size(), 7u);
    EXPECT_EQ(read("x", 0)->size(), 7u);
    const std::string text = messageOf<Database::LengthError>([&] { read("x", 9); });
    EXPECT_EQ(text.rfind("Exception:  LengthError: find: /zone/x Expected: 9 Found: 7", 0), 0u) << text;
    EXPECT_EQ(item("x").refCount, 1);
}

// A recipe or init-function item holding a null pointer was called.
TEST_F(ComputedArrayTest, RegressionNullFunctionIsNotFoundAndTheArrayPurged) {
    struct Case {
        const char* itemPath;
        const char* text;
    };
    for (const Case c : {Case{"/zone/recipe/x", "Exception: NotFound: recipe function is null: /zone/recipe/x at /"},
                         Case{"/zone/init-fcn/x", "Exception: NotFound: init function is null: /zone/init-fcn/x at /"}}) {
        SCOPED_TRACE(c.itemPath);
        reset();
        db.makeDirAndParents("/zone/init-fcn");
        db.get<RecipeFunction>(c.itemPath);  // holds the null pointer
        const std::string text = messageOf<Database::NotFound>([&] { read("x", 1); });
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
        EXPECT_FALSE(exists("x"));
    }
}

TEST_F(ComputedArrayTest, RecipeItemOfWrongTypeIsWrongTypeAndTheArrayPurged) {
    db.get<int>("/zone/recipe/x") = 3;
    EXPECT_THROW(read("x", 1), Database::WrongType);
    EXPECT_FALSE(exists("x"));
}

// After a failing read nothing holds an extra reference and no array is left
// invalid, however deep the failure happened; the next read starts afresh.
TEST_F(ComputedArrayTest, FailureInANestedRecipeLeavesACleanStore) {
    source("s", 2);
    int bCalls = 0, cCalls = 0;
    bool fail = true;
    recipe("b", [&](const std::string& dir, const std::string& name) {
        scaled("s", 1.0, bCalls)(dir, name);
        if (fail) throw std::runtime_error("recipe b failed");
    });
    recipe("c", scaled("b", 1.0, cCalls));
    const auto before = referenceCounts();
    EXPECT_EQ(messageOf<std::runtime_error>([&] { read("c", 2); }), "recipe b failed");
    EXPECT_EQ(referenceCounts(), before);
    EXPECT_TRUE(invalidArrays().empty());
    EXPECT_FALSE(exists("b"));
    EXPECT_FALSE(exists("c"));
    EXPECT_TRUE(ArrayScavenger::registered().empty());
    EXPECT_TRUE(ArrayTracer::evaluating().empty());

    fail = false;
    EXPECT_EQ((*read("c", 2))[1][0], 1.0);
    EXPECT_EQ(cCalls, 2);
}

// x computed once; its recipe then fails on demand.
class FailingRecomputation : public ArrayTest {
protected:
    void SetUp() override {
        ArrayTest::SetUp();
        recipe("x", [this](const std::string& dir, const std::string& name) {
            counting(calls)(dir, name);
            if (fail) throw std::runtime_error("no");
        });
        read("x", 1);
        fail = true;
        db.touch("/zone/recipe/x");
    }

    int calls = 0;
    bool fail = false;
};

TEST_F(FailingRecomputation, PurgesTheArray) {
    EXPECT_THROW(read("x", 1), std::runtime_error);
    EXPECT_FALSE(exists("x"));
    fail = false;
    EXPECT_EQ((*read("x", 1))[0][1], 3.0);
}

// A handle held by the host keeps a failed array from the purge: reads
// refuse it as invalid until the handle is let go and a purge removes it.
TEST_F(FailingRecomputation, HeldFailedArrayIsRefusedUntilLetGo) {
    ArrayHandle<RealArray> held = db.find<RealArray>("/zone/x", 0, false);
    EXPECT_THROW(read("x", 1), std::runtime_error);
    ASSERT_TRUE(exists("x"));
    EXPECT_FALSE(held.item->valid);
    fail = false;
    EXPECT_THROW(read("x", 1), ArrayTracer::RecursiveDependency);
    EXPECT_TRUE(exists("x"));
    held.reset();
    EXPECT_THROW(read("x", 1), ArrayTracer::RecursiveDependency);
    EXPECT_FALSE(exists("x"));
    EXPECT_EQ((*read("x", 1))[0][1], 3.0);
}

// The clean-up of every failed read walked the whole store (32 ms a failure
// with 10^6 items): it now looks only at the arrays failed reads left
// invalid, so a held failed array goes with the next failed read of any
// array, while an array the host marked invalid itself waits for
// purgeInvalidArrays.
TEST_F(FailingRecomputation, CleanUpOfAFailedReadLooksOnlyAtArraysOfFailedReads) {
    ArrayHandle<RealArray> held = db.find<RealArray>("/zone/x", 0, false);
    EXPECT_THROW(read("x", 1), std::runtime_error);
    source("hosts", 1);
    item("hosts").asGenericArray()->valid = false;
    held.reset();
    const std::string text = messageOf<Database::NotFound>([&] { read("other", 1); });
    EXPECT_EQ(text.rfind("Exception: NotFound: recipe function not found: /zone/other at /", 0), 0u) << text;
    EXPECT_FALSE(exists("x"));
    EXPECT_FALSE(exists("other"));
    EXPECT_TRUE(exists("hosts"));
    ArrayScavenger::purgeInvalidArrays();
    EXPECT_FALSE(exists("hosts"));
    fail = false;
    EXPECT_EQ((*read("x", 1))[0][1], 3.0);
}

// The same array read from inside its recipe under another spelling of its
// path is still refused, not computed again.
TEST_F(ComputedArrayTest, SelfReadUnderAnotherSpellingRaises) {
    db.get<RealArray>("/zone/x", 1);
    recipe("x", [](const std::string&, const std::string& name) { getComputedArray<Real>("/zone/.", name, 0, false); });
    EXPECT_THROW(read("x"), ArrayTracer::RecursiveDependency);
    EXPECT_FALSE(exists("x"));
}

// Reads through a linked directory find the recipe at the target, whether
// the link is the path's first component or a deeper one (the deeper case
// was once taken for a missing recipe).
TEST_F(ComputedArrayTest, ReadThroughALinkedDirectoryComputesTheTarget) {
    db.makeLink("/linked", "/zone");
    db.makeLink("/zone/up", "/zone");
    for (const char* directory : {"/linked", "/zone/up"}) {
        SCOPED_TRACE(directory);
        db.remove("/zone/x");
        int calls = 0;
        recipe("x", counting(calls));
        ArrayHandle<RealArray> h = getComputedArray<Real>(directory, "x", 2, false);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(h.item, &item("x"));
        getComputedArray<Real>(directory, "x", 2, false);
        EXPECT_EQ(calls, 1);
    }
}

// An array's recipe directory may be a link. A stored array whose recipe
// stands behind it must still be computed once its recipe is newer: the
// table has no key under a link, so missing it there proves nothing (the
// shortcut that settles recipe misses from the table must not take it
// for no recipe).
TEST_F(ComputedArrayTest, RecipeBehindALinkedRecipeDirectoryRuns) {
    db.remove("/zone/recipe");
    db.makeDirAndParents("/recipes");
    db.makeLink("/zone/recipe", "/recipes");
    db.get<RealArray>("/zone/x", 2);
    int calls = 0;
    actions()["x"] = counting(calls);
    db.get<RecipeFunction>("/recipes/x") = &dispatch;
    read("x", 2);
    EXPECT_EQ(calls, 1);
    read("x", 2);
    EXPECT_EQ(calls, 1);
}

template <class E>
class ComputedArrayKinds : public ArrayTest {
protected:
    /// A host array /zone/<name> of n elements, element i patterned(i + seed).
    void typedSource(const std::string& name, std::uint64_t n, double seed) {
        ArrayHandle<Items<E>> h = db.get<Items<E>>("/zone/" + name, n);
        for (std::uint64_t i = 0; i < n; ++i) (*h)[i] = elementkinds::patterned<E>(double(i) + seed);
    }
    /// A recipe action: every component of target[i] twice that of
    /// source[i], the source read through getComputedArray; counts its calls.
    static Action doubled(const std::string& sourceName, int& calls) {
        return [sourceName, &calls](const std::string& dir, const std::string& name) {
            ++calls;
            Database db;
            ArrayHandle<Items<E>> target = db.find<Items<E>>(dir + "/" + name, 0, false);
            ArrayHandle<Items<E>> src = getComputedArray<E>(dir, sourceName, target->size(), false);
            for (std::uint64_t i = 0; i < target->size(); ++i)
                for (int k = 0; k < elementkinds::Kind<E>::components; ++k)
                    elementkinds::component((*target)[i], k) = 2.0 * elementkinds::component((*src)[i], k);
            target.item->touch();
        };
    }
    /// What doubled() makes of element i of a source made with `seed`.
    static E doubledElement(std::uint64_t i, double seed) {
        E e = elementkinds::patterned<E>(double(i) + seed);
        for (int k = 0; k < elementkinds::Kind<E>::components; ++k) elementkinds::component(e, k) *= 2.0;
        return e;
    }
};
TYPED_TEST_SUITE(ComputedArrayKinds, ElementTypes);

TYPED_TEST(ComputedArrayKinds, InitValueFillsEveryElement) {
    using E = TypeParam;
    const E v = elementkinds::patterned<E>(1.0);
    this->db.makeDirAndParents("/zone/init");
    this->db.template get<E>("/zone/init/x") = v;
    auto h = this->template read<E>("x", 4);
    ASSERT_EQ(h->size(), 4u);
    for (std::uint64_t i = 0; i < 4; ++i) EXPECT_TRUE(elementkinds::same((*h)[i], v)) << i;
    EXPECT_EQ(h.item->refCount, 2);
}

TYPED_TEST(ComputedArrayKinds, RecipeComputesOnceAndAgainWhenItsSourceChanges) {
    using E = TypeParam;
    this->typedSource("s", 3, 1.0);
    int calls = 0;
    this->recipe("x", this->doubled("s", calls));
    for (int read = 0; read < 2; ++read) {
        ArrayHandle<Items<E>> h = this->template read<E>("x", 3);
        ASSERT_EQ(h->size(), 3u);
        for (std::uint64_t i = 0; i < 3; ++i) EXPECT_TRUE(elementkinds::same((*h)[i], this->doubledElement(i, 1.0)));
        EXPECT_EQ(h.item->refCount, 2);
    }
    EXPECT_EQ(calls, 1) << "the second read is served from the store";
    EXPECT_EQ(ArrayTracer::dependencies("/zone/x"), std::vector<std::string>{"/zone/s"});
    EXPECT_EQ(ArrayScavenger::registered(), std::vector<std::string>{"/zone/x"});

    this->typedSource("s", 3, 5.0);
    this->db.touch("/zone/s");
    ArrayHandle<Items<E>> h = this->template read<E>("x", 3);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(elementkinds::same((*h)[2], this->doubledElement(2, 5.0)));
}

// A read of one kind where another kind is stored names both, leaves the
// stored array alone; an init value of the wrong type leaves nothing behind.
TYPED_TEST(ComputedArrayKinds, WrongTypeNamesBothKindsAndLeavesTheStoreClean) {
    using E = TypeParam;
    using Other = std::conditional_t<std::is_same_v<E, double>, Real, double>;
    this->db.template get<Items<Other>>("/zone/w", 2);
    const std::string text = messageOf<Database::WrongType>([&] { this->template read<E>("w", 2); });
    EXPECT_NE(text.find(std::string("find<") + TypeName<Items<E>>::name() + ">: /zone/w, found: " +
                        TypeName<Items<Other>>::name() + " at /"),
              std::string::npos)
        << text;
    EXPECT_TRUE(this->exists("w"));
    EXPECT_TRUE(this->item("w").asGenericArray()->valid);

    this->db.makeDirAndParents("/zone/init");
    this->db.template get<int>("/zone/init/x") = 1;
    const std::string initText = messageOf<Database::WrongType>([&] { this->template read<E>("x", 2); });
    EXPECT_NE(initText.find(std::string("find<") + TypeName<E>::name() + ">: /zone/init/x, found: int"),
              std::string::npos)
        << initText;
    EXPECT_FALSE(this->exists("x")) << "the array the failed read made is purged";
}

using ComputedArrayConcurrent = ArrayTest;

// Two threads evaluating at once corrupted the store: a read entered on a
// second thread while another thread's evaluation is under way is now
// refused, naming the array, before it changes anything.
// The turn of an evaluation begun while the process had one thread is taken
// without a locked instruction; it must hold against a thread that the
// recipe itself starts.
TEST_F(ComputedArrayConcurrent, ThreadStartedByARecipeIsRefusedItsRead) {
    if (!kernel::internal::processIsSingleThreaded())
        GTEST_SKIP() << "a thread was started before this test, or the platform cannot tell";
    int xCalls = 0, yCalls = 0;
    std::string refused;
    recipe("y", counting(yCalls));
    recipe("x", [&](const std::string& dir, const std::string& name) {
        std::thread reader([&] { refused = messageOf<std::logic_error>([&] { read("y", 2); }); });
        reader.join();
        counting(xCalls)(dir, name);
    });
    read("x", 2);
    EXPECT_EQ(refused,
              "getComputedArray: /zone/y read while another thread evaluates arrays; evaluate on one thread at a time");
    EXPECT_EQ(xCalls, 1);
    EXPECT_EQ(yCalls, 0);
    read("y", 2);  // the turn was given back
    EXPECT_EQ(yCalls, 1);
}

TEST_F(ComputedArrayConcurrent, SecondThreadsReadIsRefusedWhileAnEvaluationIsUnderWay) {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    int xCalls = 0, yCalls = 0;
    recipe("x", [&](const std::string& dir, const std::string& name) {
        entered.set_value();
        released.wait();
        counting(xCalls)(dir, name);
    });
    recipe("y", counting(yCalls));
    std::thread evaluator([this] { read("x", 2); });
    entered.get_future().wait();

    const auto counts = referenceCounts();
    const std::uint64_t counter = Database::_counter;
    EXPECT_EQ(messageOf<std::logic_error>([&] { read("y", 2); }),
              "getComputedArray: /zone/y read while another thread evaluates arrays; evaluate on one thread at a time");
    EXPECT_EQ(referenceCounts(), counts);
    EXPECT_EQ(Database::_counter, counter);
    EXPECT_FALSE(exists("y"));
    EXPECT_EQ(yCalls, 0);
    EXPECT_EQ(ArrayTracer::evaluating(), std::vector<std::string>{"/zone/x"});

    release.set_value();
    evaluator.join();
    EXPECT_EQ(xCalls, 1);
    EXPECT_TRUE(item("x").asGenericArray()->valid);
    // The outermost read over, evaluation is free again, for any thread.
    EXPECT_EQ((*read("y", 2))[1][0], 1.0);
    EXPECT_EQ(yCalls, 1);
}

// A read that fails gives evaluation back as one that succeeds does.
TEST_F(ComputedArrayConcurrent, FailedReadOnAnotherThreadLeavesEvaluationFree) {
    std::thread failing([] {
        EXPECT_THROW(getComputedArray<Real>("/zone", "missing", 1, false), Database::NotFound);
    });
    failing.join();
    int calls = 0;
    recipe("x", counting(calls));
    EXPECT_EQ((*read("x", 2))[1][0], 1.0);
}

// The pattern for processing zones in parallel: evaluate every zone's array
// on one thread, then let workers read at once, through lookups, links,
// handle copies and the frame registry.
TEST_F(ComputedArrayConcurrent, ArraysEvaluatedOnOneThreadAreReadByManyAtOnce) {
    constexpr int zones = 4;
    geomutil::ReferenceFrameDB<double>* frames = geomutil::getReferenceFrameDB<double>();
    frames->setItem("concurrent-rotor", geomutil::Transform<double>(0.0, 0.0, 0.0, 1.0));
    const Real turned = frames->getItem("concurrent-rotor").transformVariable(Real(1.0, 0.0, 0.0));
    const geomutil::Transform<double> relative =
        frames->getVectorTransform("concurrent-rotor", "GlobalReferenceFrame", false);

    std::vector<Real*> elements;  // handed to the workers
    std::vector<ArrayHandle<RealArray>> handles;
    int calls = 0;
    for (int z = 0; z < zones; ++z) {
        const std::string zone = "/zone" + std::to_string(z);
        db.makeDirAndParents(zone + "/recipe");
        db.get<int>(zone + "/size") = 3;
        db.makeLink(zone + "/alias", zone);
        actions()["x"] = counting(calls);
        db.get<RecipeFunction>(zone + "/recipe/x") = &dispatch;
        handles.push_back(getComputedArray<Real>(zone, "x", 3, false));
        elements.push_back(handles.back()->data);
    }
    const auto counts = referenceCounts();

    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < 300; ++i) {
                const int z = (w + i) % zones;
                const std::string zone = "/zone" + std::to_string(z);
                Database d;
                if (d.find<int>(zone + "/size") != 3 || d.get<int>(zone + "/alias/size") != 3) ++wrong;
                ArrayHandle<RealArray> h = d.find<RealArray>(zone + "/alias/x", 3, false);
                const ArrayHandle<RealArray> copy = h;
                if (copy->data != elements[static_cast<std::size_t>(z)] || !same(elements[z][2], Real(2.0, 1.0 + z, 0.0)))
                    ++wrong;
                if (!same(geomutil::getReferenceFrameDB<double>()->getItem("concurrent-rotor").transformVariable(
                              Real(1.0, 0.0, 0.0)),
                          turned) ||
                    !same(frames->getVectorTransform("concurrent-rotor", "GlobalReferenceFrame", false)
                              .transformVariable(elements[z][2]),
                          relative.transformVariable(elements[z][2])))
                    ++wrong;
            }
        });
    for (std::thread& w : workers) w.join();
    frames->removeItem("concurrent-rotor");
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(referenceCounts(), counts);
    EXPECT_EQ(calls, zones);
}

}  // namespace
}  // namespace arraytest
