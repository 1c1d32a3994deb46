// The scalar element loops: the reference every other path must match bit
// for bit, and the path of processors that have no other.
//
// Each element is rotated as rotateVector does it, q * (0, v) * conjugate(q)
// with the left product formed first, through the same Hamilton product, so
// the results are those of Transform<double>::transformPositionVector and
// transformVariable. Tensors take the two products of geomutil::rotateTensor
// in its order. Built with the library's baseline flags.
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

// R T R^T with T(k, l) = t(k, l): A = R T, then T'(i, j) = row i of A dotted
// with row j of R, each sum left to right; only i <= j when `upperOnly`.
template <class Read>
void rotateTensor(const TensorRotation& c, const Read& t, double (&out)[3][3], bool upperOnly) {
    const auto r = [&](int i, int k) { return c.r[3 * i + k]; };
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int l = 0; l < 3; ++l) a[i][l] = (r(i, 0) * t(0, l) + r(i, 1) * t(1, l)) + r(i, 2) * t(2, l);
    for (int i = 0; i < 3; ++i)
        for (int j = upperOnly ? i : 0; j < 3; ++j)
            out[i][j] = (a[i][0] * r(j, 0) + a[i][1] * r(j, 1)) + a[i][2] * r(j, 2);
}

// Where component (i, j) of a symmetric tensor is stored: xx, xy, xz, yy, yz, zz.
constexpr int symmetricPosition[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};

// `parts` doubles a component: 1 real, 2 complex (re, im). Every part of
// an element is read before any is written, so the loops work in place.
template <int parts>
void fullTensors(const TensorRotation& c, const double* source, double* target, std::uint64_t n) {
    for (std::uint64_t e = 0; e < n; ++e, source += 9 * parts, target += 9 * parts) {
        double out[parts][3][3];
        for (int p = 0; p < parts; ++p)
            rotateTensor(c, [&](int k, int l) { return source[parts * (3 * k + l) + p]; }, out[p], false);
        for (int p = 0; p < parts; ++p)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) target[parts * (3 * i + j) + p] = out[p][i][j];
    }
}

template <int parts>
void symmetricTensors(const TensorRotation& c, const double* source, double* target, std::uint64_t n) {
    for (std::uint64_t e = 0; e < n; ++e, source += 6 * parts, target += 6 * parts) {
        double out[parts][3][3];
        for (int p = 0; p < parts; ++p)
            rotateTensor(c, [&](int k, int l) { return source[parts * symmetricPosition[k][l] + p]; }, out[p], true);
        for (int p = 0; p < parts; ++p)
            for (int i = 0; i < 3; ++i)
                for (int j = i; j < 3; ++j) target[parts * symmetricPosition[i][j] + p] = out[p][i][j];
    }
}

}  // namespace

ElementLoops scalarElementLoops() noexcept {
    return {&positions,       &vectors,           &complexVectors, &fullTensors<1>,
            &fullTensors<2>, &symmetricTensors<1>, &symmetricTensors<2>};
}

}  // namespace geomutil::internal
