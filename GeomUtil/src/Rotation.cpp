// The axis-angle rotation matrix, compiled once for both scalar kinds.
#include <GeomUtil/Rotation.h>

#include <cmath>

namespace geomutil {

// Builds c I + (1 - c) a a^T + s [a]x from an axis a and an angle in radians. The axis is used as
// given, so the result is a rotation only when it has unit length. A quarter turn about z gives
// rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
template <class T>
SquareTensor<T, 3> rotationMatrix(const Vector<T, 3>& axis, const T& angle) {
    using std::cos;
    using std::sin;
    // Unqualified, so double takes the std overload and the tangent kind its own by
    // argument-dependent lookup.
    const T c = cos(angle);
    const T s = sin(angle);
    const T t = T(1.0) - c;
    const T& x = axis[0];
    const T& y = axis[1];
    const T& z = axis[2];
    return {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
            t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
            t * x * z - s * y, t * y * z + s * x, t * z * z + c};
}

template SquareTensor<double, 3> rotationMatrix<double>(const Vector<double, 3>&, const double&);
template SquareTensor<Tangent<double, 2>, 3> rotationMatrix<Tangent<double, 2>>(const Vector<Tangent<double, 2>, 3>&,
                                                                               const Tangent<double, 2>&);

}  // namespace geomutil
