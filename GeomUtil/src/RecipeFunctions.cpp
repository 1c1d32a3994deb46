// The recipe functions: one algorithm, instantiated for the element type,
// for positions or vectors, and for the direction of the mapping.
#include "RecipeFunctions.h"

#include "ArrayTransforms.h"
#include "FrameVariableMetadata.h"
#include "GlobalFrameName.h"

#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Transform.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <stdexcept>

namespace geomutil::internal {
namespace {

using RealVector = Vector<double, 3>;
using ComplexVector = Vector<std::complex<double>, 3>;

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
        return direction == Direction::toFrame ? frames.getVectorTransform(frame, globalFrameName, positions)
                                               : frames.getVectorTransform(globalFrameName, frame, false);
    } catch (const std::out_of_range&) {
        const std::vector<std::string> known = frames.keys();
        const bool frameKnown = std::find(known.begin(), known.end(), frame) != known.end();
        throw FrameNotRegistered(frameKnown ? std::string(globalFrameName) : frame, zone, name);
    }
}

template <class E, bool positions, Direction direction>
void computeFrameArray(const std::string& zone, const std::string& name) {
    using Elements = Array<E, DataArray<E>>;
    ReferenceFrameDB<double>* frames = getReferenceFrameDB<double>();

    std::string source;
    std::string frame;
    // The entry's key is formed once and its two items read from the table;
    // only when the table cannot tell (an entry missing or reached through a
    // link, an item of another type) does the handle's lookup decide, with
    // its errors.
    const std::string entry = catalogueEntry(zone, name) + "/";
    const std::string* sourceText = kernel::internal::findByKey<std::string>(entry, "ReferenceSourceVariable");
    const std::string* frameText =
        sourceText != nullptr ? kernel::internal::findByKey<std::string>(entry, "ReferenceFrame") : nullptr;
    if (frameText != nullptr) {
        source = *sourceText;
        frame = *frameText;
    } else {
        Database catalogue(catalogueDirectory(zone));
        source = catalogue.find<std::string>(name + "/ReferenceSourceVariable");
        frame = catalogue.find<std::string>(name + "/ReferenceFrame");
    }

    const Transform<double> transform = frameTransform<positions, direction>(*frames, frame, zone, name);

    Database zoneHandle(zone);
    // Positions take their count from the zone (so a variant of the wrong
    // length is refused below); vectors from the target getComputedArray made.
    const std::uint64_t n =
        positions ? zoneHandle.get<std::uint64_t>("size") : zoneHandle.size(zone + "/" + name);

    // Declared source first, so the target's reference is given back first.
    const ArrayHandle<Elements> from = getComputedArray<E>(zone, source, n, false);
    // By its full key (the zone's directory, however the zone was spelt, then
    // the name), so that a count mismatch names the zone as well.
    const ArrayHandle<Elements> to = zoneHandle.find<Elements>(zoneHandle.cwd() + name, n, false);

    if constexpr (positions) {
        transformPositions(transform, from->data, to->data, n);
    } else {
        transformVectors(transform, from->data, to->data, n);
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

}  // namespace geomutil::internal
