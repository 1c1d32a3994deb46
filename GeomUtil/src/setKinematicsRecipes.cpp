// The kinematic recipe setters: declaration of the velocities and
// accelerations of moving frames for cell, face, node and solver node zones,
// in the style of the frame-variant setters (setTransformationRecipes.cpp):
// recipes stored in the zone's "recipe" directory, catalogue entries under
// "/Variables", nothing computed, nothing caught.
#include <GeomUtil/KinematicsRecipes.h>

#include "FrameVariableMetadata.h"
#include "KinematicRecipeFunctions.h"
#include "RecipeFunctions.h"

#include <Kernel/Containers/Lookup.h>
#include <Kernel/Containers/RecipeFunction.h>
#include <Kernel/Database.h>
#include <Kernel/TracerAndProfiler.h>

#include <string>
#include <vector>

namespace geomutil {
namespace {

using internal::Positions;

constexpr const char* tracedFile = "GeomUtil/src/setKinematicsRecipes";

using StringList = std::vector<std::string>;

/// The recipes of one zone kind's velocity arrays.
struct VelocityRecipes {
    RecipeFunction relative, complexRelative, absolute, complexAbsolute;
};

template <Positions p>
constexpr VelocityRecipes velocityRecipes{internal::computeRelativeVelocity<p>,
                                          internal::computeComplexRelativeVelocity<p>,
                                          internal::computeAbsoluteVelocity<p>,
                                          internal::computeComplexAbsoluteVelocity<p>};

/// What the zone kind brings: its positions and the recipes reading them.
struct ZoneKind {
    Positions positions;
    const VelocityRecipes& velocities;
};

constexpr ZoneKind centroidZone{Positions::centroid, velocityRecipes<Positions::centroid>};
constexpr ZoneKind nodeZone{Positions::nodeCoord, velocityRecipes<Positions::nodeCoord>};

std::string gridVelocityName(const std::string& frame) { return "grid-velocity-of-" + frame; }
std::string centrifugalName(const std::string& frame) { return "centrifugal-of-" + frame; }
std::string eulerName(const std::string& frame) { return "euler-of-" + frame; }
std::string relativeName(const std::string& u, const std::string& frame) { return u + "-relative-to-" + frame; }
std::string coriolisName(const std::string& u, const std::string& frame) { return u + "-coriolis-of-" + frame; }

Database openRecipeDirectory(const std::string& zone) {
    Database recipes(zone);
    recipes.makeDirAndParents("recipe");
    recipes.changeDir("recipe");
    return recipes;
}

void storeRecipe(Database& recipes, const std::string& array, RecipeFunction recipe) {
    recipes.get<RecipeFunction>(array) = recipe;
}

void setReferences(Database& root, const std::string& entry, const std::string& frame, const std::string& source) {
    root.get<std::string>(entry + "/ReferenceFrame") = frame;
    root.get<std::string>(entry + "/ReferenceSourceVariable") = source;
}

/// The variant `array` + "-frame-" + F of a computed array, mapped with F's
/// rotation as a variable's variant is, with `array`'s type description.
void declareFrameComponents(Database& root, Database& recipes, const std::string& zone, const std::string& frame,
                            const std::string& array, bool complex) {
    const std::string variant = internal::frameVariantName(array, frame);
    const std::string variantEntry = internal::catalogueEntry(zone, variant);
    internal::copyVariableMetadata(internal::catalogueEntry(zone, array), variantEntry);
    storeRecipe(recipes, variant,
                complex ? internal::transformComplexVectorsToFrame : internal::transformVectorsToFrame);
    setReferences(root, variantEntry, frame, array);
}

/// A real vector array computed from the zone's positions with F's motion,
/// and its variant in F's components.
void declareMotionArray(Database& root, Database& recipes, const std::string& zone, const ZoneKind& kind,
                        const std::string& frame, const std::string& array, const char* quantity,
                        RecipeFunction recipe) {
    const std::string entry = internal::catalogueEntry(zone, array);
    storeRecipe(recipes, array, recipe);
    root.makeDirAndParents(entry);
    root.get<std::string>(entry + "/TensorType") = "Vector";
    root.get<std::string>(entry + "/DataType") = "Real";
    root.get<std::string>(entry + "/QuantityType") = quantity;
    setReferences(root, entry, frame, internal::positionsName(kind.positions));
    declareFrameComponents(root, recipes, zone, frame, array, false);
}

bool isComplexVariable(Database& root, const std::string& entry) {
    return internal::isComplexDataType(root.find<std::string>(entry + "/DataType"));
}

/// U + "-relative-to-" + F from U, with U's type description, and its variant.
/// Returns whether U is complex.
bool declareRelativeVelocity(Database& root, Database& recipes, const std::string& zone, const ZoneKind& kind,
                             const std::string& frame, const std::string& u) {
    const std::string relative = relativeName(u, frame);
    const std::string entry = internal::catalogueEntry(zone, u);
    const std::string relativeEntry = internal::catalogueEntry(zone, relative);
    internal::copyVariableMetadata(entry, relativeEntry);
    const bool complex = isComplexVariable(root, entry);
    storeRecipe(recipes, relative, complex ? kind.velocities.complexRelative : kind.velocities.relative);
    setReferences(root, relativeEntry, frame, u);
    declareFrameComponents(root, recipes, zone, frame, relative, complex);
    return complex;
}

/// U + "-coriolis-of-" + F from U's relative velocity (declared with it).
void declareCoriolis(Database& root, Database& recipes, const std::string& zone, const ZoneKind& kind,
                     const std::string& frame, const std::string& u) {
    const bool complex = declareRelativeVelocity(root, recipes, zone, kind, frame, u);
    const std::string coriolis = coriolisName(u, frame);
    const std::string coriolisEntry = internal::catalogueEntry(zone, coriolis);
    internal::copyVariableMetadata(internal::catalogueEntry(zone, u), coriolisEntry);
    storeRecipe(recipes, coriolis, complex ? internal::computeComplexCoriolis : internal::computeCoriolis);
    setReferences(root, coriolisEntry, frame, relativeName(u, frame));
    declareFrameComponents(root, recipes, zone, frame, coriolis, complex);
}

/// U computed back from the host's U + "-relative-to-" + F, as a variable is
/// computed back from its frame variant: U's entry gets the references, the
/// relative velocity's entry U's type description.
void declareAbsoluteVelocity(Database& root, Database& recipes, const std::string& zone, const ZoneKind& kind,
                             const std::string& frame, const std::string& u) {
    const std::string relative = relativeName(u, frame);
    const std::string entry = internal::catalogueEntry(zone, u);
    internal::copyVariableMetadata(entry, internal::catalogueEntry(zone, relative));
    const bool complex = isComplexVariable(root, entry);
    storeRecipe(recipes, u, complex ? kind.velocities.complexAbsolute : kind.velocities.absolute);
    setReferences(root, entry, frame, relative);
}

/// phi + "-relative-to-" + F of a face zone's flux phi, with phi's type
/// description. A scalar: the same in every frame's components, so it has
/// no "-frame-" variant.
void declareRelativeFlux(Database& root, Database& recipes, const std::string& zone, const std::string& frame,
                         const std::string& phi) {
    const std::string relative = relativeName(phi, frame);
    const std::string relativeEntry = internal::catalogueEntry(zone, relative);
    internal::copyVariableMetadata(internal::catalogueEntry(zone, phi), relativeEntry);
    storeRecipe(recipes, relative, internal::computeRelativeFlux);
    setReferences(root, relativeEntry, frame, phi);
}

/// Whether the zone has face areas: only face zones declare relative fluxes
/// (the cell setter hands them on to its face zones).
enum class Fluxes { ignored, declared };

void declareZone(Database& root, Database& recipes, const std::string& zone, const ZoneKind& kind,
                 const FrameKinematics& kinematics, Fluxes fluxes) {
    for (const auto& [frame, wanted] : kinematics) {
        if (wanted.gridVelocity)
            declareMotionArray(root, recipes, zone, kind, frame, gridVelocityName(frame), "Velocity",
                               internal::computeGridVelocity);
        if (wanted.centrifugal)
            declareMotionArray(root, recipes, zone, kind, frame, centrifugalName(frame), "Acceleration",
                               internal::computeCentrifugal);
        if (wanted.euler)
            declareMotionArray(root, recipes, zone, kind, frame, eulerName(frame), "Acceleration",
                               internal::computeEuler);
        for (const std::string& u : wanted.relativeVelocities)
            declareRelativeVelocity(root, recipes, zone, kind, frame, u);
        for (const std::string& u : wanted.coriolis) declareCoriolis(root, recipes, zone, kind, frame, u);
        for (const std::string& u : wanted.absoluteVelocities)
            declareAbsoluteVelocity(root, recipes, zone, kind, frame, u);
        if (fluxes == Fluxes::declared)
            for (const std::string& phi : wanted.relativeFluxes) declareRelativeFlux(root, recipes, zone, frame, phi);
    }
}

/// The solver node zone of a cell or face zone, named by its
/// "solver-node-zone" item (Database::NotFound when missing).
void setSolverNodeZoneKinematicsRecipes(const std::string& zone, const FrameKinematics& kinematics) {
    const kernel::tracer::TracerAndProfiler trace(false, "setSolverNodeZoneKinematicsRecipes", tracedFile, __LINE__,
                                                  std::string());
    Database root;
    const std::string solverNodeZone = root.find<std::string>(zone + "/solver-node-zone");
    Database recipes = openRecipeDirectory(solverNodeZone);
    declareZone(root, recipes, solverNodeZone, nodeZone, kinematics, Fluxes::ignored);
}

}  // namespace
}  // namespace geomutil

using namespace geomutil;

template <class T>
void setFaceZoneKinematicsRecipes(const std::string& zone, const FrameKinematics& kinematics) {
    const kernel::tracer::TracerAndProfiler trace(false, "setFaceZoneKinematicsRecipes", tracedFile, __LINE__,
                                                  std::string());
    Database root;
    Database recipes = openRecipeDirectory(zone);
    declareZone(root, recipes, zone, centroidZone, kinematics, Fluxes::declared);
    if (recipes.exists(zone + "/solver-node-zone")) setSolverNodeZoneKinematicsRecipes(zone, kinematics);
}

template <class T>
void setCellZoneKinematicsRecipes(const std::string& zone, const FrameKinematics& kinematics) {
    const kernel::tracer::TracerAndProfiler trace(false, "setCellZoneKinematicsRecipes", tracedFile, __LINE__,
                                                  std::string());
    Database root;
    Database recipes = openRecipeDirectory(zone);
    declareZone(root, recipes, zone, centroidZone, kinematics, Fluxes::ignored);

    // A copy: the face setter inserts items.
    const StringList faceZones = root.find<StringList>("/face-zones");
    for (const std::string& faceZone : faceZones)
        if (root.find<std::string>(faceZone + "/neighbor0") == zone)
            setFaceZoneKinematicsRecipes<T>(faceZone, kinematics);
    setSolverNodeZoneKinematicsRecipes(zone, kinematics);
}

template <class T>
void setNodeZonesKinematicsRecipes(const FrameKinematics& kinematics) {
    const kernel::tracer::TracerAndProfiler trace(false, "setNodeZonesKinematicsRecipes", tracedFile, __LINE__,
                                                  std::string());
    Database root;
    if (!root.exists("/node-zones")) return;
    const StringList nodeZones = root.find<StringList>("/node-zones");
    for (const std::string& zone : nodeZones) {
        Database recipes = openRecipeDirectory(zone);
        declareZone(root, recipes, zone, nodeZone, kinematics, Fluxes::ignored);
    }
}

template GEOMUTIL_API void setCellZoneKinematicsRecipes<double>(const std::string&, const FrameKinematics&);
template GEOMUTIL_API void setFaceZoneKinematicsRecipes<double>(const std::string&, const FrameKinematics&);
template GEOMUTIL_API void setNodeZonesKinematicsRecipes<double>(const FrameKinematics&);
