// The host's flow variables: their catalogue entries under "/Variables" and
// their global-frame arrays, in every zone that carries them.
//
// - "velocity" (real) and "velocity-h1" (complex, the first harmonic of the
//   unsteady velocity, "HarmonicIndex" 1) on every cell, face and solver node
//   zone: the recipe setters hand a cell zone's variable lists on to its face
//   zones and its solver node zone, so each of them needs the variable too.
// - "rotor-wake" on the stator side: the rotor's wake is modelled in the
//   rotor frame, so the host stores "rotor-wake-frame-rotor" and lets the
//   library compute the global "rotor-wake" back from it.
// - "wall-shear" on the rotor's walls only, declared with the face setter.
//
// The values are smooth analytic fields of the zone's positions at rotor
// angle 0. A solver would update them every step; here they stay as written,
// so what changes between steps is only the frame and the rotor's geometry.
#pragma once

#include "RotorStatorMesh.h"

#include <optional>
#include <string>
#include <vector>

namespace demo {

/// A host variable and its type description in the catalogue.
struct HostVariable {
    std::string name;
    bool complex = false;              ///< "DataType" "Complex", else "Real"
    std::optional<int> harmonicIndex;  ///< "HarmonicIndex", when the variable has one
    std::string quantity;              ///< "QuantityType"
};

/// The variables of the case, in the order above.
const std::vector<HostVariable>& hostVariables();
/// The variable called `name`; throws std::out_of_range if there is none.
const HostVariable& hostVariable(const std::string& name);
/// Whether the zone carries the variable (catalogue entry and array).
bool zoneCarries(const Zone& zone, const HostVariable& variable);

/// Writes the catalogue entries and arrays of every variable in every zone
/// that carries it. For "rotor-wake" the array written is its rotor-frame
/// variant.
void writeHostVariables(const RotorStatorMesh& mesh);

}  // namespace demo
