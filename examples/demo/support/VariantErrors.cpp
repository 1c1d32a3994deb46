// Analytic, round-trip and motion checks of computed arrays.
#include "support/VariantErrors.h"

#include "HostArrays.h"
#include "support/CheckLog.h"
#include "support/ElementError.h"
#include "support/KinematicChecks.h"

#include <GeomUtil/GeomUtil.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace demo {
namespace {

// Applies a real map to the real and the imaginary parts separately.
template <class Map>
ComplexVec3 mapParts(const ComplexVec3& c, Map map) {
    const Vec3 re = map(Vec3{c[0].real(), c[1].real(), c[2].real()});
    const Vec3 im = map(Vec3{c[0].imag(), c[1].imag(), c[2].imag()});
    return {std::complex<double>(re[0], im[0]), std::complex<double>(re[1], im[1]),
            std::complex<double>(re[2], im[2])};
}

template <class Map>
Vec3 mapParts(const Vec3& v, Map map) {
    return map(v);
}

// All three comparisons in one pass over the arrays, a sector of the annulus
// at a time: the arrays of millions of elements are read once, and the
// mesh generator's reference positions need only a sector's buffer.
template <class E>
VariantErrors check(const Variant& variant, const FrameSet& frames, double rotorAngle) {
    using X = Array<E, DataArray<E>>;
    Database db(variant.zone->path);
    const ZoneGeometry& geometry = variant.zone->geometry;
    const std::uint64_t n = variant.zone->size();
    const ArrayHandle<X> got = db.find<X>(variant.name, n, false);
    const ArrayHandle<X> source = db.find<X>(variant.source, n, false);
    const AxialFrame& frame = frames.at(variant.frame);
    const bool position = variant.kind == VariantKind::Position;

    const FrameMap map = frame.map();
    auto toFrame = [&](const Vec3& v) { return position ? map.position(v) : map.direction(v); };
    auto toGlobal = [&](const Vec3& v) { return map.directionToGlobal(v); };

    // Back with the registry: a to-frame variant from the frame to the
    // global frame, a from-frame array from the global frame to the frame.
    auto* registry = geomutil::getReferenceFrameDB<double>();
    const geomutil::Transform<double> back =
        variant.fromFrame ? registry->getVectorTransform(variant.frame, "GlobalReferenceFrame", false)
                          : registry->getVectorTransform("GlobalReferenceFrame", variant.frame, position);
    auto mappedBack = [&](const E& value) {
        if constexpr (std::is_same_v<E, Vec3>) {
            if (position) return back.transformPositionVector(value);
        }
        return back.transformVariable(value);
    };

    // The motion: rotor geometry seen in the rotor frame stays where it was
    // at angle 0, stator geometry seen in it turns backwards, and a fixed
    // frame sees a zone as it is.
    const bool motion = std::is_same_v<E, Vec3> && variant.geometric.has_value();
    const FrameMap initial(frame.turnsWithRotor ? 0.0 : frame.angle, frame.centre);
    auto initialMap = [&](const Vec3& v) { return position ? initial.position(v) : initial.direction(v); };
    const AxisRotation zoneTurn(variant.zone->rotating ? rotorAngle : 0.0), turnBack(-rotorAngle);
    auto expectedMotion = [&](const Vec3& atZero) -> Vec3 {
        if (frame.turnsWithRotor && variant.zone->rotating) return initialMap(atZero);
        if (frame.turnsWithRotor) return turnBack(initialMap(atZero));
        return toFrame(zoneTurn(atZero));
    };

    VariantErrors errors{0.0, 0.0, motion ? 0.0 : -1.0};
    const int rowsPerSector = std::max(1, geometry.block.nTheta / 16);
    const Sector held = variant.zone->held();
    std::vector<Vec3> atZero(motion ? std::size_t(rowsPerSector * geometry.perRow()) : 0);
    for (int begin = held.begin; begin < held.end; begin += rowsPerSector) {
        const Sector rows{begin, std::min(begin + rowsPerSector, held.end)};
        const std::uint64_t first = std::uint64_t(rows.begin - held.begin) * geometry.perRow();
        const std::uint64_t end = std::uint64_t(rows.end - held.begin) * geometry.perRow();
        if (motion) geometry.fill(*variant.geometric, 0.0, rows, atZero.data());
        for (std::uint64_t i = first; i < end; ++i) {
            const E expected = variant.fromFrame ? mapParts(source->data[i], toGlobal) : mapParts(source->data[i], toFrame);
            keepWorstError(errors.analytic, got->data[i], expected);
            keepWorstError(errors.roundTrip, source->data[i], mappedBack(got->data[i]));
            if constexpr (std::is_same_v<E, Vec3>) {
                if (motion) keepWorstError(errors.motion, got->data[i], expectedMotion(atZero[i - first]));
            }
        }
    }
    return errors;
}

}  // namespace

VariantErrors checkVariant(const Variant& variant, const FrameSet& frames, double rotorAngle) {
    if (variant.kinematic) return checkKinematic(variant, frames);
    return variant.kind == VariantKind::Complex ? check<ComplexVec3>(variant, frames, rotorAngle)
                                                : check<Vec3>(variant, frames, rotorAngle);
}

}  // namespace demo
