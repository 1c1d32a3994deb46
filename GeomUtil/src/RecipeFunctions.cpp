// The recipe functions: one algorithm, instantiated for the element type,
// for positions or vectors, and for the direction of the mapping.
#include "RecipeFunctions.h"

#include "ArrayTransforms.h"
#include "FrameDependents.h"
#include "FrameVariableMetadata.h"
#include "GlobalFrameName.h"
#include "InstalledParallelFor.h"
#include "JoinedKey.h"

#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/TensorTransform.h>
#include <GeomUtil/Transform.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Containers/TypeName.h>
#include <Kernel/Database.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace geomutil::internal {
namespace {

using RealVector = Vector<double, 3>;
using ComplexVector = Vector<std::complex<double>, 3>;
using RealTensor = SquareTensor<double, 3>;
using ComplexTensor = SquareTensor<std::complex<double>, 3>;
using RealSymmTensor = SymmTensor<double, 3>;
using ComplexSymmTensor = SymmTensor<std::complex<double>, 3>;

template <class E>
constexpr bool isTensor = !std::is_same_v<E, RealVector> && !std::is_same_v<E, ComplexVector>;

// The transform between `frame` and "GlobalReferenceFrame" that the variant
// `name` of `zone` is computed with. The frame first maps into the frame,
// "GlobalReferenceFrame" first maps back: the two rotations are each other's
// inverse. Only positions ask for the offset between the frames' origins.
// The registry's error names no frame, so it leaves here as the kind that
// does, with the same std::out_of_range text.
template <bool positions, Direction direction>
Transform<double> frameTransform(ReferenceFrameDB<double>& frames, const std::string& frame, const std::string& zone,
                                 const std::string& name) {
    try {
        const std::string& global = globalFrameNameText();
        return direction == Direction::toFrame ? frames.getVectorTransform(frame, global, positions)
                                               : frames.getVectorTransform(global, frame, false);
    } catch (const std::out_of_range&) {
        const std::vector<std::string> known = frames.keys();
        const bool frameKnown = std::find(known.begin(), known.end(), frame) != known.end();
        throw FrameNotRegistered(frameKnown ? std::string(globalFrameName) : frame, zone, name);
    }
}

// The element types of every recipe's arrays. A read of the wrong kind
// creates a target of one of them other than the recipe's.
template <class... E>
struct ElementTypes {};
using RecipeElements =
    ElementTypes<RealVector, ComplexVector, RealTensor, ComplexTensor, RealSymmTensor, ComplexSymmTensor>;

// The element type name of the array type named `arrayType` among
// RecipeElements, or null.
template <class... E>
const char* elementTypeOfArray(const std::string& arrayType, ElementTypes<E...>) {
    const char* found = nullptr;
    ((found == nullptr && arrayType == TypeName<Array<E, DataArray<E>>>::name() ? found = TypeName<E>::name()
                                                                                : found),
     ...);
    return found;
}

// The target `name` of `zone` with exactly n elements (any count when n is
// 0), one reference added: by its key `zoneKey` + `name` when the table has
// it with that count, else by the zone handle's lookup of `name`, whose
// errors name the variant as looked up there. `known` is what the table held
// under that key at its generation `seen`, or null: while no entry has been
// made or taken out since, it still is.
//
// A target of another recipe's element type was created by the read that
// runs this recipe, with the type that read asked for: the recipe's lookup then finds
// "its" type missing, which reads backwards to the host, so the report says
// what the read did. A count other than n is a position variant created with
// another count than the zone's "size".
template <class E>
ArrayHandle<Array<E, DataArray<E>>> targetArray(const std::string& zone, std::string_view zoneKey,
                                                const std::string& name, std::uint64_t n,
                                                Database::Array<Array<E, DataArray<E>>>* known, std::uint64_t seen) {
    using X = Array<E, DataArray<E>>;
    Database::Array<X>* item = known != nullptr && seen == Database::_data.generation()
                                   ? known
                                   : kernel::internal::arrayByKey<X>(zoneKey, name);
    if (item != nullptr && item->array.count == n) {
        item->increment();
        return ArrayHandle<X>(item);
    }
    Database zoneHandle(zone);
    ArrayHandle<X> target;
    try {
        target = zoneHandle.find<X>(name, 0, false);
    } catch (const Database::WrongType&) {
        if (const char* readAs = elementTypeOfArray(zoneHandle.type(name), RecipeElements{}))
            throw VariantTypeMismatch(zoneHandle.cwd(), zone, name, readAs, TypeName<E>::name());
        throw;
    }
    const std::uint64_t count = target->count;
    if (n != 0 && count != n) throw VariantLengthError(zone, name, n, count);
    return target;
}

template <class E, bool positions, Direction direction>
void computeFrameArray(const std::string& zone, const std::string& name) {
    using Elements = Array<E, DataArray<E>>;
    ReferenceFrameDB<double>* frames = getReferenceFrameDB<double>();

    // Every key below is first tried as it stands in the item table, formed
    // without allocating; only when the table cannot tell (a zone spelt
    // other than by its key, an entry reached through a link, an item
    // missing or of another type) does a handle's lookup decide, with its
    // errors. A key the table holds is the item's own, so both roads reach
    // the same items.
    std::string source;
    std::string frame;
    {
        const JoinedKey entry{"/Variables", zone, "/", name, "/"};
        const std::string* sourceText =
            kernel::internal::findByKey<std::string>(entry.view(), "ReferenceSourceVariable");
        const std::string* frameText =
            sourceText != nullptr ? kernel::internal::findByKey<std::string>(entry.view(), "ReferenceFrame")
                                  : nullptr;
        if (frameText != nullptr) {
            source = *sourceText;
            frame = *frameText;
        } else {
            Database catalogue(catalogueDirectory(zone));
            source = catalogue.find<std::string>(name + "/ReferenceSourceVariable");
            frame = catalogue.find<std::string>(name + "/ReferenceFrame");
        }
    }

    // A later change of the frame (or of "GlobalReferenceFrame") renews this
    // recipe, so the array is computed again on its next read.
    noteFrameDependent(zone, name, frame, FrameChange::pose);
    const Transform<double> transform = frameTransform<positions, direction>(*frames, frame, zone, name);

    const JoinedKey zoneKey{zone, "/"};
    // Positions take their count from the zone (so a variant of the wrong
    // length is refused below); vectors from the target getComputedArray made.
    std::uint64_t n = 0;
    Database::Array<Elements>* target = nullptr;
    const std::uint64_t seen = Database::_data.generation();
    if constexpr (positions) {
        const std::uint64_t* size = kernel::internal::findByKey<std::uint64_t>(zoneKey.view(), "size");
        n = size != nullptr ? *size : Database(zone).get<std::uint64_t>("size");
    } else {
        target = kernel::internal::arrayByKey<Elements>(zoneKey.view(), name);
        n = target != nullptr ? target->array.count : Database(zone).size(zone + "/" + name);
    }

    // Declared source first, so the target's reference is given back first.
    const ArrayHandle<Elements> from = getComputedArray<E>(zone, source, n, false);
    const ArrayHandle<Elements> to = targetArray<E>(zone, zoneKey.view(), name, n, target, seen);

    // Only the loop may go to the host's threads; a small one stays here.
    const auto parallelFor = installedParallelFor(n);
    if constexpr (positions) {
        transformPositions(transform, from->data, to->data, n, parallelFor.get());
    } else if constexpr (isTensor<E>) {
        transformTensors(rotationMatrixOf(transform), from->data, to->data, n, parallelFor.get());
    } else {
        transformVectors(transform, from->data, to->data, n, parallelFor.get());
    }
    to.item->touch();
}

}  // namespace

void transformPositionsToFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<RealVector, true, Direction::toFrame>(zone, name);
}

void transformVectorsToFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<RealVector, false, Direction::toFrame>(zone, name);
}

void transformComplexVectorsToFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<ComplexVector, false, Direction::toFrame>(zone, name);
}

void transformVectorsFromFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<RealVector, false, Direction::fromFrame>(zone, name);
}

void transformComplexVectorsFromFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<ComplexVector, false, Direction::fromFrame>(zone, name);
}

void transformTensorsToFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<RealTensor, false, Direction::toFrame>(zone, name);
}

void transformComplexTensorsToFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<ComplexTensor, false, Direction::toFrame>(zone, name);
}

void transformSymmTensorsToFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<RealSymmTensor, false, Direction::toFrame>(zone, name);
}

void transformComplexSymmTensorsToFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<ComplexSymmTensor, false, Direction::toFrame>(zone, name);
}

void transformTensorsFromFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<RealTensor, false, Direction::fromFrame>(zone, name);
}

void transformComplexTensorsFromFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<ComplexTensor, false, Direction::fromFrame>(zone, name);
}

void transformSymmTensorsFromFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<RealSymmTensor, false, Direction::fromFrame>(zone, name);
}

void transformComplexSymmTensorsFromFrame(const std::string& zone, const std::string& name) {
    computeFrameArray<ComplexSymmTensor, false, Direction::fromFrame>(zone, name);
}

}  // namespace geomutil::internal
