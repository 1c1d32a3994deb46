// R T R^T for full and symmetric tensors, compiled once for both scalar
// kinds. Built without floating-point contraction: every sum rounds in the
// order written, the order <GeomUtil/TensorTransform.h> documents.
#include <GeomUtil/TensorTransform.h>

#include <cstddef>

namespace geomutil {
namespace {

// A = R T, then T'(i,j) = row i of A dotted with row j of R. With
// `upperOnly` (the symmetric case) only i <= j is formed and the rest of
// `out` is left unset.
template <class T, class Read>
void rotateInto(const SquareTensor<T, 3>& r, const Read& t, T (&out)[3][3], bool upperOnly) {
    T a[3][3];
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t l = 0; l < 3; ++l) a[i][l] = (r(i, 0) * t(0, l) + r(i, 1) * t(1, l)) + r(i, 2) * t(2, l);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = upperOnly ? i : 0; j < 3; ++j)
            out[i][j] = (a[i][0] * r(j, 0) + a[i][1] * r(j, 1)) + a[i][2] * r(j, 2);
}

// A complex tensor as two real ones (real parts, imaginary parts), each
// rotated on its own and joined again element by element.
template <class T, template <class, int> class Tensor>
Tensor<std::complex<T>, 3> rotateComplex(const SquareTensor<T, 3>& rotation, const Tensor<std::complex<T>, 3>& tensor) {
    constexpr std::size_t count = sizeof(tensor.m) / sizeof(tensor.m[0]);
    Tensor<T, 3> re;
    Tensor<T, 3> im;
    for (std::size_t k = 0; k < count; ++k) {
        re.m[k] = tensor.m[k].real();
        im.m[k] = tensor.m[k].imag();
    }
    const Tensor<T, 3> reOut = rotateTensor(rotation, re);
    const Tensor<T, 3> imOut = rotateTensor(rotation, im);
    Tensor<std::complex<T>, 3> result;
    for (std::size_t k = 0; k < count; ++k) result.m[k] = std::complex<T>(reOut.m[k], imOut.m[k]);
    return result;
}

// The rotation of q / |q| from the homogeneous numerators, for example
// R(0,0) = (((w w + x x) - y y) - z z) / n2 and R(0,1) = 2 (x y - w z) / n2,
// n2 = ((w w + x x) + y y) + z z. The double kind computes them in
// double-double arithmetic (below); the tangent kind directly.
SquareTensor<Tangent<double, 2>, 3> rotationOfQuaternion(const Quaternion<Tangent<double, 2>>& q) {
    using T = Tangent<double, 2>;
    const T ww = q.w * q.w;
    const T xx = q.x * q.x;
    const T yy = q.y * q.y;
    const T zz = q.z * q.z;
    const T n2 = ((ww + xx) + yy) + zz;
    if (n2.value == 0.0) return {};
    const T two(2.0);
    return {(((ww + xx) - yy) - zz) / n2,       two * (q.x * q.y - q.w * q.z) / n2, two * (q.x * q.z + q.w * q.y) / n2,
            two * (q.x * q.y + q.w * q.z) / n2, (((ww - xx) + yy) - zz) / n2,       two * (q.y * q.z - q.w * q.x) / n2,
            two * (q.x * q.z - q.w * q.y) / n2, two * (q.y * q.z + q.w * q.x) / n2, (((ww - xx) - yy) + zz) / n2};
}

// Double-double numbers, hi + lo with |lo| at most half an ulp of hi, built
// from error-free transformations that need only correctly rounded + - *
// (no fused multiply-add; this file is compiled without contraction), so
// every IEEE platform gives the same bits.
struct Wide {
    double hi;
    double lo;
};

Wide twoSum(double a, double b) {
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

Wide quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split: a = high + low, each with at most 26 significant bits.
void split(double a, double& high, double& low) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    high = c - (c - a);
    low = a - high;
}

// Dekker's exact product.
Wide twoProduct(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Wide operator+(const Wide& a, const Wide& b) {
    const Wide s = twoSum(a.hi, b.hi);
    const Wide t = twoSum(a.lo, b.lo);
    const Wide u = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(u.hi, u.lo + t.lo);
}

Wide operator-(const Wide& a) { return {-a.hi, -a.lo}; }
Wide operator-(const Wide& a, const Wide& b) { return a + (-b); }
Wide twice(const Wide& a) { return {2.0 * a.hi, 2.0 * a.lo}; }

// a / b rounded to double, within about half an ulp: a first quotient, the
// remainder a - q b formed exactly enough in double-double, its correction.
double quotient(const Wide& a, const Wide& b) {
    const double q1 = a.hi / b.hi;
    const Wide p = twoProduct(q1, b.hi);
    const Wide r = a - (p + twoProduct(q1, b.lo));
    return q1 + r.hi / b.hi;
}

SquareTensor<double, 3> rotationOfQuaternion(const Quaternion<double>& q) {
    const Wide ww = twoProduct(q.w, q.w);
    const Wide xx = twoProduct(q.x, q.x);
    const Wide yy = twoProduct(q.y, q.y);
    const Wide zz = twoProduct(q.z, q.z);
    const Wide n2 = ((ww + xx) + yy) + zz;
    if (n2.hi == 0.0) return {};
    const Wide xy = twoProduct(q.x, q.y);
    const Wide xz = twoProduct(q.x, q.z);
    const Wide yz = twoProduct(q.y, q.z);
    const Wide wx = twoProduct(q.w, q.x);
    const Wide wy = twoProduct(q.w, q.y);
    const Wide wz = twoProduct(q.w, q.z);
    return {quotient(((ww + xx) - yy) - zz, n2), quotient(twice(xy - wz), n2), quotient(twice(xz + wy), n2),
            quotient(twice(xy + wz), n2),        quotient(((ww - xx) + yy) - zz, n2), quotient(twice(yz - wx), n2),
            quotient(twice(xz - wy), n2),        quotient(twice(yz + wx), n2), quotient(((ww - xx) - yy) + zz, n2)};
}

}  // namespace

template <class T>
SquareTensor<T, 3> rotationMatrixOf(const Transform<T>& transform) {
    return rotationOfQuaternion(transform.quaternion);
}

template <class T>
SquareTensor<T, 3> rotateTensor(const SquareTensor<T, 3>& rotation, const SquareTensor<T, 3>& tensor) {
    T out[3][3];
    rotateInto(rotation, tensor, out, false);
    SquareTensor<T, 3> result;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) result(i, j) = out[i][j];
    return result;
}

template <class T>
SymmTensor<T, 3> rotateTensor(const SquareTensor<T, 3>& rotation, const SymmTensor<T, 3>& tensor) {
    T out[3][3];
    rotateInto(rotation, tensor, out, true);
    SymmTensor<T, 3> result;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i; j < 3; ++j) result(i, j) = out[i][j];
    return result;
}

template <class T>
SquareTensor<std::complex<T>, 3> rotateTensor(const SquareTensor<T, 3>& rotation,
                                              const SquareTensor<std::complex<T>, 3>& tensor) {
    return rotateComplex(rotation, tensor);
}

template <class T>
SymmTensor<std::complex<T>, 3> rotateTensor(const SquareTensor<T, 3>& rotation,
                                            const SymmTensor<std::complex<T>, 3>& tensor) {
    return rotateComplex(rotation, tensor);
}

template SquareTensor<double, 3> rotationMatrixOf<double>(const Transform<double>&);
template SquareTensor<Tangent<double, 2>, 3> rotationMatrixOf<Tangent<double, 2>>(const Transform<Tangent<double, 2>>&);

template SquareTensor<double, 3> rotateTensor<double>(const SquareTensor<double, 3>&, const SquareTensor<double, 3>&);
template SquareTensor<std::complex<double>, 3> rotateTensor<double>(const SquareTensor<double, 3>&,
                                                                    const SquareTensor<std::complex<double>, 3>&);
template SymmTensor<double, 3> rotateTensor<double>(const SquareTensor<double, 3>&, const SymmTensor<double, 3>&);
template SymmTensor<std::complex<double>, 3> rotateTensor<double>(const SquareTensor<double, 3>&,
                                                                  const SymmTensor<std::complex<double>, 3>&);

template SquareTensor<Tangent<double, 2>, 3> rotateTensor<Tangent<double, 2>>(
    const SquareTensor<Tangent<double, 2>, 3>&, const SquareTensor<Tangent<double, 2>, 3>&);
template SquareTensor<std::complex<Tangent<double, 2>>, 3> rotateTensor<Tangent<double, 2>>(
    const SquareTensor<Tangent<double, 2>, 3>&, const SquareTensor<std::complex<Tangent<double, 2>>, 3>&);
template SymmTensor<Tangent<double, 2>, 3> rotateTensor<Tangent<double, 2>>(
    const SquareTensor<Tangent<double, 2>, 3>&, const SymmTensor<Tangent<double, 2>, 3>&);
template SymmTensor<std::complex<Tangent<double, 2>>, 3> rotateTensor<Tangent<double, 2>>(
    const SquareTensor<Tangent<double, 2>, 3>&, const SymmTensor<std::complex<Tangent<double, 2>>, 3>&);

}  // namespace geomutil
