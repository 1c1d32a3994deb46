// Evaluation of declared frame variants through getComputedArray: every kind
// of variant, the road back from a frame, chains of computed arrays, and the
// errors that must leave the target as it was.
#include "MeshFixture.h"
#include "StoreDump.h"

#include <GeomUtil/FrameErrors.h>
#include <Kernel/ArrayTracer.h>
#include <Kernel/Containers/DatabaseErrors.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace recipes_test {
namespace {

// Declares frame recipes on zones of a test mesh, reads the resulting variants and compares them
// with the same mapping worked out by the test. Successful reads are checked for values, for
// stamps that show whether a recipe ran again, and for references left on the arrays. Failing
// reads are checked for exception type and text, and for a store that still works afterwards. The
// tests share the fixture's store and frame registry, so each one declares its recipes before it
// reads, and the error tests break the store only after declaring.
enum class Kind { positions, vectors, complexVectors };
enum class Direction { toFrame, fromFrame };

struct Variant {
    const char* zone;
    // Name of the array the recipe computes, which is the one the test reads.
    const char* array;
    // Name of the array in the same zone that the recipe maps; it has to be in the store before
    // the read, because the expected values are made from it.
    const char* source;
    // Selects the element type (complex or real) and whether the frame's offset takes part.
    Kind kind;
    Direction direction;
};

// GoogleTest's PrintToString picks this up, so a failing table row is traced as zone/array.
std::ostream& operator<<(std::ostream& os, const Variant& v) { return os << v.zone << "/" << v.array; }

class RecipeFunctions : public MeshFixture {
protected:
    static std::uint64_t size(const std::string& zone) { return Database().get<std::uint64_t>(zone + "/size"); }

    // The database addresses stamps by a resolved path, so the string is first split into
    // directory and name and then resolved into p.
    static std::uint64_t stampOf(const std::string& path) {
        Database db;
        Database::Path p;
        std::string dir, name;
        Database::split(path, dir, name);
        db.directPath(dir, name, p);
        return db.stamp(p);
    }

    /// References held on the array item besides its directory's.
    static int extraReferences(const std::string& path) {
        // While this handle is alive, an array nobody else holds counts two references, its
        // directory's and this one, hence the subtraction of 2 gives 0. A length of 0 lets the
        // lookup accept arrays of different lengths.
        const ArrayHandle<Elements<Real>> array = Database().find<Elements<Real>>(path, 0, false);
        return array.item->refCount - 2;
    }

    /// The recipe function stored for the array, called directly (without
    /// getComputedArray) so that nothing else touches the store.
    static void runRecipe(const std::string& zone, const std::string& array) {
        // The function is stored under the zone's recipe directory, keyed by the name of the array
        // it computes, and gets the zone and that name as arguments.
        Database().find<RecipeFunction>(zone + "/recipe/" + array)(zone, array);
    }

    /// A variant's elements: bit for bit those of the transform's own members,
    /// and, worked out from the frame's matrix and origin alone, turned the
    /// right way with the offset where positions need it.
    void expectComputed(const Variant& v) const {
        // The element type is a template argument, so the kind known at run time has to be turned
        // into one of two instantiations here.
        if (v.kind == Kind::complexVectors)
            expectElements<Complex>(v);
        else
            expectElements<Real>(v);
    }

    template <class E>
    void expectElements(const Variant& v) const {
        // The frame is fixed, so a row added to the table has to map to or from rotor.
        const std::string frame = "rotor";
        const bool positions = v.kind == Kind::positions;
        const bool toward = v.direction == Direction::toFrame;
        // Taken before the read below, so the expectation rests on the source as it was when the
        // recipe started.
        const std::vector<E> source = stored<E>(std::string(v.zone) + "/" + v.source);
        const std::vector<E> actual = computed<E>(v.zone, v.array, size(v.zone));

        // The flag asks for the offset and is set just for positions. The way back takes no such
        // flag, so a position row must have direction toFrame.
        const geomutil::Transform<double> t = toward ? toFrame(frame, positions) : fromFrame(frame);
        std::vector<E> members = mappedVectors(t, source);
        // The constexpr test keeps mappedPositions out of the Complex instantiation; complex
        // elements are mapped as vectors, without an offset.
        if constexpr (std::is_same_v<E, Real>) {
            if (positions) members = mappedPositions(t, source);
        }
        // An exact comparison: the recipe has to perform the same arithmetic as the transform's
        // members, not merely come close to it.
        EXPECT_TRUE(sameBits(members, actual));

        // Positions are tested first, so for them the direction is not consulted.
        const Mapping mapping = positions ? Mapping::positionsToFrame
                                : toward  ? Mapping::vectorsToFrame
                                          : Mapping::vectorsFromFrame;
        // The check above would still pass if the transform itself were wrong, since both sides
        // use it. This one starts from the frame's definition and would notice.
        EXPECT_TRUE(mappedAsDefined(definitionOf(frame), mapping, source, actual));
    }

    // The first map lists arrays to carry into a frame, the second arrays to compute back from
    // one. Velocity therefore runs rotor to frame in the rotor and frame to stator in the stator.
    // Geometry such as centroid needs no listing.
    static void declareMesh() {
        setCellZoneTransformationRecipes<double>("/mesh/rotor", {{"rotor", {"velocity", "harmonic"}}}, {});
        setCellZoneTransformationRecipes<double>("/mesh/stator", {}, {{"rotor", {"velocity", "harmonic"}}});
        setNodeZonesTransformationRecipes<double>({"rotor"});
    }
};

// In the stator rows the roles are swapped: the plain name is computed and the -frame-rotor array
// is the stored input. Both table-driven tests walk this list, so a new row gets the value check
// and the stamp check.
const Variant everyKind[] = {
    {"/mesh/rotor", "centroid-frame-rotor", "centroid", Kind::positions, Direction::toFrame},
    {"/mesh/rotor", "velocity-frame-rotor", "velocity", Kind::vectors, Direction::toFrame},
    {"/mesh/rotor", "harmonic-frame-rotor", "harmonic", Kind::complexVectors, Direction::toFrame},
    {"/mesh/rotor-interface", "centroid-frame-rotor", "centroid", Kind::positions, Direction::toFrame},
    {"/mesh/rotor-interface", "area-frame-rotor", "area", Kind::vectors, Direction::toFrame},
    {"/mesh/rotor-interface", "nVector-frame-rotor", "nVector", Kind::vectors, Direction::toFrame},
    {"/mesh/rotor-interface", "fe-area-frame-rotor", "fe-area", Kind::vectors, Direction::toFrame},
    {"/mesh/rotor-interface", "harmonic-frame-rotor", "harmonic", Kind::complexVectors, Direction::toFrame},
    {"/mesh/rotor-nodes", "node-coord-frame-rotor", "node-coord", Kind::positions, Direction::toFrame},
    {"/mesh/rotor-nodes", "velocity-frame-rotor", "velocity", Kind::vectors, Direction::toFrame},
    {"/mesh/nodes", "node-coord-frame-rotor", "node-coord", Kind::positions, Direction::toFrame},
    {"/mesh/stator", "velocity", "velocity-frame-rotor", Kind::vectors, Direction::fromFrame},
    {"/mesh/stator", "harmonic", "harmonic-frame-rotor", Kind::complexVectors, Direction::fromFrame},
};

TEST_F(RecipeFunctions, EveryKindOfVariantEqualsTheTransformAppliedElementByElement) {
    declareMesh();
    for (const Variant& v : everyKind) {
        SCOPED_TRACE(::testing::PrintToString(v));
        expectComputed(v);
    }
}

TEST_F(RecipeFunctions, FreshVariantIsNotComputedAgain) {
    declareMesh();
    for (const Variant& v : everyKind) {
        SCOPED_TRACE(::testing::PrintToString(v));
        expectComputed(v);
        // Running a recipe renews the target's stamp, so an equal stamp after the second read
        // shows that the stored result was reused.
        const std::uint64_t stamp = stampOf(std::string(v.zone) + "/" + v.array);
        expectComputed(v);
        EXPECT_EQ(stampOf(std::string(v.zone) + "/" + v.array), stamp);
    }
}

// Uses values worked out by hand instead of the transform helpers, so a turn in the wrong sense
// cannot hide behind a matching mistake in the expectation.
TEST_F(RecipeFunctions, QuarterTurnAboutZWithOffsetOrigin) {
    putArray<Real>("/mesh/rotor-wall/centroid", {Real(1.0, 0.0, 0.0)});
    putArray<Real>("/mesh/rotor-wall/velocity", {Real(1.0, 0.0, 0.0)});
    // The stator side gets the already turned vector (0, 1, 0) as input, so that mapping back
    // should give the (1, 0, 0) the wall started with.
    putArray<Real>("/mesh/stator-interface/velocity-frame-quarter", {Real(0.0, 1.0, 0.0), Real(0.0, 1.0, 0.0)});
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"quarter", {"velocity"}}}, {});
    setFaceZoneTransformationRecipes<double>("/mesh/stator-interface", {}, {{"quarter", {"velocity"}}});

    struct Case {
        const char* zone;
        const char* array;
        Real expected;
    };
    // The turn takes (1, 0, 0) to (0, 1, 0). The velocity stops there, while the centroid also
    // gets the offset contribution (1, 0, 0) and ends at (1, 1, 0).
    for (const Case& c : {Case{"/mesh/rotor-wall", "centroid-frame-quarter", Real(1.0, 1.0, 0.0)},
                          Case{"/mesh/rotor-wall", "velocity-frame-quarter", Real(0.0, 1.0, 0.0)},
                          Case{"/mesh/stator-interface", "velocity", Real(1.0, 0.0, 0.0)}}) {
        SCOPED_TRACE(std::string(c.zone) + "/" + c.array);
        // The loop covers as many elements as the zone's size says; the tolerance leaves room for
        // rounding in the turn.
        for (const Real& r : computed<Real>(c.zone, c.array, size(c.zone)))
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], c.expected[k], 1e-15);
    }
}

TEST_F(RecipeFunctions, VectorsMappedIntoAFrameAndBackReturnToThemselves) {
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-interface", {{"rotor", {"velocity", "harmonic"}}},
                                                       {});
    // The computed variant of one zone becomes stored input of the other, which stands in for a
    // host passing rotor-frame values across the interface.
    putArray("/mesh/stator-interface/velocity-frame-rotor", computed<Real>("/mesh/rotor-interface", "velocity-frame-rotor", 2));
    putArray("/mesh/stator-interface/harmonic-frame-rotor",
             computed<Complex>("/mesh/rotor-interface", "harmonic-frame-rotor", 2));
    // Declared in the second map only. With the same array in both maps, variant and source would
    // depend on each other.
    setFaceZoneTransformationRecipes<double>("/mesh/stator-interface", {},
                                                       {{"rotor", {"velocity", "harmonic"}}});

    const std::vector<Real> velocity = computed<Real>("/mesh/stator-interface", "velocity", 2);
    const std::vector<Real> original = stored<Real>("/mesh/rotor-interface/velocity");
    const std::vector<Complex> harmonic = computed<Complex>("/mesh/stator-interface", "harmonic", 2);
    const std::vector<Complex> originalHarmonic = stored<Complex>("/mesh/rotor-interface/harmonic");
    // Up to rounding: a few units in the last place of the element's largest component.
    for (std::size_t i = 0; i < 2; ++i) {
        // The rotation mixes components, so a small one can pick up the rounding error of a large
        // one; the tolerance follows the largest. A largest component of 250 allows 2.5e-12, and
        // below 1 the floor keeps it at 1e-14.
        double scale = 1.0;
        for (int k = 0; k < 3; ++k) scale = std::max({scale, std::abs(original[i][k]), std::abs(originalHarmonic[i][k])});
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(velocity[i][k], original[i][k], 1e-14 * scale);
            // The magnitude of the complex difference bounds the errors of the real and imaginary
            // parts together.
            EXPECT_NEAR(std::abs(harmonic[i][k] - originalHarmonic[i][k]), 0.0, 1e-14 * scale);
        }
    }
}

// Mapping into the global frame has to be the identity down to the bit, so no rounding is allowed.
// The centroid is covered although the declaration lists just harmonic.
TEST_F(RecipeFunctions, GlobalFrameVariantEqualsItsSource) {
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"GlobalReferenceFrame", {"harmonic"}}}, {});
    EXPECT_TRUE(sameBits(stored<Real>("/mesh/rotor-wall/centroid"),
                         computed<Real>("/mesh/rotor-wall", "centroid-frame-GlobalReferenceFrame", 1)));
    EXPECT_TRUE(sameBits(stored<Complex>("/mesh/rotor-wall/harmonic"),
                         computed<Complex>("/mesh/rotor-wall", "harmonic-frame-GlobalReferenceFrame", 1)));
}

TEST_F(RecipeFunctions, StaleComputedSourceIsComputedFirst) {
    // velocity-frame-spin is computed from velocity, which is itself computed
    // back from the host's velocity-frame-rotor.
    setCellZoneTransformationRecipes<double>("/mesh/stator", {{"spin", {"velocity"}}},
                                                       {{"rotor", {"velocity"}}});
    // A lambda rather than a value, because it reads the stored rotor-frame array at each call:
    // the second comparison then expects the host's new numbers. The inner mapping leaves the
    // rotor frame, the outer one enters spin.
    const auto expected = [&] {
        return mappedVectors(toFrame("spin", false),
                             mappedVectors(fromFrame("rotor"), stored<Real>("/mesh/stator/velocity-frame-rotor")));
    };
    // Reads only the end of the chain, so velocity has to be computed on the way.
    EXPECT_TRUE(sameBits(expected(), computed<Real>("/mesh/stator", "velocity-frame-spin", 2)));

    // The host changes the rotor-frame values and renews their stamp.
    {
        // The block ends the handle's life before the reference counts are checked below; kept
        // alive, it would show up as one extra reference.
        Database db;
        const ArrayHandle<Elements<Real>> variant = db.find<Elements<Real>>("/mesh/stator/velocity-frame-rotor", 2, false);
        variant->data[1] = Real(5.0, -6.0, 7.0);
        // Writing through the handle changes only the numbers. The renewed stamp is what tells the
        // two arrays computed from this one that they are stale.
        db.touch("/mesh/stator/velocity-frame-rotor");
    }
    EXPECT_TRUE(sameBits(expected(), computed<Real>("/mesh/stator", "velocity-frame-spin", 2)));
    // Covers both computed arrays and the stored one: evaluating a chain must give back the
    // references it took along the way.
    for (const char* array : {"velocity-frame-spin", "velocity", "velocity-frame-rotor"})
        EXPECT_EQ(extraReferences(std::string("/mesh/stator/") + array), 0) << array;
}

TEST_F(RecipeFunctions, VariantDeclaredBothWaysEndsWithRecursiveDependency) {
    // The two declarations form a cycle: velocity-frame-rotor is computed from velocity, and
    // velocity from velocity-frame-rotor.
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"rotor", {"velocity"}}},
                                                       {{"rotor", {"velocity"}}});
    // Twice: a failed read must leave the store able to fail the same way again.
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        try {
            computed<Real>("/mesh/rotor-wall", "velocity-frame-rotor", 1);
            ADD_FAILURE() << "no exception";
        } catch (const ArrayTracer::RecursiveDependency& e) {
            // The array named is the one the read asked for, where the cycle closes.
            EXPECT_STREQ(e.what(), "RecursiveDependency: Access of invalid array /mesh/rotor-wall/velocity-frame-rotor");
        }
    }
}

// A size of 0, or none at all, gives the recipe no count to hold the variant to, so five elements
// have to survive although the zone has one centroid.
TEST_F(RecipeFunctions, ZeroSizeKeepsAPositionVariantOfAnyLengthAndRenewsItsStamp) {
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"spin", {}}}, {});
    const std::vector<Real> values = realSamples(5, 99);
    // The pass that removes the size item comes last, so the other pass still finds an item to set
    // to 0.
    for (const bool missingSize : {false, true}) {
        SCOPED_TRACE(missingSize ? "no size item" : "size 0");
        Database db;
        if (missingSize)
            db.remove("/mesh/rotor-wall/size");
        else
            db.get<std::uint64_t>("/mesh/rotor-wall/size") = 0;
        putArray("/mesh/rotor-wall/centroid-frame-spin", values);
        const std::uint64_t stamp = stampOf("/mesh/rotor-wall/centroid-frame-spin");
        // Called directly so that the array stays as put, with its five elements, and no reading
        // count comes into play.
        runRecipe("/mesh/rotor-wall", "centroid-frame-spin");
        EXPECT_TRUE(sameBits(values, stored<Real>("/mesh/rotor-wall/centroid-frame-spin")));
        // The stamp moves forward even though no element was written, so the variant counts as up
        // to date afterwards.
        EXPECT_GT(stampOf("/mesh/rotor-wall/centroid-frame-spin"), stamp);
        // The recipe must not adopt the array's length of 5 as the zone's size.
        EXPECT_EQ(db.find<std::uint64_t>("/mesh/rotor-wall/size"), 0u);
    }
}

TEST_F(RecipeFunctions, HostReadOfAnUnregisteredFrameFailsUntilTheFrameIsRegistered) {
    // Declaring against an unknown frame succeeds, since the name is looked up when the variant is
    // read.
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"later", {"velocity"}}}, {});
    try {
        computed<Real>("/mesh/rotor-wall", "velocity-frame-later", 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
    // Registering the frame is enough: the recipe declared earlier works without being declared
    // again, and the failed read does not stand in its way.
    frames->updateOrAddItem("later", rotationAbout(Real(0.0, 1.0, 0.0), 1.1), Real(3.0, 0.0, 0.0));
    EXPECT_TRUE(sameBits(mappedVectors(toFrame("later", false), stored<Real>("/mesh/rotor-wall/velocity")),
                         computed<Real>("/mesh/rotor-wall", "velocity-frame-later", 1)));
}

TEST_F(RecipeFunctions, FeAreaRecipeOfAFromFrameOnlyKeyHasNoCatalogueEntryToReadFrom) {
    // The from-frame map alone still provides a recipe for fe-area-frame-quarter, but not the
    // /Variables entry that the recipe takes its source name from. The failure is therefore about
    // that entry and not about a missing recipe.
    setFaceZoneTransformationRecipes<double>("/mesh/stator-interface", {}, {{"quarter", {}}});
    try {
        computed<Real>("/mesh/stator-interface", "fe-area-frame-quarter", 2);
        ADD_FAILURE() << "no exception";
    } catch (const Database::NotFound& e) {
        const std::string prefix = "Exception: NotFound: directory, find<string>: "
                                   "fe-area-frame-quarter/ReferenceSourceVariable at /Variables/mesh/stator-interface/";
        // Only the beginning is compared, because database errors may carry a stack trace after
        // the message.
        EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
    }
    // Once a to-frame declaration has written the entry, the same recipe works.
    setFaceZoneTransformationRecipes<double>("/mesh/stator-interface", {{"quarter", {}}}, {});
    EXPECT_TRUE(sameBits(mappedVectors(toFrame("quarter", false), stored<Real>("/mesh/stator-interface/fe-area")),
                         computed<Real>("/mesh/stator-interface", "fe-area-frame-quarter", 2)));
}

// Each error must come before any element or the stamp of the target is
// written, and leave every other item of the store as it was.
struct ErrorCase {
    const char* what;
    // Name of the array within /mesh/rotor-interface whose recipe is run.
    const char* target;
    // Breaks one thing in a freshly declared store; it runs after the target has been filled and
    // before the store is recorded.
    std::function<void()> mutate;
    std::function<void()> expectError;  // runs the recipe and checks the exception
};

// Adds nothing to its base; it gives the error tests a suite name of their own.
class RecipeErrors : public RecipeFunctions {};

// Builds a check to be run later, once the case has been set up. The closure copies the prefix but
// only the pointer to the target name, so callers pass string literals. An exception of a type
// other than E is not caught here and fails the test.
template <class E>
std::function<void()> throwsWithPrefix(const char* target, std::string prefix) {
    return [=] {
        try {
            // Goes to the recipe function itself, so that differences in the store can be put down
            // to the recipe and not to the reading call.
            Database().find<RecipeFunction>(std::string("/mesh/rotor-interface/recipe/") + target)(
                "/mesh/rotor-interface", target);
            ADD_FAILURE() << "no exception";
        } catch (const E& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
        }
    };
}

TEST_F(RecipeErrors, LeaveTheTargetAndTheStoreUntouched) {
    const std::string entry = "/Variables/mesh/rotor-interface/velocity-frame-rotor";
    // Returns a closure that captures by value, since it is run long after this call has returned.
    const auto setFrame = [entry](const char* frame) {
        return [entry, frame] { Database().get<std::string>(entry + "/ReferenceFrame") = frame; };
    };
    // Removing one item of the catalogue entry and removing the whole entry are separate cases
    // because the lookup fails at different levels and words it differently. The alias case uses a
    // name the registry does know, which shows that recipes do not follow aliases. The last case
    // targets the centroid, as a position variant is measured against the zone's size: 2 elements
    // against 1.
    const std::vector<ErrorCase> cases = {
        {"missing source name", "velocity-frame-rotor",
         [entry] { Database().remove(entry + "/ReferenceSourceVariable"); },
         throwsWithPrefix<Database::NotFound>(
             "velocity-frame-rotor",
             "Exception: NotFound: find: velocity-frame-rotor/ReferenceSourceVariable at /Variables/mesh/rotor-interface/")},
        {"missing frame name", "velocity-frame-rotor", [entry] { Database().remove(entry + "/ReferenceFrame"); },
         throwsWithPrefix<Database::NotFound>(
             "velocity-frame-rotor",
             "Exception: NotFound: find: velocity-frame-rotor/ReferenceFrame at /Variables/mesh/rotor-interface/")},
        {"missing catalogue entry", "velocity-frame-rotor", [entry] { Database().remove(entry); },
         throwsWithPrefix<Database::NotFound>("velocity-frame-rotor",
                                              "Exception: NotFound: directory, find<string>: "
                                              "velocity-frame-rotor/ReferenceSourceVariable at "
                                              "/Variables/mesh/rotor-interface/")},
        {"unregistered frame", "velocity-frame-rotor", setFrame("nowhere"),
         throwsWithPrefix<std::out_of_range>("velocity-frame-rotor", "invalid map<K, T> key")},
        {"alias instead of a frame", "velocity-frame-rotor", setFrame("rotor-alias"),
         throwsWithPrefix<std::out_of_range>("velocity-frame-rotor", "invalid map<K, T> key")},
        {"source neither stored nor computable", "velocity-frame-rotor",
         [] { Database().remove("/mesh/rotor-interface/velocity"); },
         throwsWithPrefix<Database::NotFound>(
             "velocity-frame-rotor", "Exception: NotFound: recipe function not found: /mesh/rotor-interface/velocity at /")},
        {"size disagreeing with the variant", "centroid-frame-rotor",
         [] { Database().get<std::uint64_t>("/mesh/rotor-interface/size") = 1; },
         throwsWithPrefix<Database::LengthError>(
             "centroid-frame-rotor", "Exception:  LengthError: find: centroid-frame-rotor Expected: 1 Found: 2")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest has already called this once; calling it again per case rebuilds the store
        // that the previous case damaged.
        SetUp();
        frames->setAlias("rotor-alias", "rotor");
        setFaceZoneTransformationRecipes<double>("/mesh/rotor-interface", {{"rotor", {"velocity"}}}, {});
        const std::string target = std::string("/mesh/rotor-interface/") + c.target;
        // Fills the target with known samples, so that a recipe writing even one element before it
        // fails would be seen.
        putArray(target, realSamples(2, 77));
        // Has to come before the stamp and the dump are taken, or the deliberate damage would
        // count as a change made by the recipe.
        c.mutate();
        const std::uint64_t stamp = stampOf(target);
        const StoreDump before = dumpStore();
        c.expectError();
        EXPECT_EQ(written(before, dumpStore()), std::vector<std::string>{});
        // Comparing the number of entries also catches items that appear or vanish.
        EXPECT_EQ(dumpStore().size(), before.size());
        EXPECT_TRUE(sameBits(realSamples(2, 77), stored<Real>(target)));
        EXPECT_EQ(stampOf(target), stamp);
        // The recipe may already hold the target or its source when it throws; unwinding has to
        // release both.
        EXPECT_EQ(extraReferences(target), 0);
        EXPECT_EQ(extraReferences("/mesh/rotor-interface/centroid"), 0);
    }
}

// The registry's error names no frame; the recipes' report of it keeps its
// kind and text and adds the frame, the variant, the zone and the fix.
using FrameDB = geomutil::ReferenceFrameDB<double>;

// One way for a frame lookup to fail, with the complete report expected from it.
struct MissingFrameCase {
    const char* what;
    std::function<void(FrameDB&)> arrange;  // makes the lookup fail
    const char* variant;
    const char* frame;    // the name reported missing
    const char* advice;
};

// GoogleTest prints parameters through this function; without it the struct would appear as raw
// bytes.
void PrintTo(const MissingFrameCase& c, std::ostream* os) { *os << c.what; }

class MissingFrame : public RecipeFunctions, public ::testing::WithParamInterface<MissingFrameCase> {};

TEST_P(MissingFrame, KeepsTheRegistrysTextAndNamesFrameVariantZoneAndFix) {
    const MissingFrameCase& c = GetParam();
    frames->setAlias("rotor-alias", "rotor");
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"rotor", {"velocity"}}}, {});
    // A second declaration adds to the first: velocity-frame-rotor stays readable, which the
    // removed-global-frame case relies on. The alias is taken literally as a frame name, giving
    // nVector-frame-rotor-alias.
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"later", {}}, {"rotor-alias", {}}}, {});
    // Runs after the declarations, so the frame goes missing between declaring and reading.
    c.arrange(*frames);
    try {
        computed<Real>("/mesh/rotor-wall", c.variant, 1);
        ADD_FAILURE() << "no exception";
    } catch (const geomutil::FrameNotRegistered& e) {
        const std::out_of_range& asRegistry = e;  // what a handler of the registry's error sees
        EXPECT_STREQ(asRegistry.what(), "invalid map<K, T> key");
        EXPECT_EQ(e.frame(), c.frame);
        EXPECT_EQ(e.zone(), "/mesh/rotor-wall");
        EXPECT_EQ(e.variant(), c.variant);
        EXPECT_EQ(e.advice(), c.advice);
    }
}

// In the third case the variant's own frame, rotor, is still registered; the lookup fails because
// a mapping needs the global frame as its other end. The label of each case becomes part of the
// test name, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingFrame,
    ::testing::Values(
        MissingFrameCase{"NotRegisteredYet", [](FrameDB&) {}, "centroid-frame-later", "later",
                         "frame \"later\" is not registered: the variant centroid-frame-later of zone "
                         "/mesh/rotor-wall names it in /Variables/mesh/rotor-wall/centroid-frame-later/ReferenceFrame; "
                         "register it in getReferenceFrameDB<double>() with updateOrAddItem or setItem before the "
                         "variant is read, or declare the recipes with a registered frame's own name (recipes do not "
                         "follow aliases)"},
        MissingFrameCase{"AnAlias", [](FrameDB&) {}, "nVector-frame-rotor-alias", "rotor-alias",
                         "frame \"rotor-alias\" is not registered: the variant nVector-frame-rotor-alias of zone "
                         "/mesh/rotor-wall names it in "
                         "/Variables/mesh/rotor-wall/nVector-frame-rotor-alias/ReferenceFrame; register it in "
                         "getReferenceFrameDB<double>() with updateOrAddItem or setItem before the variant is read, "
                         "or declare the recipes with a registered frame's own name (recipes do not follow aliases)"},
        MissingFrameCase{"GlobalFrameRemoved", [](FrameDB& db) { db.removeItem("GlobalReferenceFrame"); },
                         "velocity-frame-rotor", "GlobalReferenceFrame",
                         "frame \"GlobalReferenceFrame\" is not registered: the variant velocity-frame-rotor of zone "
                         "/mesh/rotor-wall maps from or to it, and it was removed from getReferenceFrameDB<double>(); "
                         "call Initialize() on the registry to restore it"}),
    [](const ::testing::TestParamInfo<MissingFrameCase>& info) { return std::string(info.param.what); });

// The stack trace that ends a database error's text: empty, or its header
// line first.
::testing::AssertionResult isStackTrace(const std::string& rest) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with test.
    if (rest.empty() || rest.rfind("\nStack trace:", 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not a stack trace: \"" << rest << "\"";
}

// A position variant first read with another count than the zone's "size".
// Regression: the text named the variant by its full path; it names it as
// the recipe looks it up in the zone, and the kind carries the zone.
TEST_F(RecipeErrors, PositionVariantOfAnotherCountKeepsTheLookupsTextAndNamesZoneAndCounts) {
    const std::string zone = "/mesh/rotor-interface";  // "size" 2
    setFaceZoneTransformationRecipes<double>(zone, {{"rotor", {}}}, {});
    try {
        // The first read creates the array with the 3 elements it was asked for, and the recipe
        // then compares that with the zone's size of 2.
        computed<Real>(zone, "centroid-frame-rotor", 3);
        ADD_FAILURE() << "no exception";
    } catch (const Database::LengthError& caught) {
        const std::string text = "Exception:  LengthError: find: centroid-frame-rotor Expected: 2 Found: 3";
        const std::string what = caught.what();
        EXPECT_EQ(what.substr(0, text.size()), text);
        // The min keeps substr within range when the message is shorter than expected; otherwise
        // it would throw instead of reporting a failed check.
        EXPECT_TRUE(isStackTrace(what.substr(std::min(text.size(), what.size()))));
        // Caught as the database's own error type, the way existing handlers do, and only then
        // examined for the extra details.
        const auto* e = dynamic_cast<const geomutil::VariantLengthError*>(&caught);
        // ASSERT rather than EXPECT, because the lines below dereference the pointer.
        ASSERT_NE(e, nullptr) << "not a geomutil::VariantLengthError";
        EXPECT_EQ(e->zone(), zone);
        EXPECT_EQ(e->variant(), "centroid-frame-rotor");
        EXPECT_EQ(e->expected(), 2u);
        EXPECT_EQ(e->found(), 3u);
        EXPECT_EQ(e->advice(),
                  "the variant centroid-frame-rotor of zone /mesh/rotor-interface has 3 elements, but its recipe "
                  "computes one per entity of the zone, whose \"size\" is 2: remove "
                  "/mesh/rotor-interface/centroid-frame-rotor so that the next read creates it again, and read it "
                  "with the zone's \"size\" as the element count");
    }
    // The failed first read left nothing behind: the right count computes it.
    EXPECT_TRUE(sameBits(mappedPositions(toFrame("rotor", true), stored<Real>(zone + "/centroid")),
                         computed<Real>(zone, "centroid-frame-rotor", 2)));
}

// A variant read with the other element type (real for complex or the
// reverse). The first read creates the array with the type it asked for and
// the recipe then meets it: the text keeps the recipe's lookup and goes on
// to say what the read did and the fix. A second read, of a variant already
// computed, fails in the host's own lookup, whose text reads the host's way.
struct TypeMismatchCase {
    const char* variant;
    // Whether the recipe computes complex elements. The wrong read uses the opposite, so the two
    // type names below have to agree with this flag.
    bool complexVariant;
    const char* readAs;      // element type of the wrong read
    const char* computedAs;  // element type of the recipe
};

void PrintTo(const TypeMismatchCase& c, std::ostream* os) { *os << c.variant << " read as " << c.readAs; }

class TypeMismatch : public RecipeFunctions, public ::testing::WithParamInterface<TypeMismatchCase> {
protected:
    // Turns a run-time flag into the template argument of the read; the values are dropped, as
    // only success or the exception matters.
    static void readAs(bool complex, const std::string& zone, const std::string& name) {
        if (complex)
            computed<Complex>(zone, name, 1);
        else
            computed<Real>(zone, name, 1);
    }
};

TEST_P(TypeMismatch, FirstReadSaysWhatTheReadDidAndSecondReadKeepsTheHostsLookup) {
    const TypeMismatchCase& c = GetParam();
    const std::string zone = "/mesh/rotor-wall";
    const std::string path = zone + "/" + c.variant;
    const std::string computedArray = std::string("Array<") + c.computedAs + ">";
    const std::string readArray = std::string("Array<") + c.readAs + ">";
    setFaceZoneTransformationRecipes<double>(zone, {{"rotor", {"velocity", "harmonic"}}}, {});

    try {
        readAs(!c.complexVariant, zone, c.variant);
        ADD_FAILURE() << "first read: no exception";
    } catch (const Database::WrongType& caught) {
        // Kept apart from the full text because it is checked twice: as the end of the message and
        // as the exception's own advice.
        const std::string advice = std::string("the read of ") + c.variant + " asked for " + c.readAs +
                                   " elements and so created the array with them, but its recipe computes " +
                                   c.computedAs + " elements, as the \"DataType\" of /Variables" + path +
                                   " says; read it with getComputedArray<" + c.computedAs + ">";
        // The recipe is the one looking here, so the type it computes is the one sought and the
        // type of the wrong read is the one found. The variant is named relative to the zone.
        const std::string text = "Exception: WrongType: find<" + computedArray + ">: " + c.variant +
                                 ", found: " + readArray + " at " + zone + "/: " + advice;
        const std::string what = caught.what();
        EXPECT_EQ(what.substr(0, text.size()), text);
        EXPECT_TRUE(isStackTrace(what.substr(std::min(text.size(), what.size()))));
        const auto* e = dynamic_cast<const geomutil::VariantTypeMismatch*>(&caught);
        ASSERT_NE(e, nullptr) << "not a geomutil::VariantTypeMismatch";
        EXPECT_EQ(e->zone(), zone);
        EXPECT_EQ(e->variant(), c.variant);
        EXPECT_EQ(e->readAs(), c.readAs);
        EXPECT_EQ(e->computedAs(), c.computedAs);
        EXPECT_EQ(e->advice(), advice);
    }
    // If the wrongly typed array stayed, the correct read that follows would run into it as well.
    EXPECT_FALSE(Database().exists(path)) << "the failed first read left its array behind";

    readAs(c.complexVariant, zone, c.variant);  // the right type computes it
    try {
        readAs(!c.complexVariant, zone, c.variant);
        ADD_FAILURE() << "second read: no exception";
    } catch (const Database::WrongType& e) {
        // The types trade places compared with the first error: the host seeks the wrong type and
        // finds the computed one. It also looks up the full path from the root.
        const std::string text =
            "Exception: WrongType: find<" + readArray + ">: " + path + ", found: " + computedArray + " at /";
        EXPECT_EQ(std::string(e.what()).substr(0, text.size()), text);
        // The plain database error is expected, since the array is already computed and the recipe
        // has no part in this failure.
        EXPECT_EQ(dynamic_cast<const geomutil::VariantTypeMismatch*>(&e), nullptr);
    }
    EXPECT_TRUE(Database().exists(path)) << "the second read must leave the computed variant alone";
}

// The names come from the flag because the element type strings contain characters that test names
// may not have.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeMismatch,
    ::testing::Values(TypeMismatchCase{"velocity-frame-rotor", false, "Vector<std::complex<double>, 3>",
                                       "Vector<double, 3>"},
                      TypeMismatchCase{"harmonic-frame-rotor", true, "Vector<double, 3>",
                                       "Vector<std::complex<double>, 3>"}),
    [](const ::testing::TestParamInfo<TypeMismatchCase>& info) {
        return std::string(info.param.complexVariant ? "ComplexReadAsReal" : "RealReadAsComplex");
    });

}  // namespace
}  // namespace recipes_test
