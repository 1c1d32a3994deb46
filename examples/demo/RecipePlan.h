// What the demo declares with the library's three recipe setters, and the
// list of frame-related arrays that the declarations make readable.
//
// Declarations (frames "rotor" and "stator", "rotor" having the alias
// "impeller" in the registries; recipes always name the frame itself, since
// the recipe functions do not resolve aliases):
// - setCellZoneTransformationRecipes for each cell zone, variants of
//   "velocity" and "velocity-h1" in the rotor frame and of the geometry in
//   both frames; the stator zone also computes "rotor-wake" back from
//   "rotor-wake-frame-rotor". The setter hands this on to the zone's face
//   zones and its solver node zone.
// - setFaceZoneTransformationRecipes for the rotor's walls, which alone
//   carry "wall-shear".
// - setNodeZonesTransformationRecipes for the interface node zones of
//   "/node-zones", in both frames.
#pragma once

#include "RotorStatorMesh.h"

#include <GeomUtil/TransformationRecipes.h>

#include <optional>
#include <string>
#include <vector>

namespace demo {

/// How an array's elements are mapped.
enum class VariantKind {
    Position,  ///< rotation and translation
    Vector,    ///< rotation only
    Complex,   ///< rotation of real and imaginary parts
};

/// One array computed by a recipe.
struct Variant {
    const Zone* zone = nullptr;
    std::string name;    ///< the array read
    std::string source;  ///< the array it is computed from
    std::string frame;   ///< frame of the variant
    VariantKind kind = VariantKind::Vector;
    bool fromFrame = false;               ///< a global array computed back from its frame variant
    std::optional<Geometric> geometric;   ///< set for variants of the zone's geometry

    std::string path() const { return zone->path + "/" + name; }
};

/// The declarations of the case.
class RecipePlan {
public:
    explicit RecipePlan(const RotorStatorMesh& mesh);

    /// Declares every recipe with the three setters.
    void declare() const;
    /// Every array the declarations make readable, zone by zone.
    const std::vector<Variant>& variants() const { return variants_; }
    /// The frames recipes are declared for.
    const std::vector<std::string>& frames() const { return frames_; }

private:
    struct ZoneMaps {
        const Zone* zone;
        geomutil::FrameVariables toFrame;
        geomutil::FrameVariables fromFrame;
    };

    void addVariants(const Zone& zone, const geomutil::FrameVariables& toFrame,
                     const geomutil::FrameVariables& fromFrame);

    std::vector<std::string> frames_;
    std::vector<ZoneMaps> cellZones_;
    std::vector<ZoneMaps> faceZones_;  ///< declared directly, beside what the cell zones hand on
    std::vector<Variant> variants_;
};

}  // namespace demo
