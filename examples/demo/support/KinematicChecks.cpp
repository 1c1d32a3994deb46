// Analytic checks of the kinematic arrays.
#include "support/KinematicChecks.h"

#include "HostArrays.h"
#include "HostVariables.h"
#include "support/ElementError.h"

#include <GeomUtil/GeomUtil.h>

#include <type_traits>

namespace demo {
namespace {

// Omega x v for Omega = (0, 0, w).
Vec3 turnRate(double w, const Vec3& v) { return {-w * v[1], w * v[0], 0.0}; }

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec3 realParts(const ComplexVec3& c) { return {c[0].real(), c[1].real(), c[2].real()}; }
Vec3 imaginaryParts(const ComplexVec3& c) { return {c[0].imag(), c[1].imag(), c[2].imag()}; }
ComplexVec3 joined(const Vec3& re, const Vec3& im) {
    return {std::complex<double>(re[0], im[0]), std::complex<double>(re[1], im[1]), std::complex<double>(re[2], im[2])};
}

// The relative velocity of U at a point of grid velocity `grid`. Of a
// harmonic other than the mean the frame's steady motion takes no part.
Vec3 relativeOf(const Vec3& u, const Vec3& grid, bool) { return minus(u, grid); }
ComplexVec3 relativeOf(const ComplexVec3& u, const Vec3& grid, bool mean) {
    return mean ? joined(minus(realParts(u), grid), imaginaryParts(u)) : u;
}

// 2 Omega x w, of the real and the imaginary parts apart.
Vec3 coriolisOf(double w, const Vec3& relative) { return turnRate(2.0 * w, relative); }
ComplexVec3 coriolisOf(double w, const ComplexVec3& relative) {
    return joined(turnRate(2.0 * w, realParts(relative)), turnRate(2.0 * w, imaginaryParts(relative)));
}

Vec3 inFrame(const FrameMap& map, const Vec3& v) { return map.direction(v); }
ComplexVec3 inFrame(const FrameMap& map, const ComplexVec3& c) {
    return joined(map.direction(realParts(c)), map.direction(imaginaryParts(c)));
}

// E is the array's element: real vectors, or complex ones for the arrays of
// a complex velocity.
template <class E>
VariantErrors check(const Variant& variant, const FrameSet& frames) {
    using X = Array<E, DataArray<E>>;
    const Zone& zone = *variant.zone;
    Database db(zone.path);
    const std::uint64_t n = zone.size();
    const bool nodes = zone.role == ZoneRole::NodeZone || zone.role == ZoneRole::SolverNodeZone;
    const ArrayHandle<X> got = db.find<X>(variant.name, n, false);
    const ArrayHandle<RealArray> positions = db.find<RealArray>(nodes ? "node-coord" : "centroid", n, false);
    ArrayHandle<X> velocity;
    bool mean = true;
    if (!variant.velocity.empty()) {
        velocity = db.find<X>(variant.velocity, n, false);
        const std::optional<int> harmonic = hostVariable(variant.velocity).harmonicIndex;
        mean = !harmonic || *harmonic == 0;
    }
    const AxialFrame& frame = frames.at(variant.frame);
    const double w = frame.rate;
    const Vec3& c = frame.centre;
    const FrameMap map = frame.map();

    // The same vectors in global components, for the round trip.
    ArrayHandle<X> global;
    geomutil::Transform<double> back;
    if (variant.inFrame) {
        global = db.find<X>(variant.source, n, false);
        back = geomutil::getReferenceFrameDB<double>()->getVectorTransform("GlobalReferenceFrame", variant.frame, false);
    }

    VariantErrors errors{0.0, variant.inFrame ? 0.0 : -1.0, -1.0};
    for (std::uint64_t i = 0; i < n; ++i) {
        const Vec3 lever = minus(positions->data[i], c);
        const Vec3 grid = turnRate(w, lever);
        E expected{};
        switch (*variant.kinematic) {
        case Kinematic::RelativeVelocity: expected = relativeOf(velocity->data[i], grid, mean); break;
        case Kinematic::Coriolis: expected = coriolisOf(w, relativeOf(velocity->data[i], grid, mean)); break;
        case Kinematic::GridVelocity:
        case Kinematic::Centrifugal:
        case Kinematic::Euler:
            if constexpr (std::is_same_v<E, Vec3>) {
                if (*variant.kinematic == Kinematic::GridVelocity) expected = grid;
                else if (*variant.kinematic == Kinematic::Centrifugal) expected = turnRate(w, grid);
                // The speed is steady: the Euler term is zero.
            }
            break;
        }
        if (variant.inFrame) {
            keepWorstError(errors.analytic, got->data[i], inFrame(map, expected));
            keepWorstError(errors.roundTrip, global->data[i], back.transformVariable(got->data[i]));
        } else {
            keepWorstError(errors.analytic, got->data[i], expected);
        }
    }
    return errors;
}

}  // namespace

VariantErrors checkKinematic(const Variant& variant, const FrameSet& frames) {
    return variant.kind == VariantKind::Complex ? check<ComplexVec3>(variant, frames) : check<Vec3>(variant, frames);
}

}  // namespace demo
