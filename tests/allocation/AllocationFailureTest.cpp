// Every allocation of an operation, failed in turn (alone, and with every
// allocation after it failing too), whatever form of
// operator new it goes through (element storage is aligned new, some
// library code asks with nothrow). After each failure: the exception is
// std::bad_alloc (or the failure left no trace and the result is right),
// the store, tracer and scavenger pass their invariant checks, no reference
// count moved and no array is left invalid, a frame registry operation left
// the registry as it was, the operation run again gives the right result,
// and once the store is emptied no more allocations are live than after a
// run that never failed. The number of allocation points tried for each
// operation is printed.
#include "FailingAllocator.h"

#include "ArrayTestSupport.h"
#include "MeshFixture.h"

#include <GeomUtil/ParallelFor.h>
#include <GeomUtil/TransformationRecipes.h>
#include <Kernel/internal/StoreTeardown.h>

#include <functional>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

/// One operation swept: how to set it up, run it (its result as text) and
/// clean up after it.
struct Steps {
    std::function<void()> prepare;
    std::function<std::string()> run;
    std::function<void()> cleanup;
    /// For operations that must change nothing when they fail: the state
    /// that must be the same before and after a failure.
    std::function<std::string()> unchangedOnFailure;
};

std::string storeFaults() {
    std::string faults;
    for (const std::string& fault :
         {Database::checkInvariants(), ArrayTracer::checkInvariants(), ArrayScavenger::checkInvariants()})
        if (!fault.empty()) faults += fault + "; ";
    if (!ArrayTracer::evaluating().empty()) faults += "reads left under way; ";
    for (const std::string& key : arraytest::invalidArrays()) faults += "array " + key + " left invalid; ";
    return faults;
}

// Reference counts as they must be after the operation: those of the items
// that were there before, and 1 (the directory's) for the items it made.
std::string movedCounts(const std::map<std::string, std::int32_t>& before) {
    std::string moved;
    for (const auto& [key, count] : arraytest::referenceCounts()) {
        const auto was = before.find(key);
        const std::int32_t expected = was != before.end() ? was->second : 1;
        if (count != expected)
            moved += key + " " + std::to_string(expected) + " -> " + std::to_string(count) + "; ";
    }
    return moved;
}

/// Sweeps N = 0, 1, ... over the allocations of `s.run`, failing allocation
/// N alone or (`persistent`) every one from N on; returns how many
/// allocations the operation makes, that is how many points were tried.
long sweepOnce(const std::string& label, const Steps& s, bool persistent) {
    // Two clean runs: the reference result, and the allocations live after a
    // run once every first-use cache has been filled.
    std::string expected;
    long baseline = 0;
    for (int i = 0; i < 2; ++i) {
        s.prepare();
        expected = s.run();
        s.cleanup();
        baseline = failing::live();
    }
    for (long k = 0;; ++k) {
        // One failing run; false when allocation k was never reached.
        const bool reached = [&] {
            s.prepare();
            const auto counts = arraytest::referenceCounts();
            const std::string before = s.unchangedOnFailure ? s.unchangedOnFailure() : std::string();
            std::string got;
            bool threw = false;
            failing::failAt(k, persistent);
            try {
                got = s.run();
            } catch (const std::bad_alloc&) {
                threw = true;
            } catch (const std::exception& e) {
                failing::disarm();
                ADD_FAILURE() << label << ", allocation " << k << ": " << e.what();
            }
            failing::disarm();
            if (!failing::failed()) {
                EXPECT_FALSE(threw) << label;
                EXPECT_EQ(got, expected) << label << ": the run past every allocation";
                return false;
            }
            if (!threw) {
                EXPECT_EQ(got, expected) << label << ", allocation " << k << " failed without an exception";
            }
            EXPECT_EQ(storeFaults(), "") << label << ", allocation " << k;
            EXPECT_EQ(movedCounts(counts), "") << label << ", allocation " << k;
            if (threw && s.unchangedOnFailure) {
                EXPECT_EQ(s.unchangedOnFailure(), before) << label << ", allocation " << k;
            }
            EXPECT_EQ(s.run(), expected) << label << ", run again after allocation " << k;
            return true;
        }();
        s.cleanup();
        if (!reached) {
            std::cout << "[ points   ] " << label << (persistent ? ", failing from N on: " : ", failing N alone: ")
                      << k << " allocation points tried\n";
            return k;
        }
        EXPECT_EQ(failing::live(), baseline) << label << ": allocations held after allocation " << k << " failed";
        if (::testing::Test::HasFailure()) return k;  // one failing point tells; thousands would drown it
    }
}

/// The sweep failing N alone, then, with `persistentToo`, the one failing
/// every allocation from N on; returns the points tried.
///
/// Reads are swept with single failures only: the clean-up of a failed read
/// (ArrayScavenger::purgeInvalidArrays) needs memory of its own, so when the
/// exhaustion outlasts the failure it cannot run and the array stays
/// invalid until a later failing read removes it.
long sweep(const std::string& label, const Steps& s, bool persistentToo) {
    const long points = sweepOnce(label, s, false);
    if (persistentToo && !::testing::Test::HasFailure()) {
        EXPECT_EQ(sweepOnce(label, s, true), points) << label;
    }
    return points;
}

/// Every scalar of the elements, exactly (hexadecimal floating point).
template <class Handle>
std::string elementsText(const Handle& h) {
    const failing::Paused paused;
    std::ostringstream os;
    os << std::hexfloat;
    for (std::uint64_t i = 0; i < h->size(); ++i)
        for (int c = 0; c < 3; ++c) os << (*h)[i][c] << ' ';
    return os.str();
}

// ---- Array reads on the arrays suite's fixture ---------------------------

using namespace arraytest;

struct ReadSweep {
    const char* label;
    bool computedBefore;  // b and c exist and s changed since: the recompute path
    bool limitOn;
    bool afterTeardown = false;  // the store torn down first: the read makes the bookkeeping anew
};

void PrintTo(const ReadSweep& c, std::ostream* os) { *os << c.label; }

class ArrayReadAllocation : public ArrayTest, public ::testing::WithParamInterface<ReadSweep> {
protected:
    void prepare() {
        reset();
        if (GetParam().afterTeardown) {
            // As at the end of the process: the tracer's records, the
            // scavenger's register and the read paths go with the store.
            kernel::internal::tearDownStore();
            db = Database();  // on the new root
            db.makeDirAndParents("/zone/recipe");
        }
        // Names past the short-string buffer, as real zone arrays have.
        source(s, 4);
        recipe(b, scaled(s, 2.0, bCalls));
        recipe(c, scaled(b, 10.0, cCalls));
        if (GetParam().computedBefore) {
            read(c, 4);
            db.touch("/zone/" + s);
        }
        MemoryManagement::_enableMemoryLimit = GetParam().limitOn;
    }

    // The x components only: the others count recipe calls.
    std::string readC() {
        const ArrayHandle<RealArray> h = read(c, 4);
        const failing::Paused paused;
        std::ostringstream os;
        for (std::uint64_t i = 0; i < h->size(); ++i) os << (*h)[i][0] << ' ';
        return os.str();
    }

    const std::string s = "source-of-the-variants", b = "intermediate-variant", c = "final-frame-variant";
    int bCalls = 0, cCalls = 0;
};

TEST_P(ArrayReadAllocation, EveryFailingAllocationLeavesACleanStore) {
    const long points =
        sweep(GetParam().label, {[&] { prepare(); }, [&] { return readC(); }, [] { reset(); }, {}}, false);
    // A recompute reuses the texts of its last run and allocates little;
    // the sweep must still have failed at least one of its allocations.
    EXPECT_GT(points, 0) << "the sweep reached the read's allocations";
    prepare();
    EXPECT_EQ(readC(), "0 20 40 60 ");
}

INSTANTIATE_TEST_SUITE_P(Reads, ArrayReadAllocation,
                         ::testing::Values(ReadSweep{"Creation", false, false},
                                           ReadSweep{"Recomputation", true, false},
                                           ReadSweep{"CreationUnderLimit", false, true},
                                           ReadSweep{"RecomputationUnderLimit", true, true},
                                           ReadSweep{"CreationAfterTeardown", false, false, true},
                                           ReadSweep{"CreationUnderLimitAfterTeardown", false, true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Setters, reads and the registry on the recipes' mesh ----------------

using recipes_test::Complex;
using recipes_test::Elements;
using Real = recipes_test::Real;

template <class E>
std::string computedText(const std::string& zone, const std::string& name) {
    std::uint64_t n = 0;
    {
        const failing::Paused paused;
        n = Database().find<std::uint64_t>(zone + "/size");
    }
    return elementsText(getComputedArray<E>(zone, name, n, false));
}

// The rotor reached through a link, its catalogue too (the recipe functions
// find a variable's entry under the zone path they are given).
void linkRotor() {
    Database db;
    db.makeLink("/rotor-link", "/mesh/rotor");
    db.makeLink("/Variables/rotor-link", "/Variables/mesh/rotor");
}

geomutil::ReferenceFrameDB<double>& registry() { return *geomutil::getReferenceFrameDB<double>(); }

// What a failed registry operation must leave as it was: the whole listing.
std::string registryListing() {
    const failing::Paused paused;
    std::ostringstream os;
    std::streambuf* const out = std::cout.rdbuf(os.rdbuf());
    try {
        registry().printInfo();
    } catch (...) {
        std::cout.rdbuf(out);
        throw;
    }
    std::cout.rdbuf(out);
    return os.str();
}

// Keeps the registry's diagnostic line for an unknown frame off the test
// output, for the scope's life.
class QuietErrors {
public:
    QuietErrors() : _old(std::cerr.rdbuf(_sink.rdbuf())) {}
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    ~QuietErrors() { std::cerr.rdbuf(_old); }

private:
    std::ostringstream _sink;
    std::streambuf* _old;
};

const geomutil::FrameVariables toRotor = {{"rotor", {"velocity", "harmonic"}}};

void declareRotorVariants() { setCellZoneTransformationRecipes<double>("/mesh/rotor", toRotor, {}); }

void limitMemory(std::uint64_t bytes) {
    MemoryManagement::_enableMemoryLimit = true;
    MemoryManagement::_memoryLimit = bytes;
}

std::string transformText(const geomutil::Transform<double>& t) {
    const failing::Paused paused;
    std::ostringstream os;
    os << std::hexfloat;
    t.Print(os, "");
    return os.str();
}

struct MeshOperation {
    const char* label;
    void (*prepare)();  // after the mesh fixture's own set-up
    std::string (*run)();
    bool registryUnchangedOnFailure;
    bool reads = false;  // computes arrays: swept with single failures only (see sweep)
};

void PrintTo(const MeshOperation& op, std::ostream* os) { *os << op.label; }

const MeshOperation meshOperations[] = {
    {"CellSetter", [] {},
     [] {
         setCellZoneTransformationRecipes<double>("/mesh/rotor", toRotor, {{"spin", {"velocity"}}});
         return std::string();
     },
     false},
    {"FaceSetter", [] {},
     [] {
         setFaceZoneTransformationRecipes<double>("/mesh/stator-interface", {{"spin", {"velocity"}}},
                                                  {{"rotor", {"harmonic"}}});
         return std::string();
     },
     false},
    {"NodeZonesSetter", [] {},
     [] {
         setNodeZonesTransformationRecipes<double>({"rotor", "quarter"});
         return std::string();
     },
     false},
    {"FirstReadLimitOff", declareRotorVariants,
     [] { return computedText<Real>("/mesh/rotor", "centroid-frame-rotor"); }, false, true},
    {"FirstReadComplexLimitOff", declareRotorVariants,
     [] { return computedText<Complex>("/mesh/rotor", "harmonic-frame-rotor"); }, false, true},
    {"FirstReadLimitOn",
     [] {
         declareRotorVariants();
         limitMemory(std::numeric_limits<std::uint64_t>::max());
     },
     [] { return computedText<Real>("/mesh/rotor", "centroid-frame-rotor"); }, false, true},
    {"FirstReadLimitTight",
     [] {
         declareRotorVariants();
         computedText<Real>("/mesh/rotor", "velocity-frame-rotor");
         computedText<Complex>("/mesh/rotor", "harmonic-frame-rotor");
         limitMemory(200);  // less than any two arrays: the others are released first
     },
     [] { return computedText<Real>("/mesh/rotor", "centroid-frame-rotor"); }, false, true},
    {"FirstReadCreatesItsSourceFromAnInitValue",
     [] {
         // The recipe creates the source it reads, with the kernel's array
         // code, and fills it from the host's init value.
         declareRotorVariants();
         Database db;
         db.remove("/mesh/rotor/velocity");
         db.makeDirAndParents("/mesh/rotor/init");
         db.get<Real>("/mesh/rotor/init/velocity") = Real(0.5, -1.0, 2.0);
     },
     [] { return computedText<Real>("/mesh/rotor", "velocity-frame-rotor"); }, false, true},
    {"Recompute",
     [] {
         declareRotorVariants();
         computedText<Real>("/mesh/rotor", "centroid-frame-rotor");
         Database().touch("/mesh/rotor/centroid");
     },
     [] { return computedText<Real>("/mesh/rotor", "centroid-frame-rotor"); }, false, true},
    {"ReadThroughLink",
     [] {
         declareRotorVariants();
         linkRotor();
     },
     [] { return computedText<Real>("/rotor-link", "velocity-frame-rotor"); }, false, true},
    {"LookupsThroughLinks",
     [] {
         Database db;
         db.makeLink("/rotor-link", "/mesh/rotor");
         db.makeLink("/mesh/rotor/size-link", "size");
         db.makeLink("/second-link", "/rotor-link/centroid");
     },
     [] {
         Database db;
         const std::uint64_t throughTwo = db.find<std::uint64_t>("/rotor-link/size-link");
         const std::uint64_t throughOne = db.find<std::uint64_t>("/rotor-link/size");
         const std::string centroid = elementsText(db.find<Elements<Real>>("/second-link", 3, false));
         db.get<int>("/rotor-link/made-through-a-link") = 7;
         const int made = db.find<int>("/mesh/rotor/made-through-a-link");
         const bool there = db.exists("/rotor-link/.");
         const std::string type = db.type("/second-link");
         const failing::Paused paused;
         return std::to_string(throughTwo) + ' ' + std::to_string(throughOne) + ' ' + centroid + ' ' +
                std::to_string(made) + ' ' + std::to_string(there) + ' ' + type;
     },
     false},
    {"UpdateOrAddItemNew", [] {},
     [] {
         registry().updateOrAddItem("a-new-frame-with-a-long-name",
                                  SquareTensor<double, 3>(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0),
                                  Real(1.0, 2.0, 3.0));
         return registryListing();
     },
     true},
    {"UpdateOrAddItemRowsExisting", [] {},
     [] {
         registry().updateOrAddItem("rotor", std::vector<std::vector<double>>{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
                                    std::vector<double>{4, 5, 6});
         return registryListing();
     },
     true},
    {"UpdateOrAddItemRowsNew", [] {},
     [] {
         registry().updateOrAddItem("another-new-frame-named-at-length",
                                    std::vector<std::vector<double>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                    std::vector<double>{0, 0, 0});
         return registryListing();
     },
     true},
    {"SetAliasExisting", [] { registry().setAlias("an-alias-that-is-long-enough", "spin"); },
     [] {
         registry().setAlias("an-alias-that-is-long-enough", "quarter-turn-about-the-z-axis");
         return registryListing();
     },
     true},
    {"SetAliasNew", [] {},
     [] {
         registry().setAlias("a-second-alias-name-of-some-length", "rotor");
         return registryListing();
     },
     true},
    {"GetVectorTransform", [] {},
     [] {
         const geomutil::Transform<double> positions =
             registry().getVectorTransform("rotor", "GlobalReferenceFrame", true);
         const geomutil::Transform<double> vectors = registry().getVectorTransform("spin", "rotor", false);
         const failing::Paused paused;
         return transformText(positions) + transformText(vectors);
     },
     true},
    {"GetVectorTransformUnknownFrame", [] {},
     [] {
         const QuietErrors quiet;
         try {
             registry().getVectorTransform("no-such-frame-anywhere", "GlobalReferenceFrame", true);
         } catch (const std::out_of_range& e) {
             const failing::Paused paused;
             return std::string(e.what());
         }
         const failing::Paused paused;
         return std::string("no exception");
     },
     true},
};

class MeshAllocation : public recipes_test::MeshFixture, public ::testing::WithParamInterface<MeshOperation> {
protected:
    void cleanup() {
        MemoryManagement::_enableMemoryLimit = false;
        MemoryManagement::_memoryLimit = std::numeric_limits<std::uint64_t>::max();
        Database::clear();
        ArrayScavenger::purge();  // drops the register's entries of the cleared arrays
        for (const std::string& name : registry().keys()) registry().removeItem(name);
        registry().clearAliases();
    }
};

TEST_P(MeshAllocation, EveryFailingAllocationLeavesACleanStore) {
    const MeshOperation& op = GetParam();
    Steps steps{[&] {
                    SetUp();
                    op.prepare();
                },
                op.run, [&] { cleanup(); }, {}};
    if (op.registryUnchangedOnFailure) steps.unchangedOnFailure = registryListing;
    sweep(op.label, steps, !op.reads);
    SetUp();  // the fixture's TearDown expects its store
}

INSTANTIATE_TEST_SUITE_P(Operations, MeshAllocation, ::testing::ValuesIn(meshOperations),
                         [](const auto& info) { return std::string(info.param.label); });

// The reference results above come from runs that never failed; these
// check them against the transforms themselves.
TEST_F(MeshAllocation, ReferenceReadsAreTheMappedSources) {
    declareRotorVariants();
    EXPECT_TRUE(recipes_test::sameBits(
        recipes_test::mappedPositions(toFrame("rotor", true), stored<Real>("/mesh/rotor/centroid")),
        computed<Real>("/mesh/rotor", "centroid-frame-rotor", 3)));
    EXPECT_TRUE(recipes_test::sameBits(
        recipes_test::mappedVectors(toFrame("rotor", false), stored<Complex>("/mesh/rotor/harmonic")),
        computed<Complex>("/mesh/rotor", "harmonic-frame-rotor", 3)));
    linkRotor();
    EXPECT_TRUE(recipes_test::sameBits(
        recipes_test::mappedVectors(toFrame("rotor", false), stored<Real>("/mesh/rotor/velocity")),
        computed<Real>("/rotor-link", "velocity-frame-rotor", 3)));
}

// ---- Installing a parallel-for -------------------------------------------

// A parallel-for whose copy allocates (its state does not fit in
// std::function's own storage); never called here.
geomutil::ParallelFor parallelForWithState(const char* name) {
    return [state = std::string(name) + std::string(64, '.')](const geomutil::ParallelLoop& loop) {
        if (!state.empty()) loop(0, loop.size());
    };
}

std::string parallelForInstalled() {
    const failing::Paused paused;
    return geomutil::hasParallelFor() ? "installed" : "none";
}

// A failed installation leaves the parallel-for installed before (or none)
// in place, and holds nothing.
TEST(ParallelForAllocation, AFailedInstallationLeavesTheOneBefore) {
    for (const bool before : {false, true}) {
        const geomutil::ParallelFor first = parallelForWithState("first"), second = parallelForWithState("second");
        Steps steps{[&] { geomutil::setParallelFor(before ? first : geomutil::ParallelFor()); },
                    [&] {
                        geomutil::setParallelFor(second);
                        return parallelForInstalled();
                    },
                    [] { geomutil::setParallelFor({}); }, parallelForInstalled};
        EXPECT_GT(sweep(before ? "SetParallelForReplacing" : "SetParallelFor", steps, true), 0);
    }
}


// A recompute of an up-to-date zone's variant after its source changed
// allocates nothing: the keys are formed in place and the global frame's
// name is not made into a temporary std::string each time (longer than the
// short-string buffer, it allocated on every recompute).
TEST_F(MeshAllocation, RecomputingAVariantAllocatesNothing) {
    declareRotorVariants();
    const std::string zone = "/mesh/rotor";
    for (const std::string source : {"centroid", "velocity"}) {
        const std::string name = source + "-frame-rotor";
        computed<Real>(zone, name, 3);
        Database().touch(zone + "/" + source);
        failing::failAt(0, true);
        try {
            getComputedArray<Real>(zone, name, 3, false);
        } catch (const std::bad_alloc&) {
        }
        const bool allocated = failing::failed();
        failing::disarm();
        EXPECT_FALSE(allocated) << name << ": the recompute allocated";
    }
}

}  // namespace
