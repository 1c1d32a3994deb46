/// @file
/// geomutil::rotationMatrix: the rotation matrix about an axis by an angle, the
/// input a host gives Transform<T> and ReferenceFrameDB<T>::updateOrAddItem.
///
/// Convention: right-handed and active. Looking from the tip of the axis back
/// towards the origin, a positive angle turns vectors counter-clockwise; about
/// z by +90 degrees x goes to y, giving the rows (0, -1, 0), (1, 0, 0),
/// (0, 0, 1) up to rounding. With the tangent kind, an angle seeded with
/// derivative 1 gives every element's derivative with respect to the angle.
#pragma once

#include <GeomUtil/Export.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/Tangent.h>
#include <GeomUtil/Vector.h>

namespace geomutil {

/// Row-major R = cos(angle) I + sin(angle) [axis]x + (1 - cos(angle)) axis axis^T.
/// axis must have unit length (it is not normalised); angle is in radians.
template <class T>
GEOMUTIL_API SquareTensor<T, 3> rotationMatrix(const Vector<T, 3>& axis, const T& angle);

/// The rotation matrix of doubles, compiled in the library.
extern template SquareTensor<double, 3> rotationMatrix<double>(const Vector<double, 3>&, const double&);
/// The rotation matrix of the tangent kind, compiled in the library.
extern template SquareTensor<Tangent<double, 2>, 3> rotationMatrix<Tangent<double, 2>>(
    const Vector<Tangent<double, 2>, 3>&, const Tangent<double, 2>&);

}  // namespace geomutil
