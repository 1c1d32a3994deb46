// What the setters declare: recipe items and catalogue entries, compared as
// the whole set of items a call adds or changes in the store.
#include "MeshFixture.h"
#include "StoreDump.h"

#include <Kernel/Containers/DatabaseErrors.h>
#include <Kernel/TracerAndProfiler.h>

#include <algorithm>
#include <sstream>

namespace recipes_test {
namespace {

using Lines = std::vector<std::string>;

// The dump lists paths in order while the expected lines are built zone by zone, so both sides are
// sorted before they are compared. Duplicates stay: a line expected twice makes a test fail.
Lines sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

void append(Lines& lines, const Lines& more) { lines.insert(lines.end(), more.begin(), more.end()); }

const char* const positionsTo = "transformPositionsToFrame";
const char* const vectorsTo = "transformVectorsToFrame";
const char* const complexTo = "transformComplexVectorsToFrame";
const char* const vectorsFrom = "transformVectorsFromFrame";
const char* const complexFrom = "transformComplexVectorsFromFrame";

// A recipe is stored below its zone under the name of the array it computes: "/mesh/rotor",
// "velocity-frame-rotor" and vectorsTo give the line /mesh/rotor/recipe/velocity-frame-rotor
// transformVectorsToFrame.
std::string recipe(const std::string& zone, const std::string& array, const char* function) {
    return zone + "/recipe/" + array + " " + function;
}

/// The catalogue entry of a geometric variant.
Lines geometricEntry(const std::string& zone, const std::string& geometric, const std::string& frame) {
    const std::string e = "/Variables" + zone + "/" + geometric + "-frame-" + frame;
    return {e + " dir", e + "/TensorType 'Vector'", e + "/DataType 'Real'", e + "/QuantityType 'Unspecified'",
            e + "/ReferenceFrame '" + frame + "'", e + "/ReferenceSourceVariable '" + geometric + "'"};
}

/// The copied type description of the fixture's variables, under `entry`.
Lines description(const std::string& entry, const std::string& variable) {
    // Any name but velocity is taken for the fixture's complex variable, so a test with a third
    // variable needs a branch here first. HarmonicIndex appears only where the source has one.
    if (variable == "velocity")
        return {entry + "/TensorType 'Vector'", entry + "/DataType 'Real'", entry + "/QuantityType 'Velocity'"};
    return {entry + "/TensorType 'Vector'", entry + "/DataType 'Complex'", entry + "/QuantityType 'Pressure'",
            entry + "/HarmonicIndex int 1"};
}

/// The geometric variants of a zone for one frame, and its variables' variants.
Lines toFrameDeclarations(const std::string& zone, const std::vector<std::string>& geometry, const std::string& frame,
                          const std::vector<std::string>& variables) {
    Lines lines;
    for (const std::string& g : geometry) {
        // Coordinates need the frame's origin as well as its rotation, so centroid and node-coord
        // get the position recipe; area, nVector and fe-area are directions and are only rotated.
        lines.push_back(recipe(zone, g + "-frame-" + frame, g == "centroid" || g == "node-coord" ? positionsTo : vectorsTo));
        append(lines, geometricEntry(zone, g, frame));
    }
    for (const std::string& s : variables) {
        const std::string e = "/Variables" + zone + "/" + s + "-frame-" + frame;
        lines.push_back(recipe(zone, s + "-frame-" + frame, s == "velocity" ? vectorsTo : complexTo));
        lines.push_back(e + " dir");
        append(lines, description(e, s));
        append(lines, {e + "/ReferenceFrame '" + frame + "'", e + "/ReferenceSourceVariable '" + s + "'"});
    }
    return lines;
}

/// Variables computed back from their variants for one frame.
Lines fromFrameDeclarations(const std::string& zone, const std::string& frame,
                            const std::vector<std::string>& variables) {
    Lines lines;
    for (const std::string& s : variables) {
        const std::string entry = "/Variables" + zone + "/" + s;
        // The roles are swapped against toFrameDeclarations: the recipe and the two Reference
        // items belong to the variable itself, while the variant, which is now the source, gets
        // only a directory and the copied description. The variable's own description already
        // existed, so it is not among the lines written.
        const std::string variant = entry + "-frame-" + frame;
        lines.push_back(recipe(zone, s, s == "velocity" ? vectorsFrom : complexFrom));
        lines.push_back(variant + " dir");
        append(lines, description(variant, s));
        append(lines, {entry + "/ReferenceFrame '" + frame + "'",
                       entry + "/ReferenceSourceVariable '" + s + "-frame-" + frame + "'"});
    }
    return lines;
}

const std::vector<std::string> cellGeometry = {"centroid"};
const std::vector<std::string> faceGeometry = {"centroid", "area", "nVector", "fe-area"};
const std::vector<std::string> nodeGeometry = {"node-coord"};
const std::vector<std::string> bothVariables = {"velocity", "harmonic"};

class TransformationRecipes : public MeshFixture {
protected:
    /// Runs `call` and returns what it added to or changed in the store.
    template <class Call>
    static Lines writtenBy(Call&& call) {
        // A call that removed an item or altered just the elements of an array would leave no line
        // here.
        const StoreDump before = dumpStore();
        call();
        return sorted(written(before, dumpStore()));
    }

    /// As writtenBy, for a call that must throw E whose text starts with `prefix`.
    template <class E, class Call>
    static Lines writtenBeforeError(const std::string& prefix, Call&& call) {
        // The catch lies inside the call given to writtenBy, so the second dump is still taken and
        // shows what the failed setter left in the store. An exception of another type passes
        // through and fails the test.
        return writtenBy([&] {
            try {
                call();
                ADD_FAILURE() << "no exception";
            } catch (const E& e) {
                EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
            }
        });
    }
};

TEST_F(TransformationRecipes, CellSetterDeclaresZoneMatchingFaceZonesAndSolverNodeZone) {
    const Lines lines = writtenBy([] {
        setCellZoneTransformationRecipes<double>("/mesh/rotor", {{"rotor", bothVariables}}, {});
    });
    // rotor-wall names "/mesh/rotor/" and stays untouched; the solver node zone
    // is declared through the face zone and again by the cell setter, the
    // same either way.
    Lines expected = {"/mesh/rotor/recipe dir", "/mesh/rotor-interface/recipe dir", "/mesh/rotor-nodes/recipe dir"};
    // No line for the directory /Variables/mesh/rotor is expected although entries appear below
    // it: the fixture's catalogue has made it already.
    append(expected, toFrameDeclarations("/mesh/rotor", cellGeometry, "rotor", bothVariables));
    append(expected, toFrameDeclarations("/mesh/rotor-interface", faceGeometry, "rotor", bothVariables));
    append(expected, toFrameDeclarations("/mesh/rotor-nodes", nodeGeometry, "rotor", bothVariables));
    EXPECT_EQ(lines, sorted(expected));
}

TEST_F(TransformationRecipes, CellSetterWithEmptyMapsStillVisitsFaceAndSolverNodeZones) {
    // Each zone reached still gets its recipe directory, so the directories alone show which zones
    // were visited.
    const Lines lines = writtenBy([] { setCellZoneTransformationRecipes<double>("/mesh/rotor", {}, {}); });
    EXPECT_EQ(lines, sorted({"/mesh/rotor/recipe dir", "/mesh/rotor-interface/recipe dir",
                             "/mesh/rotor-nodes/recipe dir"}));
}

TEST_F(TransformationRecipes, FaceSetterDeclaresBothDirectionsAndFeAreaRecipeOfFromFrames) {
    const Lines lines = writtenBy([] {
        setFaceZoneTransformationRecipes<double>("/mesh/stator-interface", {{"spin", {}}},
                                                           {{"rotor", bothVariables}, {"quarter", {}}});
    });
    const std::string zone = "/mesh/stator-interface";
    // No solver node zone; the from-frame keys get an "fe-area-frame-"
    // recipe without a catalogue entry ("spin" has both from the to-frame map).
    Lines expected = {zone + "/recipe dir", recipe(zone, "fe-area-frame-rotor", vectorsTo),
                      recipe(zone, "fe-area-frame-quarter", vectorsTo)};
    append(expected, toFrameDeclarations(zone, faceGeometry, "spin", {}));
    append(expected, fromFrameDeclarations(zone, "rotor", bothVariables));
    EXPECT_EQ(lines, sorted(expected));
}

TEST_F(TransformationRecipes, FaceSetterHandsDeclarationsToItsSolverNodeZone) {
    const Lines lines = writtenBy([] {
        setFaceZoneTransformationRecipes<double>("/mesh/rotor-interface", {{"spin", {"velocity"}}},
                                                           {{"rotor", {"harmonic"}}});
    });
    // The fe-area line appears for the face zone alone: the node zone gets the same two maps, but
    // its only geometry is node-coord.
    Lines expected = {"/mesh/rotor-interface/recipe dir", "/mesh/rotor-nodes/recipe dir",
                      recipe("/mesh/rotor-interface", "fe-area-frame-rotor", vectorsTo)};
    append(expected, toFrameDeclarations("/mesh/rotor-interface", faceGeometry, "spin", {"velocity"}));
    append(expected, fromFrameDeclarations("/mesh/rotor-interface", "rotor", {"harmonic"}));
    append(expected, toFrameDeclarations("/mesh/rotor-nodes", nodeGeometry, "spin", {"velocity"}));
    append(expected, fromFrameDeclarations("/mesh/rotor-nodes", "rotor", {"harmonic"}));
    EXPECT_EQ(lines, sorted(expected));
}

TEST_F(TransformationRecipes, NodeZonesSetterDeclaresEveryListedFrameOnce) {
    // "rotor" listed twice writes the same items twice: the result of one listing.
    const Lines lines = writtenBy([] { setNodeZonesTransformationRecipes<double>({"rotor", "spin", "rotor"}); });
    // Here the catalogue directory is new, because the fixture has no variable catalogued in this
    // node zone; in the other zones it existed.
    Lines expected = {"/mesh/nodes/recipe dir", "/Variables/mesh/nodes dir"};
    append(expected, toFrameDeclarations("/mesh/nodes", nodeGeometry, "rotor", {}));
    append(expected, toFrameDeclarations("/mesh/nodes", nodeGeometry, "spin", {}));
    EXPECT_EQ(lines, sorted(expected));
}

TEST_F(TransformationRecipes, NodeZonesSetterWithoutFramesOnlyMakesRecipeDirectories) {
    // Without a frame there is no variant to catalogue, so not even /Variables/mesh/nodes is made.
    EXPECT_EQ(writtenBy([] { setNodeZonesTransformationRecipes<double>({}); }),
              Lines{"/mesh/nodes/recipe dir"});
}

TEST_F(TransformationRecipes, NodeZonesSetterWithoutNodeZoneListWritesNothing) {
    // A missing list means no node zones, not an error; the cell setter, in contrast, throws when
    // /face-zones is missing.
    Database().remove("/node-zones");
    EXPECT_EQ(writtenBy([] { setNodeZonesTransformationRecipes<double>({"rotor"}); }), Lines{});
}

TEST_F(TransformationRecipes, RepeatedCallChangesNothing) {
    const auto call = [] {
        setCellZoneTransformationRecipes<double>("/mesh/stator", {{"rotor", bothVariables}},
                                                           {{"spin", bothVariables}});
    };
    // The first call runs outside writtenBy, so its declarations belong to the state before, and
    // anything the second adds or alters would show.
    call();
    EXPECT_EQ(writtenBy(call), Lines{});
}

TEST_F(TransformationRecipes, OnlyExactlyComplexDataTypeChoosesComplexRecipes) {
    struct Case {
        const char* dataType;
        const char* to;
        const char* from;
    };
    // The match is exact in case and spaces. Complex goes first, so the second case also shows
    // that a new declaration replaces the complex recipes left by the one before.
    for (const Case& c : {Case{"Complex", complexTo, complexFrom}, Case{"complex", vectorsTo, vectorsFrom},
                          Case{"Complex ", vectorsTo, vectorsFrom}, Case{" Complex", vectorsTo, vectorsFrom},
                          Case{"Real", vectorsTo, vectorsFrom}, Case{"", vectorsTo, vectorsFrom}}) {
        SCOPED_TRACE(std::string("DataType '") + c.dataType + "'");
        Database db;
        db.get<std::string>("/Variables/mesh/rotor-wall/velocity/DataType") = c.dataType;
        setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"spin", {"velocity"}}},
                                                           {{"quarter", {"velocity"}}});
        EXPECT_EQ(recipeName(db.find<RecipeFunction>("/mesh/rotor-wall/recipe/velocity-frame-spin")), c.to);
        EXPECT_EQ(recipeName(db.find<RecipeFunction>("/mesh/rotor-wall/recipe/velocity")), c.from);
    }
}

TEST_F(TransformationRecipes, VariantKeepsItsHarmonicIndexWhenTheSourceHasNone) {
    Database db;
    db.makeDirAndParents("/Variables/mesh/rotor-wall/velocity-frame-spin");
    // velocity has no HarmonicIndex in the fixture, so nothing may overwrite the 7 that stands in
    // its variant. harmonic gets 3 in place of the fixture's 1, so the value found in its variant
    // must have been copied from the source at this call.
    db.get<int>("/Variables/mesh/rotor-wall/velocity-frame-spin/HarmonicIndex") = 7;
    db.get<int>("/Variables/mesh/rotor-wall/harmonic/HarmonicIndex") = 3;
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"spin", bothVariables}}, {});
    EXPECT_EQ(db.find<int>("/Variables/mesh/rotor-wall/velocity-frame-spin/HarmonicIndex"), 7);
    EXPECT_EQ(db.find<int>("/Variables/mesh/rotor-wall/harmonic-frame-spin/HarmonicIndex"), 3);
}

TEST_F(TransformationRecipes, LastSortedFromFrameDecidesTheVariablesRecipeSource) {
    // The order written here does not count: the frames are visited sorted, quarter before spin,
    // and each visit overwrites the variable's Reference items, so spin remains. The variable has
    // one recipe and can have one source only.
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {}, {{"spin", {"velocity"}},
                                                                                {"quarter", {"velocity"}}});
    Database db;
    EXPECT_EQ(db.find<std::string>("/Variables/mesh/rotor-wall/velocity/ReferenceFrame"), "spin");
    EXPECT_EQ(db.find<std::string>("/Variables/mesh/rotor-wall/velocity/ReferenceSourceVariable"),
              "velocity-frame-spin");
    // quarter was visited all the same: its variant got the type description, but the Reference
    // items of the way back go to the variable and not to the variant.
    EXPECT_TRUE(db.exists("/Variables/mesh/rotor-wall/velocity-frame-quarter/TensorType"));
    EXPECT_FALSE(db.exists("/Variables/mesh/rotor-wall/velocity-frame-quarter/ReferenceFrame"));
}

TEST_F(TransformationRecipes, EmptyFrameNameIsStoredLikeAnyOther) {
    setNodeZonesTransformationRecipes<double>({""});
    Database db;
    EXPECT_EQ(recipeName(db.find<RecipeFunction>("/mesh/nodes/recipe/node-coord-frame-")), positionsTo);
    EXPECT_EQ(db.find<std::string>("/Variables/mesh/nodes/node-coord-frame-/ReferenceFrame"), "");
}

TEST_F(TransformationRecipes, CellZoneWithoutSolverNodeZoneFailsAfterItsFaceZones) {
    // The stator's face zone has no solver node zone of its own, so the item removed here is asked
    // for only by the cell setter, after it has finished the cell zone and the face zone. Nothing
    // is rolled back, so all those lines remain, and /mesh/stator-nodes gets none.
    Database().remove("/mesh/stator/solver-node-zone");
    const Lines lines = writtenBeforeError<Database::NotFound>(
        "Exception: NotFound: find: /mesh/stator/solver-node-zone at /",
        [] { setCellZoneTransformationRecipes<double>("/mesh/stator", {{"spin", {"velocity"}}}, {}); });
    Lines expected = {"/mesh/stator/recipe dir", "/mesh/stator-interface/recipe dir"};
    append(expected, toFrameDeclarations("/mesh/stator", cellGeometry, "spin", {"velocity"}));
    append(expected, toFrameDeclarations("/mesh/stator-interface", faceGeometry, "spin", {"velocity"}));
    EXPECT_EQ(lines, sorted(expected));
}

TEST_F(TransformationRecipes, VariableWithoutDataTypeFailsKeepingWhatWasCopied) {
    Database().remove("/Variables/mesh/rotor/velocity/DataType");
    const Lines lines = writtenBeforeError<Database::NotFound>(
        "Exception: NotFound: find: DataType at /Variables/mesh/rotor/velocity/", [] {
            setCellZoneTransformationRecipes<double>("/mesh/rotor", {{"rotor", {"harmonic", "velocity"}}},
                                                               {});
        });
    // Variables are taken in the order listed, so harmonic is complete. For velocity the variant's
    // directory and TensorType were written before the missing DataType stopped the copy; its
    // recipe and Reference items would have come later. The face zones are not reached.
    Lines expected = {"/mesh/rotor/recipe dir", "/Variables/mesh/rotor/velocity-frame-rotor dir",
                      "/Variables/mesh/rotor/velocity-frame-rotor/TensorType 'Vector'"};
    append(expected, toFrameDeclarations("/mesh/rotor", cellGeometry, "rotor", {"harmonic"}));
    EXPECT_EQ(lines, sorted(expected));
}

TEST_F(TransformationRecipes, MissingFaceZoneListFailsAfterTheZonesOwnDeclarations) {
    // The cell setter declares its own zone before it asks for the list, so the centroid variant
    // stays and no face or node zone appears.
    Database().remove("/face-zones");
    const Lines lines = writtenBeforeError<Database::NotFound>(
        "Exception: NotFound: find: /face-zones at /",
        [] { setCellZoneTransformationRecipes<double>("/mesh/rotor", {{"spin", {}}}, {}); });
    Lines expected = {"/mesh/rotor/recipe dir"};
    append(expected, toFrameDeclarations("/mesh/rotor", cellGeometry, "spin", {}));
    EXPECT_EQ(lines, sorted(expected));
}

TEST_F(TransformationRecipes, VariableCataloguedOnlyUnderTheCellZoneFailsInTheSolverNodeZone) {
    // Each zone's variables are described from its own catalogue entries, not from the cell
    // zone's, so the entry removed here is missed only when the solver node zone is reached.
    Database().remove("/Variables/mesh/stator-nodes/velocity");
    const Lines lines = writtenBeforeError<Database::NotFound>(
        "Exception: NotFound: ", [] {
            setCellZoneTransformationRecipes<double>("/mesh/stator", {{"spin", {"velocity"}}}, {});
        });
    // The solver node zone got its node-coordinate variant before the failure.
    Lines expected = {"/mesh/stator/recipe dir", "/mesh/stator-interface/recipe dir", "/mesh/stator-nodes/recipe dir",
                      "/Variables/mesh/stator-nodes/velocity-frame-spin dir"};
    append(expected, toFrameDeclarations("/mesh/stator", cellGeometry, "spin", {"velocity"}));
    append(expected, toFrameDeclarations("/mesh/stator-interface", faceGeometry, "spin", {"velocity"}));
    append(expected, toFrameDeclarations("/mesh/stator-nodes", nodeGeometry, "spin", {}));
    EXPECT_EQ(lines, sorted(expected));
}

TEST_F(TransformationRecipes, WrongTypedNodeZoneListIsRefused) {
    Database db;
    db.remove("/node-zones");
    db.get<std::string>("/node-zones") = "/mesh/nodes";
    // Unlike a missing list, one of another type is an error, and it is raised before the first
    // zone is touched, so nothing is written.
    EXPECT_EQ(writtenBeforeError<Database::WrongType>(
                  "Exception: WrongType: find<vector<string>>: /node-zones, found: string at /",
                  [] { setNodeZonesTransformationRecipes<double>({"rotor"}); }),
              Lines{});
}

TEST_F(TransformationRecipes, EverySetterOpensItsTracerScope) {
    using kernel::tracer::TracerAndProfiler;
    // The profiler's records are shared by the whole process: the reset before drops what earlier
    // tests counted, the one after leaves nothing for later ones. Recording is switched off before
    // the report is taken.
    TracerAndProfiler::reset();
    TracerAndProfiler::enable(true);
    setCellZoneTransformationRecipes<double>("/mesh/rotor", {{"rotor", {}}}, {});
    setNodeZonesTransformationRecipes<double>({"rotor"});
    TracerAndProfiler::enable(false);
    std::ostringstream report;
    TracerAndProfiler::report(report);
    TracerAndProfiler::reset();

    // "calls total mean  function (file:line)" -> calls by "function (file:line)".
    std::map<std::string, int> calls;
    std::istringstream lines(report.str());
    std::string header;
    std::getline(lines, header);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream row(line);
        int count = 0;
        std::string total, mean, function;
        // total and mean are read as single words just to get past them; std::ws then skips the
        // padding, so that getline takes the function together with the blank before its bracket.
        row >> count >> total >> mean >> std::ws;
        std::getline(row, function);
        // The key contains the place of each scope in its source, so moving a scope in
        // setTransformationRecipes means changing the numbers expected below. The node zones'
        // setter does its work without the solver node zone's function, which is why that one is
        // counted twice and not three times.
        calls[function] = count;
    }
    // The solver node zone is reached from the face zone and from the cell zone.
    EXPECT_EQ(calls, (std::map<std::string, int>{
                         {"setCellZoneTransformationRecipes (GeomUtil/src/setTransformationRecipes:207)", 1},
                         {"setFaceZoneTransformationRecipes (GeomUtil/src/setTransformationRecipes:128)", 1},
                         {"setNodeZonesTransformationRecipes (GeomUtil/src/setTransformationRecipes:275)", 1},
                         {"setSolverNodeZoneTransformationRecipes (GeomUtil/src/setTransformationRecipes:63)", 2},
                     }));
}

}  // namespace
}  // namespace recipes_test
