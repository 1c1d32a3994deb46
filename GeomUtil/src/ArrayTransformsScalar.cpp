// The scalar element loops: the reference every other path must match bit
// for bit, and the path of processors that have no other.
//
// Each element is rotated as rotateVector does it, q * (0, v) * conjugate(q)
// with the left product formed first, through the same Hamilton product, so
// the results are those of Transform<double>::transformPositionVector and
// transformVariable. Built with the library's baseline flags.
#include "ArrayTransformPaths.h"

#include <GeomUtil/Quaternion.h>

namespace geomutil::internal {
namespace {

using Q = Quaternion<double>;

struct Rotation {
    Q q, qc;

    explicit Rotation(const RotationConstants& c) : q(c.w, c.x, c.y, c.z), qc(c.w, c.cx, c.cy, c.cz) {}

    // rotateVector(q, (x, y, z)) written into out[0..2].
    void operator()(double x, double y, double z, double* out) const noexcept {
        const Q r = (q * Q(0.0, x, y, z)) * qc;
        out[0] = r.x;
        out[1] = r.y;
        out[2] = r.z;
    }
};

void positions(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    const Rotation rotate(c);
    for (std::uint64_t i = 0; i < n; ++i, source += 3, target += 3) {
        double r[3];
        rotate(source[0], source[1], source[2], r);
        target[0] = r[0] + c.f0;
        target[1] = r[1] + c.f1;
        target[2] = r[2] + c.f2;
    }
}

void vectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    const Rotation rotate(c);
    for (std::uint64_t i = 0; i < n; ++i, source += 3, target += 3) rotate(source[0], source[1], source[2], target);
}

// Element layout: x.re, x.im, y.re, y.im, z.re, z.im. Both parts are read
// before either is written, so the loop works in place.
void complexVectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    const Rotation rotate(c);
    for (std::uint64_t i = 0; i < n; ++i, source += 6, target += 6) {
        double re[3], im[3];
        rotate(source[0], source[2], source[4], re);
        rotate(source[1], source[3], source[5], im);
        for (int k = 0; k < 3; ++k) {
            target[2 * k] = re[k];
            target[2 * k + 1] = im[k];
        }
    }
}

}  // namespace

ElementLoops scalarElementLoops() noexcept { return {&positions, &vectors, &complexVectors}; }

}  // namespace geomutil::internal
