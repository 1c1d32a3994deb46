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

}  // namespace

template <class T>
SquareTensor<T, 3> rotationMatrixOf(const Transform<T>& transform) {
    const Quaternion<T>& q = transform.quaternion;
    const T ww = q.w * q.w;
    const T xx = q.x * q.x;
    const T yy = q.y * q.y;
    const T zz = q.z * q.z;
    const T two(2.0);
    return {((ww + xx) - yy) - zz,         two * (q.x * q.y - q.w * q.z), two * (q.x * q.z + q.w * q.y),
            two * (q.x * q.y + q.w * q.z), ((ww - xx) + yy) - zz,         two * (q.y * q.z - q.w * q.x),
            two * (q.x * q.z - q.w * q.y), two * (q.y * q.z + q.w * q.x), ((ww - xx) - yy) + zz};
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
