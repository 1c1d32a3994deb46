// Analytic, round-trip and motion checks of computed arrays.
#include "support/VariantErrors.h"

#include "HostArrays.h"

#include <GeomUtil/GeomUtil.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace demo {
namespace {

double elementError(const Vec3& got, const Vec3& expected) {
    double error = 0.0, scale = 1.0;
    for (int k = 0; k < 3; ++k) {
        // fmax drops a NaN operand, so a NaN difference is carried explicitly.
        const double d = std::abs(got[k] - expected[k]);
        error = std::isnan(d) ? d : std::max(error, d);
        scale = std::max(scale, std::abs(expected[k]));
    }
    return error / scale;
}

double elementError(const ComplexVec3& got, const ComplexVec3& expected) {
    const Vec3 gotRe{got[0].real(), got[1].real(), got[2].real()};
    const Vec3 gotIm{got[0].imag(), got[1].imag(), got[2].imag()};
    const Vec3 expRe{expected[0].real(), expected[1].real(), expected[2].real()};
    const Vec3 expIm{expected[0].imag(), expected[1].imag(), expected[2].imag()};
    const double re = elementError(gotRe, expRe), im = elementError(gotIm, expIm);
    return std::isnan(re) ? re : std::max(re, im);
}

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

// Largest error of got[i] against expected(i) over the array.
template <class E, class Expected>
double largestError(const Array<E, DataArray<E>>& got, Expected expected) {
    double largest = 0.0;
    for (std::uint64_t i = 0; i < got.count; ++i) {
        const double e = elementError(got.data[i], expected(i));
        if (std::isnan(e)) return e;
        largest = std::max(largest, e);
    }
    return largest;
}

template <class E>
VariantErrors check(const Variant& variant, const FrameSet& frames, double rotorAngle) {
    using X = Array<E, DataArray<E>>;
    Database db(variant.zone->path);
    const std::uint64_t n = variant.zone->size();
    const ArrayHandle<X> got = db.find<X>(variant.name, n, false);
    const ArrayHandle<X> source = db.find<X>(variant.source, n, false);
    const AxialFrame& frame = frames.at(variant.frame);
    const bool position = variant.kind == VariantKind::Position;

    auto toFrame = [&](const Vec3& v) { return position ? frame.position(v) : frame.direction(v); };
    auto toGlobal = [&](const Vec3& v) { return frame.directionToGlobal(v); };

    VariantErrors errors;
    errors.analytic = largestError(*got, [&](std::uint64_t i) {
        return variant.fromFrame ? mapParts(source->data[i], toGlobal) : mapParts(source->data[i], toFrame);
    });

    // Back with the registry: a to-frame variant from the frame to the
    // global frame, a from-frame array from the global frame to the frame.
    auto* registry = geomutil::getReferenceFrameDB<double>();
    const geomutil::Transform<double> back =
        variant.fromFrame ? registry->getVectorTransform(variant.frame, "GlobalReferenceFrame", false)
                          : registry->getVectorTransform("GlobalReferenceFrame", variant.frame, position);
    // The source is compared with the variant mapped back.
    errors.roundTrip = largestError(*source, [&](std::uint64_t i) {
        if constexpr (std::is_same_v<E, Vec3>) {
            if (position) return back.transformPositionVector(got->data[i]);
        }
        return back.transformVariable(got->data[i]);
    });

    if (variant.geometric) {
        std::vector<Vec3> atZero(n);
        variant.zone->geometry.fill(*variant.geometric, 0.0, atZero.data());
        AxialFrame initial = frame;
        if (frame.turnsWithRotor) initial.angle = 0.0;
        auto initialMap = [&](const Vec3& v) { return position ? initial.position(v) : initial.direction(v); };
        const double phase = variant.zone->rotating ? rotorAngle : 0.0;
        if constexpr (std::is_same_v<E, Vec3>) {
            errors.motion = largestError(*got, [&](std::uint64_t i) -> Vec3 {
                if (frame.turnsWithRotor && variant.zone->rotating) return initialMap(atZero[i]);  // stays put
                if (frame.turnsWithRotor) return rotateAboutAxis(initialMap(atZero[i]), -rotorAngle);  // turns back
                return toFrame(rotateAboutAxis(atZero[i], phase));  // a fixed frame sees the zone as it is
            });
        }
    }
    return errors;
}

}  // namespace

VariantErrors checkVariant(const Variant& variant, const FrameSet& frames, double rotorAngle) {
    return variant.kind == VariantKind::Complex ? check<ComplexVec3>(variant, frames, rotorAngle)
                                                : check<Vec3>(variant, frames, rotorAngle);
}

}  // namespace demo
