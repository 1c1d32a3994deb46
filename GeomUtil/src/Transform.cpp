// geomutil::Transform<T>, compiled once for both scalar kinds.
//
// This file is built without floating-point contraction, so every sum below
// rounds in the order written on every platform and for every host.
#include <GeomUtil/Transform.h>

#include <cmath>
#include <ostream>

namespace geomutil {

// Keeps a frame's rotation as a quaternion, next to two independent vectors. frameOrigin is
// combined by the arithmetic operators, negated by inversion and returned by origin(), while
// offset is what position transforms add after rotating. Composition and inversion leave offset
// alone, so a caller that needs a translation sets it with setOffset. Inverting and subtracting
// use the conjugate as the inverse, which holds only for unit quaternions.
template <class T>
Transform<T>::Transform() = default;

template <class T>
Transform<T>::Transform(const Transform&) = default;

template <class T>
Transform<T>::Transform(Transform&&) noexcept = default;

template <class T>
Transform<T>& Transform<T>::operator=(const Transform&) = default;

template <class T>
Transform<T>& Transform<T>::operator=(Transform&&) noexcept = default;

template <class T>
Transform<T>::Transform(T w, T x, T y, T z) : quaternion(w, x, y, z) {}

// Expects an orthonormal matrix. The origin does not become the offset, so positions are not
// shifted by it.
template <class T>
Transform<T>::Transform(const SquareTensor<T, 3>& rotation, const Vector<T, 3>& origin)
    : frameOrigin(origin) {
    updateQuaternionFromMatrix(rotation);
}

template <class T>
Transform<T>& Transform<T>::operator+=(const Transform& r) {
    // Order matters: this rotation acts first, then r's. The origins are added without being
    // rotated.
    quaternion = r.quaternion * quaternion;
    frameOrigin = r.frameOrigin + frameOrigin;
    return *this;
}

template <class T>
Transform<T>& Transform<T>::operator-=(const Transform& r) {
    // Cancels an r that was added last: conj(r) (r q) = q for unit r.
    quaternion = conjugate(r.quaternion) * quaternion;
    frameOrigin = frameOrigin - r.frameOrigin;
    return *this;
}

template <class T>
Transform<T> Transform<T>::operator+(const Transform& r) const {
    Transform result(*this);
    result += r;
    return result;
}

template <class T>
Transform<T> Transform<T>::operator-(const Transform& r) const {
    Transform result(*this);
    result -= r;
    return result;
}

template <class T>
void Transform<T>::invert() {
    quaternion = conjugate(quaternion);
    frameOrigin = -frameOrigin;
}

template <class T>
const Transform<T> Transform<T>::getInvertedTransform() const {
    Transform result(*this);
    result.invert();
    return result;
}

template <class T>
const Vector<T, 3>& Transform<T>::origin() const {
    return frameOrigin;
}

template <class T>
void Transform<T>::setOffset(const Vector<T, 3>& v) {
    offset = v;
}

template <class T>
Vector<T, 3> Transform<T>::transformPositionVector(const Vector<T, 3>& v) const {
    return rotateVector(quaternion, v) + offset;
}

template <class T>
Vector<T, 3> Transform<T>::transformVariable(const Vector<T, 3>& v) const {
    return rotateVector(quaternion, v);
}

template <class T>
Vector<std::complex<T>, 3> Transform<T>::transformVariable(const Vector<std::complex<T>, 3>& v) const {
    // The rotation is real, so real and imaginary parts turn separately without mixing.
    const Vector<T, 3> re = rotateVector(quaternion, Vector<T, 3>(v[0].real(), v[1].real(), v[2].real()));
    const Vector<T, 3> im = rotateVector(quaternion, Vector<T, 3>(v[0].imag(), v[1].imag(), v[2].imag()));
    return {std::complex<T>(re[0], im[0]), std::complex<T>(re[1], im[1]), std::complex<T>(re[2], im[2])};
}

template <class T>
std::complex<T> Transform<T>::transformVariable(const std::complex<T>& s) const {
    return s;
}

// Scalars do not change under rotation.
template <class T>
T Transform<T>::transformVariable(const T& s) const {
    return s;
}

// The offset is not printed.
template <class T>
void Transform<T>::Print(std::ostream& os, const std::string& prefix) const {
    os << prefix << "Quaternion: " << quaternion << std::endl;
    os << prefix << "Vector: " << frameOrigin << std::endl;
}

template <class T>
void Transform<T>::updateQuaternionFromMatrix(const SquareTensor<T, 3>& m) {
    // The candidates are 4w^2 - 1, 4x^2 - 1, 4y^2 - 1, 4z^2 - 1 of a unit
    // quaternion; taking the largest keeps the square root away from zero.
    const T candidates[4] = {(m[4] + m[0]) + m[8], (m[0] - m[4]) - m[8],
                             (m[4] - m[0]) - m[8], (m[8] - m[4]) - m[0]};
    int k = 0;
    T c = candidates[0];
    for (int i = 1; i < 4; ++i) {
        // Strictly greater: ties keep the earlier index, NaN never wins; for
        // tangents only values are compared and c keeps its derivative.
        if (candidates[i] > c) {
            k = i;
            c = candidates[i];
        }
    }
    using std::sqrt;
    // c + 1 is four times the largest squared component. The four squares sum to 1, so that
    // component is at least 1/2 and the division below is well conditioned.
    const T s = sqrt(c + T(1.0)) * T(0.5);
    const T h = T(0.25) / s;
    switch (k) {
    case 0:
        // Sums and differences of mirrored elements are four times a product of two components,
        // such as m[7] - m[5] = 4wx, so h = 1/(4s) leaves the other factor. A quarter turn about z
        // ties w and z at c = 1; w is kept, s = 0.707, h = 0.354 and z = 2h = 0.707.
        quaternion = {s, (m[7] - m[5]) * h, (m[2] - m[6]) * h, (m[3] - m[1]) * h};
        break;
    case 1:
        quaternion = {(m[7] - m[5]) * h, s, (m[3] + m[1]) * h, (m[6] + m[2]) * h};
        break;
    case 2:
        quaternion = {(m[2] - m[6]) * h, (m[3] + m[1]) * h, s, (m[7] + m[5]) * h};
        break;
    // A half turn about z, diag(-1, -1, 1), lands here with c = 3 and gives (0, 0, 0, 1).
    default:
        quaternion = {(m[3] - m[1]) * h, (m[6] + m[2]) * h, (m[7] + m[5]) * h, s};
        break;
    }
}

template class Transform<double>;
template class Transform<Tangent<double, 2>>;

}  // namespace geomutil
