/// @file
/// Tensors between frames: T' = R T R^T for 3x3 and symmetric tensors.
///
/// A second-order tensor T that maps directions to directions (a stress, a
/// velocity gradient, a Reynolds stress) is carried into a frame whose
/// vectors map as v' = R v by T' = R T R^T, so that T' v' = R (T v).
/// rotationMatrixOf gives the R that a Transform applies to vector
/// variables, rounded from the exact rotation; rotateTensor applies it to
/// one tensor.
///
/// Arithmetic order, fixed and compiled in the library (without contraction,
/// so every host gets the same bits): first A = R T, each element summed left
/// to right, A(i,l) = (R(i,0) T(0,l) + R(i,1) T(1,l)) + R(i,2) T(2,l); then
/// T'(i,j) = (A(i,0) R(j,0) + A(i,1) R(j,1)) + A(i,2) R(j,2). A symmetric
/// tensor takes the same two steps with T(k,l) read from its upper triangle,
/// and only T'(i,j) for i <= j is formed, so the result is symmetric exactly.
/// Complex tensors are rotated as two real tensors, the real parts and the
/// imaginary parts, as Transform::transformVariable does for complex vectors.
#pragma once

#include <GeomUtil/Export.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/Tangent.h>
#include <GeomUtil/Transform.h>

#include <complex>

namespace geomutil {

/// The row-major matrix R of the rotation that `transform` applies to
/// vector variables, R v = transform.transformVariable(v) up to rounding:
/// the rotation of the normalised quaternion q / |q|, element (0,0) being
/// (((w w + x x) - y y) - z z) / |q|^2, element (0,1) 2 (x y - w z) / |q|^2,
/// and so on. For the double kind the elements are computed in
/// double-double arithmetic and rounded once (within about half an ulp of
/// the exact rotation of q / |q|), so R is as close to orthogonal as a
/// matrix of doubles can be, and tensors mapped with it keep their trace
/// and determinant; the tangent kind evaluates the same quotients in
/// tangent arithmetic. The all-zero quaternion (a default Transform) gives
/// the zero matrix, as rotateVector maps every vector to zero with it.
template <class T>
GEOMUTIL_API SquareTensor<T, 3> rotationMatrixOf(const Transform<T>& transform);

/// R T R^T for a 3x3 tensor stored row by row, in the order given in this
/// header's banner. `rotation` is the row-major R (rotationMatrix,
/// rotationMatrixOf); it is not checked to be a rotation.
template <class T>
GEOMUTIL_API SquareTensor<T, 3> rotateTensor(const SquareTensor<T, 3>& rotation, const SquareTensor<T, 3>& tensor);
/// R T R^T for a complex 3x3 tensor: real and imaginary parts rotated
/// separately.
template <class T>
GEOMUTIL_API SquareTensor<std::complex<T>, 3> rotateTensor(const SquareTensor<T, 3>& rotation,
                                                           const SquareTensor<std::complex<T>, 3>& tensor);
/// R S R^T for a symmetric tensor (xx, xy, xz, yy, yz, zz); the result is
/// symmetric exactly.
template <class T>
GEOMUTIL_API SymmTensor<T, 3> rotateTensor(const SquareTensor<T, 3>& rotation, const SymmTensor<T, 3>& tensor);
/// R S R^T for a complex symmetric tensor: real and imaginary parts rotated
/// separately.
template <class T>
GEOMUTIL_API SymmTensor<std::complex<T>, 3> rotateTensor(const SquareTensor<T, 3>& rotation,
                                                         const SymmTensor<std::complex<T>, 3>& tensor);

/// The matrix of a transform of doubles, compiled in the library.
extern template SquareTensor<double, 3> rotationMatrixOf<double>(const Transform<double>&);
/// The matrix of a transform of the tangent kind, compiled in the library.
extern template SquareTensor<Tangent<double, 2>, 3> rotationMatrixOf<Tangent<double, 2>>(
    const Transform<Tangent<double, 2>>&);

/// R T R^T of doubles, compiled in the library.
extern template SquareTensor<double, 3> rotateTensor<double>(const SquareTensor<double, 3>&,
                                                             const SquareTensor<double, 3>&);
/// R T R^T of complex doubles, compiled in the library.
extern template SquareTensor<std::complex<double>, 3> rotateTensor<double>(
    const SquareTensor<double, 3>&, const SquareTensor<std::complex<double>, 3>&);
/// R S R^T of a symmetric tensor of doubles, compiled in the library.
extern template SymmTensor<double, 3> rotateTensor<double>(const SquareTensor<double, 3>&,
                                                           const SymmTensor<double, 3>&);
/// R S R^T of a symmetric tensor of complex doubles, compiled in the library.
extern template SymmTensor<std::complex<double>, 3> rotateTensor<double>(const SquareTensor<double, 3>&,
                                                                         const SymmTensor<std::complex<double>, 3>&);

/// R T R^T of the tangent kind, compiled in the library.
extern template SquareTensor<Tangent<double, 2>, 3> rotateTensor<Tangent<double, 2>>(
    const SquareTensor<Tangent<double, 2>, 3>&, const SquareTensor<Tangent<double, 2>, 3>&);
/// R T R^T of complex tangents, compiled in the library.
extern template SquareTensor<std::complex<Tangent<double, 2>>, 3> rotateTensor<Tangent<double, 2>>(
    const SquareTensor<Tangent<double, 2>, 3>&, const SquareTensor<std::complex<Tangent<double, 2>>, 3>&);
/// R S R^T of a symmetric tensor of the tangent kind, compiled in the library.
extern template SymmTensor<Tangent<double, 2>, 3> rotateTensor<Tangent<double, 2>>(
    const SquareTensor<Tangent<double, 2>, 3>&, const SymmTensor<Tangent<double, 2>, 3>&);
/// R S R^T of a symmetric tensor of complex tangents, compiled in the library.
extern template SymmTensor<std::complex<Tangent<double, 2>>, 3> rotateTensor<Tangent<double, 2>>(
    const SquareTensor<Tangent<double, 2>, 3>&, const SymmTensor<std::complex<Tangent<double, 2>>, 3>&);

}  // namespace geomutil
