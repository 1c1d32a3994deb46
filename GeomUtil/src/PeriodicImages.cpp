// Periodic images: their declaration in a zone, and the check of a declared
// pair on the points of two zones in the store.
#include <GeomUtil/PeriodicImages.h>

#include "FrameVariableMetadata.h"
#include "PeriodicImageRecipes.h"

#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Containers/RecipeFunction.h>
#include <Kernel/Database.h>
#include <Kernel/TracerAndProfiler.h>

#include <algorithm>
#include <stdexcept>

namespace geomutil {
namespace {

using RealVector = Vector<double, 3>;

// Reaching one of these names ends the walk in holdsPositions with true, which selects the
// positions recipe. An array left out of this list is turned as a vector, without the pair's
// centre or shift.
constexpr const char* positionArrays[] = {"centroid", "node-coord"};
// For these arrays the type is taken as a real vector without reading the catalogue, so they need
// no catalogue entry of their own. setPeriodicImageRecipes writes the metadata of their images
// itself.
constexpr const char* geometricArrays[] = {"centroid", "area", "nVector", "fe-area", "node-coord"};

template <std::size_t N>
bool listed(const char* const (&names)[N], const std::string& name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Whether the zone's array `name` holds positions: a geometric position
// array, or an image or frame variant whose source (to any depth) is one.
// The walk follows "ReferenceSourceVariable" of computed arrays only (an
// entry with "ReferenceFrame" whose source is not the array itself computed
// back), and gives up on a cycle.
bool holdsPositions(Database& root, const std::string& zone, std::string name) {
    // The bound is what ends a cycle: at most 64 names are tested, the given one included. A
    // longer chain also ends in false, even if a position array lies at its end.
    for (int depth = 0; depth < 64; ++depth) {
        if (listed(positionArrays, name)) return true;
        const std::string entry = internal::catalogueEntry(zone, name);
        // Both entries are needed to follow a link. An ordinary variable has no source to follow,
        // so the answer for it is false.
        if (!root.exists(entry + "/ReferenceSourceVariable") || !root.exists(entry + "/ReferenceFrame")) return false;
        const std::string source = root.find<std::string>(entry + "/ReferenceSourceVariable");
        const std::string frame = root.find<std::string>(entry + "/ReferenceFrame");
        // An image is named by periodicImageName, not by frameVariantName, so the name test below
        // would wrongly reject it. Its "PeriodicPair" entry exempts it.
        const bool image = root.exists(entry + "/PeriodicPair");
        // A frame variant is named after its source; a variable computed
        // back from its variant names the variant as its source instead.
        if (!image && name != internal::frameVariantName(source, frame)) return false;
        // The parameter was taken by value, so the walk can overwrite it without touching the
        // caller's string.
        name = source;
    }
    return false;
}

std::string pairText(const std::string& pair) { return "periodic pair \"" + pair + "\": "; }

// Holds the array handle together with the count, so the raw data pointers passed to the
// comparison are used while the handle is still in scope.
struct ZonePoints {
    ArrayHandle<Array<RealVector, DataArray<RealVector>>> array;
    std::size_t count() const { return std::size_t(array->count); }
};

ZonePoints readPoints(const std::string& zone, const std::string& array) {
    return {getComputedArray<RealVector>(zone, array, 0, false)};
}

// Turns the optional pairing into the pointer form that measurePeriodicMismatch takes. An empty
// vector gives null, which there means B point k against A point k and requires equal counts. The
// pointer returned belongs to partnerInA and is valid only as long as that vector is unchanged.
const std::size_t* pairing(const PeriodicPair& pair, const std::vector<std::size_t>& partnerInA,
                           const std::string& zoneB, const std::string& array, std::size_t countB) {
    if (partnerInA.empty()) return nullptr;
    // The length is lost once only the pointer is passed on, and the measurement reads one entry
    // for each B point, so a short vector would be read past its end. Whether each entry is a
    // valid A index is tested later, in the measurement loop.
    if (partnerInA.size() != countB)
        throw std::invalid_argument(pairText(pair.name) + "the pairing has " + std::to_string(partnerInA.size()) +
                                    " entries, but side B (" + zoneB + "/" + array + ") has " +
                                    std::to_string(countB) + " points");
    return partnerInA.data();
}

}  // namespace

std::string periodicImageName(const std::string& array, const std::string& pair, int turns) {
    // The count keeps its sign: array "velocity", pair "p" and -1 turns give
    // "velocity-periodic-p--1", distinct from the image for 1 turn.
    return array + "-periodic-" + pair + "-" + std::to_string(turns);
}

// Registers one image per array and turn count: a recipe in the zone and a catalogue entry saying
// what it is computed from. No array values are computed here and the pair is used by name only,
// so its geometry is not looked at.
void setPeriodicImageRecipes(const std::string& pair, const std::string& zone, const std::vector<std::string>& arrays,
                             const std::vector<int>& turns) {
    const kernel::tracer::TracerAndProfiler trace(false, "setPeriodicImageRecipes", "GeomUtil/src/PeriodicImages",
                                                  __LINE__, std::string());
    if (pair.find('/') != std::string::npos)
        throw std::invalid_argument(pairText(pair) +
                                    "the name becomes part of array names in a zone, so it must not contain \"/\"");
    // Both argument checks come before the first write, so a refused call leaves no partly
    // declared images behind.
    if (std::find(turns.begin(), turns.end(), 0) != turns.end())
        throw std::invalid_argument(pairText(pair) + "0 turns would be the array itself; give turns other than 0");

    Database root;
    // Two handles are used because this one moves into the zone's "recipe" directory, where an
    // image's bare name is the key, while root is used with the full catalogue entries.
    Database recipes(zone);
    recipes.makeDirAndParents("recipe");
    recipes.changeDir("recipe");
    for (const std::string& array : arrays) {
        const bool geometric = listed(geometricArrays, array);
        const std::string entry = internal::catalogueEntry(zone, array);
        const bool positions = holdsPositions(root, zone, array);
        // A geometric array short-circuits the lookup, as does the tensor type below. A frame
        // variant or image of "centroid" is not in that list, so its own catalogue entry is read
        // although its source is geometric.
        const bool complex = !geometric && internal::isComplexDataType(root.find<std::string>(entry + "/DataType"));
        const std::string tensorType = geometric ? "Vector" : root.find<std::string>(entry + "/TensorType");
        // Positions are tested first because their tensor type is also "Vector", and the vector
        // recipe would leave out the centre or shift. A tensor type other than the three named
        // here falls through to the vector recipes. For example "area" is no position, is taken as
        // a real "Vector", and gets periodicVectorsImage.
        const RecipeFunction recipe =
            positions                    ? internal::periodicPositionsImage
            : tensorType == "Scalar"     ? (complex ? internal::periodicComplexScalarsImage : internal::periodicScalarsImage)
            : tensorType == "Tensor"     ? (complex ? internal::periodicComplexTensorsImage : internal::periodicTensorsImage)
            : tensorType == "SymmTensor" ? (complex ? internal::periodicComplexSymmTensorsImage
                                                    : internal::periodicSymmTensorsImage)
            : complex                    ? internal::periodicComplexVectorsImage
                                         : internal::periodicVectorsImage;
        // The recipe depends on the array alone, so the different turn counts share it; what tells
        // the images apart is the metadata written below.
        for (const int k : turns) {
            const std::string image = periodicImageName(array, pair, k);
            const std::string imageEntry = internal::catalogueEntry(zone, image);
            if (geometric) {
                root.makeDirAndParents(imageEntry);
                root.get<std::string>(imageEntry + "/TensorType") = "Vector";
                root.get<std::string>(imageEntry + "/DataType") = "Real";
                root.get<std::string>(imageEntry + "/QuantityType") = "Unspecified";
            } else {
                internal::copyVariableMetadata(entry, imageEntry);
            }
            recipes.get<RecipeFunction>(image) = recipe;
            // Only the sign of k picks the frame name: 1 and 3 both give the B-to-A frame, -1 the
            // A-to-B one. The count itself, unreduced, goes into "PeriodicTurns".
            root.get<std::string>(imageEntry + "/ReferenceFrame") = k > 0 ? periodicFrameBToA(pair) : periodicFrameAToB(pair);
            root.get<std::string>(imageEntry + "/ReferenceSourceVariable") = array;
            root.get<std::string>(imageEntry + "/PeriodicPair") = pair;
            root.get<int>(imageEntry + "/PeriodicTurns") = k;
        }
    }
}

// Reports the worst distance without judging it. A pairing of the wrong length is refused before
// any points are compared.
PeriodicMismatch measurePeriodicMismatch(const PeriodicPair& pair, const std::string& zoneA, const std::string& zoneB,
                                         const std::string& array, const std::vector<std::size_t>& partnerInA) {
    const ZonePoints a = readPoints(zoneA, array);
    const ZonePoints b = readPoints(zoneB, array);
    return measurePeriodicMismatch(pair, a.array->data, a.count(), b.array->data, b.count(),
                                   pairing(pair, partnerInA, zoneB, array, b.count()));
}

// Same reading and pairing as the measurement, but a worst distance over the tolerance throws
// PeriodicPairMismatch. A distance equal to the tolerance passes; a NaN distance does not.
PeriodicMismatch checkPeriodicPair(const PeriodicPair& pair, const std::string& zoneA, const std::string& zoneB,
                                   const std::string& array, double tolerance,
                                   const std::vector<std::size_t>& partnerInA) {
    const ZonePoints a = readPoints(zoneA, array);
    const ZonePoints b = readPoints(zoneB, array);
    return checkPeriodicPair(pair, a.array->data, a.count(), b.array->data, b.count(), tolerance,
                             pairing(pair, partnerInA, zoneB, array, b.count()));
}

}  // namespace geomutil
