// Test support: a small mesh in the store and frames in the double registry.
//
//   /mesh/rotor, /mesh/stator          cell zones (3 and 2 cells)
//   /mesh/rotor-interface              face zone, "neighbor0" /mesh/rotor,
//                                      solver node zone /mesh/rotor-nodes
//   /mesh/stator-interface             face zone, "neighbor0" /mesh/stator,
//                                      no solver node zone
//   /mesh/rotor-wall                   face zone, "neighbor0" "/mesh/rotor/"
//                                      (trailing "/": not the rotor's)
//   /mesh/nodes                        node zone listed in "/node-zones"
//   /mesh/rotor-nodes, /mesh/stator-nodes   solver node zones
//
// Every zone has "size" and its global geometric arrays; the cell, face and
// solver node zones hold the real variable "velocity" (no "HarmonicIndex")
// and the complex "harmonic" ("HarmonicIndex" 1), catalogued in each zone.
// The stator also holds the host's rotor-frame variants of both, from which
// it computes its own variables back. Frames: "rotor" (a turn about a
// skewed axis, off-centre origin), "spin" (about z, origin on the axis) and
// "quarter" (90 degrees about z, origin (1, 0, 0)), each with its
// definition kept for expectations that do not ask the registry.
#pragma once

#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Transform.h>
#include <GeomUtil/TransformationRecipes.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace recipes_test {

using Real = Vector<double, 3>;
using Complex = Vector<std::complex<double>, 3>;
template <class E>
using Elements = Array<E, DataArray<E>>;
using geomutil::FrameVariables;

/// Rotation matrix about the unit vector `axis` by `angle` (Rodrigues).
SquareTensor<double, 3> rotationAbout(const Real& axis, double angle);

/// Component by component: the same bits, or a NaN where `expected` holds
/// one (the sign and payload of a NaN are not reproducible, so not compared).
::testing::AssertionResult sameBits(const std::vector<Real>& expected, const std::vector<Real>& actual);
::testing::AssertionResult sameBits(const std::vector<Complex>& expected, const std::vector<Complex>& actual);

/// Every element mapped one by one with the transform's own members.
std::vector<Real> mappedPositions(const geomutil::Transform<double>& t, const std::vector<Real>& values);
template <class E>
std::vector<E> mappedVectors(const geomutil::Transform<double>& t, const std::vector<E>& values) {
    std::vector<E> out;
    for (const E& v : values) out.push_back(t.transformVariable(v));
    return out;
}

/// A frame as a test registers it, kept apart from the registry so that an
/// expectation can be worked out without asking the registry.
struct FrameDefinition {
    SquareTensor<double, 3> rotation;  // row-major; a vector v turns into rotation v
    Real origin;
};

/// What each recipe function must do, from the definition alone.
enum class Mapping {
    positionsToFrame,  // p -> R p + origin
    vectorsToFrame,    // v -> R v
    vectorsFromFrame,  // v -> R^T v, the inverse turn
};

/// Element by element, `actual` equals `source` mapped with the definition's
/// matrix and origin, within 1e-14 of the element's scale (its largest
/// component, plus the origin's for positions). Complex elements map their
/// real and imaginary parts apart. Elements with a component that is not
/// finite or beyond 1e300 are skipped: the quaternion's products may
/// overflow there, and the bit-for-bit checks cover them.
::testing::AssertionResult mappedAsDefined(const FrameDefinition& frame, Mapping mapping,
                                           const std::vector<Real>& source, const std::vector<Real>& actual);
::testing::AssertionResult mappedAsDefined(const FrameDefinition& frame, Mapping mapping,
                                           const std::vector<Complex>& source, const std::vector<Complex>& actual);

class MeshFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// An array of the host: created (or replaced) holding `values`.
    template <class E>
    static void putArray(const std::string& path, const std::vector<E>& values) {
        Database db;
        if (db.exists(path)) db.remove(path);
        const ArrayHandle<Elements<E>> array = db.get<Elements<E>>(path, values.size());
        for (std::size_t i = 0; i < values.size(); ++i) array->data[i] = values[i];
    }

    /// The elements of the array as stored, without computing anything.
    template <class E>
    static std::vector<E> stored(const std::string& path) {
        Database db;
        const ArrayHandle<Elements<E>> array = db.find<Elements<E>>(path, 0, false);
        return std::vector<E>(array->data, array->data + array->count);
    }

    /// The elements as a host reads them: through getComputedArray.
    template <class E>
    static std::vector<E> computed(const std::string& zone, const std::string& name, std::uint64_t n = 0) {
        const ArrayHandle<Elements<E>> array = getComputedArray<E>(zone, name, n, false);
        return std::vector<E>(array->data, array->data + array->count);
    }

    /// A catalogue entry with a type description and optional harmonic index.
    static void catalogue(const std::string& zone, const std::string& variable, const std::string& dataType,
                          const std::string& quantity, std::optional<int> harmonicIndex);

    /// Registers (or replaces) the frame in the double registry and keeps its
    /// definition for definitionOf.
    void defineFrame(const std::string& name, const FrameDefinition& definition);
    const FrameDefinition& definitionOf(const std::string& name) const { return definitions.at(name); }

    /// The transform a recipe function asks the registry for.
    static geomutil::Transform<double> toFrame(const std::string& frame, bool positions);
    static geomutil::Transform<double> fromFrame(const std::string& frame);

    /// Deterministic sample elements, different for every `seed`.
    static std::vector<Real> realSamples(std::size_t n, int seed);
    static std::vector<Complex> complexSamples(std::size_t n, int seed);

    geomutil::ReferenceFrameDB<double>* frames = nullptr;

private:
    std::map<std::string, FrameDefinition> definitions;
};

}  // namespace recipes_test
