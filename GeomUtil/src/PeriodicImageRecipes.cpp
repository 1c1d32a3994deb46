// The recipe functions of periodic images: one algorithm, instantiated for
// the element type and for positions or vectors. The loops are the pair's
// own map (PeriodicTurns.h); a large array is mapped in chunks through the
// host's parallel-for, cut as the frame variants' loops are cut.
#include "PeriodicImageRecipes.h"

#include "ArrayTransformSplit.h"
#include "ArrayTransforms.h"
#include "DeclaredPeriodicPairs.h"
#include "FrameDependents.h"
#include "FrameVariableMetadata.h"
#include "InstalledParallelFor.h"
#include "PeriodicTurns.h"

#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/PeriodicPair.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace geomutil::internal {
namespace {

using RealVector = Vector<double, 3>;
using ComplexVector = Vector<std::complex<double>, 3>;
using Complex = std::complex<double>;

using Tensor = SquareTensor<double, 3>;
using ComplexTensor = SquareTensor<Complex, 3>;
using Symm = SymmTensor<double, 3>;
using ComplexSymm = SymmTensor<Complex, 3>;

template <class E>
constexpr bool isTensor = std::is_same_v<E, Tensor> || std::is_same_v<E, ComplexTensor> ||
                          std::is_same_v<E, Symm> || std::is_same_v<E, ComplexSymm>;
template <class E>
constexpr bool hasPhase = std::is_same_v<E, ComplexVector> || std::is_same_v<E, Complex> ||
                          std::is_same_v<E, ComplexTensor> || std::is_same_v<E, ComplexSymm>;

// The complex components of one tensor (its array m), for the phase factor.
template <class E>
constexpr std::uint64_t componentsOf = sizeof(E) / sizeof(Complex);

// map(first, count) over [0, n) of the image `target`, split by
// runChunkedLoop. Each element is mapped on its own, so the bits do not
// depend on the chunks or the threads.
template <class E, class Map>
void inChunks(const Map& map, const E* target, std::uint64_t n, const ParallelFor* parallelFor) {
    const ChunkBody body = [](const void* context, std::uint64_t first, std::uint64_t count) {
        (*static_cast<const Map*>(context))(first, count);
    };
    runChunkedLoop(body, &map, reinterpret_cast<const double*>(target), sizeof(E) / sizeof(double), n, parallelFor);
}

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

    // Only the loops may go to the host's threads; a small image stays here.
    const auto held = installedParallelFor(n);
    const ParallelFor* const parallelFor = held.get();
    const E* const in = from->data;
    E* const out = to->data;
    if constexpr (positions) {
        inChunks([&](std::uint64_t first, std::uint64_t count) { turnPositions(turn, in + first, out + first, count); },
                 out, n, parallelFor);
    } else if constexpr (isTensor<E>) {
        if (turn.identity || turn.translation) {
            inChunks([&](std::uint64_t first, std::uint64_t count) { std::copy_n(in + first, count, out + first); },
                     out, n, parallelFor);
        } else {
            transformTensors(turnMatrix(turn), in, out, n, parallelFor);
        }
        if constexpr (complex) {
            const std::complex<double> phase = periodicTurnPhase(*pair, harmonicIndex, turns);
            if (!(phase.real() == 1.0 && phase.imag() == 0.0))
                inChunks(
                    [&](std::uint64_t first, std::uint64_t count) {
                        for (std::uint64_t i = first; i < first + count; ++i)
                            multiplyByPhase(&out[i][0], componentsOf<E>, phase);
                    },
                    out, n, parallelFor);
        }
    } else if constexpr (std::is_same_v<E, double> || std::is_same_v<E, Complex>) {
        const std::complex<double> phase = periodicTurnPhase(*pair, harmonicIndex, turns);
        inChunks([&](std::uint64_t first, std::uint64_t count) { copyScalars(in + first, out + first, count, phase); },
                 out, n, parallelFor);
    } else if constexpr (complex) {
        const std::complex<double> phase = periodicTurnPhase(*pair, harmonicIndex, turns);
        inChunks(
            [&](std::uint64_t first, std::uint64_t count) { turnVectors(turn, in + first, out + first, count, phase); },
            out, n, parallelFor);
    } else {
        inChunks([&](std::uint64_t first, std::uint64_t count) { turnVectors(turn, in + first, out + first, count); },
                 out, n, parallelFor);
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

void periodicTensorsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<Tensor, false>(zone, name);
}

void periodicComplexTensorsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<ComplexTensor, false>(zone, name);
}

void periodicSymmTensorsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<Symm, false>(zone, name);
}

void periodicComplexSymmTensorsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<ComplexSymm, false>(zone, name);
}

void periodicScalarsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<double, false>(zone, name);
}

void periodicComplexScalarsImage(const std::string& zone, const std::string& name) {
    computePeriodicImage<Complex, false>(zone, name);
}

}  // namespace geomutil::internal
