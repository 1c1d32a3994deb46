// The demo's recipe declarations.
#include "RecipePlan.h"

#include "HostVariables.h"

#include <algorithm>

namespace demo {
namespace {

// Reads only the complex flag of the variable, so Position never comes from here; addVariants
// gives that kind to geometry alone.
VariantKind kindOf(const std::string& variable) {
    return hostVariable(variable).complex ? VariantKind::Complex : VariantKind::Vector;
}

}  // namespace

// Keeps Zone pointers into the mesh, both in the maps and in variants_, so the mesh must outlive
// the plan.
RecipePlan::RecipePlan(const RotorStatorMesh& mesh) : frames_{"rotor", "stator"} {
    // "stator" has no variables but must stay as a key: addVariants walks the keys, and each one
    // brings variants of the zone's geometry.
    const geomutil::FrameVariables toFrame = {{"rotor", {"velocity", "velocity-h1"}}, {"stator", {}}};
    for (const Zone* zone : mesh.zones(ZoneRole::CellZone)) {
        geomutil::FrameVariables fromFrame;
        if (!zone->rotating) fromFrame["rotor"] = {"rotor-wake"};
        cellZones_.push_back({zone, toFrame, fromFrame});
    }
    for (const char* wall : {"/mesh/faces/rotor-hub", "/mesh/faces/rotor-shroud"})
        faceZones_.push_back({&mesh.zone(wall), {{"rotor", {"wall-shear"}}}, {}});

    // What each zone ends up with: a cell zone's maps reach its face zones
    // (by "neighbor0") and its solver node zone.
    for (const ZoneMaps& cell : cellZones_) {
        addVariants(*cell.zone, cell.toFrame, cell.fromFrame);
        for (const Zone* face : mesh.zones(ZoneRole::FaceZone))
            if (face->neighbor0 == cell.zone->path) addVariants(*face, cell.toFrame, cell.fromFrame);
        // Throws std::out_of_range if the cell zone's link matches no zone path.
        addVariants(mesh.zone(cell.zone->solverNodeZone), cell.toFrame, cell.fromFrame);
    }
    // The cell loop has already listed these walls' geometry in the rotor frame, so only
    // "wall-shear-frame-rotor" is new here.
    for (const ZoneMaps& face : faceZones_) addVariants(*face.zone, face.toFrame, face.fromFrame);
    geomutil::FrameVariables nodeFrames;
    // operator[] inserts the frame with an empty variable list; that insertion is the whole
    // purpose of the statement.
    for (const std::string& frame : frames_) nodeFrames[frame];
    for (const Zone* node : mesh.zones(ZoneRole::NodeZone)) addVariants(*node, nodeFrames, {});
}

void RecipePlan::addVariants(const Zone& zone, const geomutil::FrameVariables& toFrame,
                             const geomutil::FrameVariables& fromFrame) {
    auto add = [&](Variant variant) {
        // Zone and array name together identify a variant. The first entry wins, so a later one
        // with another source or kind is dropped.
        const bool known = std::any_of(variants_.begin(), variants_.end(), [&](const Variant& v) {
            return v.zone == variant.zone && v.name == variant.name;
        });
        if (!known) variants_.push_back(std::move(variant));
    };
    for (const auto& [frame, variables] : toFrame) {
        for (Geometric which : zone.geometricArrays()) {
            const std::string source = arrayName(which);
            // For example, "centroid" in frame "rotor" is listed as "centroid-frame-rotor" with
            // source "centroid" and kind Position, while "area" becomes a Vector.
            add({&zone, source + "-frame-" + frame, source, frame,
                 isPosition(which) ? VariantKind::Position : VariantKind::Vector, false, which});
        }
        for (const std::string& variable : variables)
            add({&zone, variable + "-frame-" + frame, variable, frame, kindOf(variable), false, std::nullopt});
    }
    // Name and source swap places in this direction: "rotor-wake" is the array read and
    // "rotor-wake-frame-rotor" the one it is computed from.
    for (const auto& [frame, variables] : fromFrame)
        for (const std::string& variable : variables)
            add({&zone, variable, variable + "-frame-" + frame, frame, kindOf(variable), true, std::nullopt});
}

// Passes on the same maps that the constructor listed variants from, so a change to a map reaches
// both the declarations and the list.
void RecipePlan::declare() const {
    for (const ZoneMaps& cell : cellZones_)
        setCellZoneTransformationRecipes<double>(cell.zone->path, cell.toFrame, cell.fromFrame);
    for (const ZoneMaps& face : faceZones_)
        setFaceZoneTransformationRecipes<double>(face.zone->path, face.toFrame, face.fromFrame);
    setNodeZonesTransformationRecipes<double>(frames_);
}

}  // namespace demo
