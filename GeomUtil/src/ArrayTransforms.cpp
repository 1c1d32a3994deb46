// The element loops of the recipe functions.
//
// Each element is rotated as rotateVector does it, q * (0, v) * conjugate(q)
// with the left product formed first, through the same Hamilton product; only
// the conjugate (an exact sign flip) and, for positions, the offset are taken
// out of the loop. The results are therefore bit-identical to
// Transform<double>::transformPositionVector and transformVariable, which the
// recipe tests check element by element.
#include "ArrayTransforms.h"

#include <GeomUtil/Quaternion.h>

namespace geomutil::internal {
namespace {

using Real3 = Vector<double, 3>;

/// rotateVector(q, v), given qc = conjugate(q).
inline Real3 rotate(const Quaternion<double>& q, const Quaternion<double>& qc, double x, double y, double z) noexcept {
    const Quaternion<double> r = (q * Quaternion<double>(0.0, x, y, z)) * qc;
    return {r.x, r.y, r.z};
}

}  // namespace

void transformPositions(const Transform<double>& t, const Real3* source, Real3* target, std::uint64_t n) noexcept {
    const Quaternion<double> q = t.quaternion;
    const Quaternion<double> qc = conjugate(q);
    const Real3 f = t.offset;
    for (std::uint64_t i = 0; i < n; ++i) {
        const Real3 p = source[i];
        const Real3 r = rotate(q, qc, p[0], p[1], p[2]);
        target[i] = Real3(r[0] + f[0], r[1] + f[1], r[2] + f[2]);
    }
}

void transformVectors(const Transform<double>& t, const Real3* source, Real3* target, std::uint64_t n) noexcept {
    const Quaternion<double> q = t.quaternion;
    const Quaternion<double> qc = conjugate(q);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Real3 v = source[i];
        target[i] = rotate(q, qc, v[0], v[1], v[2]);
    }
}

void transformVectors(const Transform<double>& t, const Vector<std::complex<double>, 3>* source,
                      Vector<std::complex<double>, 3>* target, std::uint64_t n) noexcept {
    const Quaternion<double> q = t.quaternion;
    const Quaternion<double> qc = conjugate(q);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Vector<std::complex<double>, 3> c = source[i];
        const Real3 re = rotate(q, qc, c[0].real(), c[1].real(), c[2].real());
        const Real3 im = rotate(q, qc, c[0].imag(), c[1].imag(), c[2].imag());
        target[i] = Vector<std::complex<double>, 3>(std::complex<double>(re[0], im[0]),
                                                    std::complex<double>(re[1], im[1]),
                                                    std::complex<double>(re[2], im[2]));
    }
}

}  // namespace geomutil::internal
