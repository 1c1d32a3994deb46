// A frame-related array the recipe setters declared, as the host learns it
// after they ran: its name from the zone's "recipe" directory, its frame,
// source and number type from its catalogue entry under "/Variables".
//
// The rest is the host's own knowledge of its data: which of its arrays are
// geometry, which hold positions, and which of its variables it supplies in
// a frame and has computed back to the global frame.
#pragma once

#include "RotorStatorMesh.h"

#include <cstdint>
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

/// What a kinematic array holds of its frame's motion (Omega, centre c) at
/// the zone's positions x, for the velocity U where it has one.
enum class Kinematic {
    GridVelocity,      ///< Omega x (x - c)
    RelativeVelocity,  ///< w = U - Omega x (x - c)
    Coriolis,          ///< 2 Omega x w
    Centrifugal,       ///< Omega x (Omega x (x - c))
    Euler,             ///< dOmega/dt x (x - c)
};

/// One array computed by a recipe.
struct Variant {
    const Zone* zone = nullptr;
    std::string name;    ///< the array read
    std::string source;  ///< the array it is computed from ("ReferenceSourceVariable")
    std::string frame;   ///< the frame it is mapped to or from ("ReferenceFrame")
    VariantKind kind = VariantKind::Vector;
    bool fromFrame = false;              ///< a global array computed back from its frame variant
    std::optional<Geometric> geometric;  ///< set for variants of the zone's geometry
    std::optional<Kinematic> kinematic;  ///< set for arrays of the frame's motion
    bool inFrame = false;                ///< kinematic arrays: in the frame's components, not the global ones
    std::string velocity;                ///< kinematic arrays of a velocity: that velocity U

    std::string path() const { return zone->path + "/" + name; }
};

/// The array `name` that has a recipe in `zone`, described from its
/// catalogue entry. Throws Database::NotFound when the entry lacks an item.
Variant describeVariant(const Zone& zone, const std::string& name);

/// The elements of all the arrays together.
std::uint64_t elementCount(const std::vector<Variant>& variants);

}  // namespace demo
