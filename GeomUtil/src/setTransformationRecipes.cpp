// The recipe setters: declaration of frame variants for cell, face, node and
// solver node zones.
//
// Every setter is built from the same steps: open the zone's "recipe"
// directory, store a recipe function under an array's name, and write the
// array's catalogue entry. Nothing is computed here; getComputedArray runs
// the stored functions when the arrays are read. Nothing is caught either:
// a database error leaves the setter with everything written before it in
// place (the host sees the error and the partial declaration).
#include <GeomUtil/TransformationRecipes.h>

#include "FrameVariableMetadata.h"
#include "RecipeFunctions.h"

#include <Kernel/Containers/Lookup.h>
#include <Kernel/Containers/RecipeFunction.h>
#include <Kernel/Database.h>
#include <Kernel/TracerAndProfiler.h>

#include <span>
#include <string>
#include <vector>

namespace geomutil {
namespace {

using internal::Direction;

// The file name the tracer reports for every setter, whatever the build tree.
constexpr const char* tracedFile = "GeomUtil/src/setTransformationRecipes";

using StringList = std::vector<std::string>;

/// A geometric array of a zone kind and the recipe of its frame variants.
struct GeometricArray {
    const char* name;
    RecipeFunction recipe;
};

constexpr GeometricArray cellGeometry[] = {
    {"centroid", internal::transformPositionsToFrame},
};
constexpr GeometricArray faceGeometry[] = {
    {"centroid", internal::transformPositionsToFrame},
    {"area", internal::transformVectorsToFrame},
    {"nVector", internal::transformVectorsToFrame},
    {"fe-area", internal::transformVectorsToFrame},
};
constexpr GeometricArray nodeGeometry[] = {
    {"node-coord", internal::transformPositionsToFrame},
};

/// A handle whose current directory is zone + "/recipe", created if missing.
Database openRecipeDirectory(const std::string& zone) {
    Database recipes(zone);
    recipes.makeDirAndParents("recipe");
    recipes.changeDir("recipe");
    return recipes;
}

/// Stores `recipe` under `array` in the recipe directory, replacing any
/// recipe stored there before.
void storeRecipe(Database& recipes, const std::string& array, RecipeFunction recipe) {
    recipes.get<RecipeFunction>(array) = recipe;
}

void declareGeometricVariant(Database& recipes, const std::string& zone, const GeometricArray& geometric,
                             const std::string& frame) {
    storeRecipe(recipes, internal::frameVariantName(geometric.name, frame), geometric.recipe);
    internal::setFrameVariableMetadata(zone, geometric.name, frame);
}

/// The recipe that maps a listed variable in `direction`, by the
/// "TensorType" and "DataType" of its own entry: tensors as R T R^T, anything
/// else as vectors.
RecipeFunction variableRecipe(Database& root, const std::string& entry, Direction direction) {
    using internal::ElementShape;
    const ElementShape shape = internal::elementShapeOf(root.find<std::string>(entry + "/TensorType"));
    const bool complex = internal::isComplexDataType(root.find<std::string>(entry + "/DataType"));
    const bool toFrame = direction == Direction::toFrame;
    switch (shape) {
        case ElementShape::tensor:
            if (toFrame) return complex ? internal::transformComplexTensorsToFrame : internal::transformTensorsToFrame;
            return complex ? internal::transformComplexTensorsFromFrame : internal::transformTensorsFromFrame;
        case ElementShape::symmTensor:
            if (toFrame)
                return complex ? internal::transformComplexSymmTensorsToFrame : internal::transformSymmTensorsToFrame;
            return complex ? internal::transformComplexSymmTensorsFromFrame : internal::transformSymmTensorsFromFrame;
        case ElementShape::vector: break;
    }
    if (toFrame) return complex ? internal::transformComplexVectorsToFrame : internal::transformVectorsToFrame;
    return complex ? internal::transformComplexVectorsFromFrame : internal::transformVectorsFromFrame;
}

/// Declares how the variable S and its variant S + "-frame-" + F depend on
/// each other: to the frame the variant is computed from S, from the frame S
/// itself is computed back from the variant. The variant's entry gets S's
/// type description either way; the computed array gets the recipe and its
/// entry the reference items. The recipe follows S's own "TensorType" and
/// "DataType".
void declareFrameVariable(Database& root, Database& recipes, const std::string& zone, const std::string& frame,
                          const std::string& variable, Direction direction) {
    const std::string variant = internal::frameVariantName(variable, frame);
    const std::string entry = internal::catalogueEntry(zone, variable);
    const std::string variantEntry = internal::catalogueEntry(zone, variant);
    internal::copyVariableMetadata(entry, variantEntry);
    const RecipeFunction recipe = variableRecipe(root, entry, direction);

    const bool toFrame = direction == Direction::toFrame;
    const std::string& computed = toFrame ? variant : variable;
    const std::string& computedEntry = toFrame ? variantEntry : entry;
    storeRecipe(recipes, computed, recipe);
    root.get<std::string>(computedEntry + "/ReferenceFrame") = frame;
    root.get<std::string>(computedEntry + "/ReferenceSourceVariable") = toFrame ? variable : variant;
}

/// What a face zone adds for every frame of the from-frame map: a recipe
/// for its "fe-area-frame-" variant, without a catalogue entry of its own.
enum class FromFrameFeArea { no, yes };

/// The common body of the cell, face and solver node zone setters: per frame
/// of `toFrameVariables` the geometric variants, then the listed variables'
/// variants; per frame of `fromFrameVariables` the listed variables computed
/// back from their variants.
void declareZone(Database& root, Database& recipes, const std::string& zone, std::span<const GeometricArray> geometry,
                 const FrameVariables& toFrameVariables, const FrameVariables& fromFrameVariables,
                 FromFrameFeArea feArea) {
    for (const auto& [frame, variables] : toFrameVariables) {
        for (const GeometricArray& geometric : geometry) declareGeometricVariant(recipes, zone, geometric, frame);
        for (const std::string& variable : variables)
            declareFrameVariable(root, recipes, zone, frame, variable, Direction::toFrame);
    }
    for (const auto& [frame, variables] : fromFrameVariables) {
        for (const std::string& variable : variables)
            declareFrameVariable(root, recipes, zone, frame, variable, Direction::fromFrame);
        if (feArea == FromFrameFeArea::yes)
            storeRecipe(recipes, internal::frameVariantName("fe-area", frame), internal::transformVectorsToFrame);
    }
}

/// Hands a cell or face zone's declarations on to its solver node zone, named
/// by the zone's "solver-node-zone" item (Database::NotFound when missing,
/// before anything is written). Variables are looked up in the solver node
/// zone's own catalogue.
void setSolverNodeZoneTransformationRecipes(const std::string& zone, const FrameVariables& toFrameVariables,
                                            const FrameVariables& fromFrameVariables) {
    const kernel::tracer::TracerAndProfiler trace(false, "setSolverNodeZoneTransformationRecipes", tracedFile, 63,
                                                  std::string());
    Database root;
    const std::string solverNodeZone = root.find<std::string>(zone + "/solver-node-zone");
    Database recipes = openRecipeDirectory(solverNodeZone);
    declareZone(root, recipes, solverNodeZone, nodeGeometry, toFrameVariables, fromFrameVariables,
                FromFrameFeArea::no);
}

}  // namespace
}  // namespace geomutil

// The exported setters live in the global namespace; everything they are
// built from is this file's part of geomutil.
using namespace geomutil;

template <class T>
void setFaceZoneTransformationRecipes(const std::string& zone, const FrameVariables& toFrameVariables,
                                      const FrameVariables& fromFrameVariables) {
    const kernel::tracer::TracerAndProfiler trace(false, "setFaceZoneTransformationRecipes", tracedFile, 128,
                                                  std::string());
    Database root;
    Database recipes = openRecipeDirectory(zone);
    declareZone(root, recipes, zone, faceGeometry, toFrameVariables, fromFrameVariables, FromFrameFeArea::yes);
    if (recipes.exists(zone + "/solver-node-zone"))
        setSolverNodeZoneTransformationRecipes(zone, toFrameVariables, fromFrameVariables);
}

template <class T>
void setCellZoneTransformationRecipes(const std::string& zone, const FrameVariables& toFrameVariables,
                                      const FrameVariables& fromFrameVariables) {
    const kernel::tracer::TracerAndProfiler trace(false, "setCellZoneTransformationRecipes", tracedFile, 207,
                                                  std::string());
    Database root;
    Database recipes = openRecipeDirectory(zone);
    declareZone(root, recipes, zone, cellGeometry, toFrameVariables, fromFrameVariables, FromFrameFeArea::no);

    // A copy: the face setter inserts items, and the list must not be read
    // through a reference into the store while it does.
    const StringList faceZones = root.find<StringList>("/face-zones");
    for (const std::string& faceZone : faceZones) {
        // Exact match: another cell zone, or this path with a trailing "/",
        // is a different side.
        if (root.find<std::string>(faceZone + "/neighbor0") == zone)
            setFaceZoneTransformationRecipes<T>(faceZone, toFrameVariables, fromFrameVariables);
    }
    setSolverNodeZoneTransformationRecipes(zone, toFrameVariables, fromFrameVariables);
}

template <class T>
void setNodeZonesTransformationRecipes(const std::vector<std::string>& frames) {
    const kernel::tracer::TracerAndProfiler trace(false, "setNodeZonesTransformationRecipes", tracedFile, 275,
                                                  std::string());
    Database root;
    if (!root.exists("/node-zones")) return;
    const StringList nodeZones = root.find<StringList>("/node-zones");
    for (const std::string& nodeZone : nodeZones) {
        Database recipes = openRecipeDirectory(nodeZone);
        for (const std::string& frame : frames) declareGeometricVariant(recipes, nodeZone, nodeGeometry[0], frame);
    }
}

template GEOMUTIL_API void setCellZoneTransformationRecipes<double>(const std::string&, const FrameVariables&,
                                                                    const FrameVariables&);
template GEOMUTIL_API void setFaceZoneTransformationRecipes<double>(const std::string&, const FrameVariables&,
                                                                    const FrameVariables&);
template GEOMUTIL_API void setNodeZonesTransformationRecipes<double>(const std::vector<std::string>&);
