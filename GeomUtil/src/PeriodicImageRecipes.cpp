// The recipe functions of periodic images: one algorithm, instantiated for
// the element type and for positions or vectors. The loops are the pair's
// own map (PeriodicTurns.h), run on the evaluating thread.
#include "PeriodicImageRecipes.h"

#include "DeclaredPeriodicPairs.h"
#include "FrameDependents.h"
#include "FrameVariableMetadata.h"
#include "PeriodicTurns.h"

#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/PeriodicPair.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#include <complex>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace geomutil::internal {
namespace {

using RealVector = Vector<double, 3>;
using ComplexVector = Vector<std::complex<double>, 3>;
using Complex = std::complex<double>;

template <class E>
constexpr bool hasPhase = std::is_same_v<E, ComplexVector> || std::is_same_v<E, Complex>;

template <class E, bool positions>
void computePeriodicImage(const std::string& zone, const std::string& name) {
    using Elements = Array<E, DataArray<E>>;
    constexpr bool complex = hasPhase<E>;

    std::string source;
    std::string pairName;
    int turns = 0;
    int harmonicIndex = 0;
    {
        Database catalogue(catalogueDirectory(zone));
        source = catalogue.find<std::string>(name + "/ReferenceSourceVariable");
        pairName = catalogue.find<std::string>(name + "/PeriodicPair");
        turns = catalogue.find<int>(name + "/PeriodicTurns");
        if (complex && catalogue.exists(name + "/HarmonicIndex"))
            harmonicIndex = catalogue.find<int>(name + "/HarmonicIndex");
    }

    // Declaring the pair again sets its frames, which renews this recipe.
    noteFrameDependent(zone, name, periodicFrameBToA(pairName), FrameChange::pose);
    const std::optional<PeriodicPair> pair = declaredPeriodicPair(pairName);
    if (!pair)
        throw std::out_of_range("periodic pair \"" + pairName + "\" is not declared: the image " + zone + "/" + name +
                                " is computed with it; declare the pair with declarePeriodicPair");
    const PeriodicTurn turn = periodicTurn(*pair, turns);

    Database zoneHandle(zone);
    const std::uint64_t n =
        positions ? zoneHandle.get<std::uint64_t>("size") : zoneHandle.size(zone + "/" + name);
    // Source first, so the image's reference is given back first.
    const ArrayHandle<Elements> from = getComputedArray<E>(zone, source, n, false);
    const ArrayHandle<Elements> to = zoneHandle.find<Elements>(name, 0, false);
    // Only positions can differ: their count is the zone's, not the image's.
    if (n != 0 && to->count != n) throw VariantLengthError(zone, name, n, to->count);

    if constexpr (positions) {
        turnPositions(turn, from->data, to->data, n);
    } else if constexpr (std::is_same_v<E, double> || std::is_same_v<E, Complex>) {
        copyScalars(from->data, to->data, n, periodicTurnPhase(*pair, harmonicIndex, turns));
    } else if constexpr (complex) {
        turnVectors(turn, from->data, to->data, n, periodicTurnPhase(*pair, harmonicIndex, turns));
    } else {
        turnVectors(turn, from->data, to->data, n);
    }
    to.item->touch();
}

}  // namespace

void periodicPositionsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<RealVector, true>(zone, name);
}

void periodicVectorsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<RealVector, false>(zone, name);
}

void periodicComplexVectorsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<ComplexVector, false>(zone, name);
}

void periodicScalarsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<double, false>(zone, name);
}

void periodicComplexScalarsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<Complex, false>(zone, name);
}

}  // namespace geomutil::internal
