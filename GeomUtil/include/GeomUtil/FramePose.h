/// @file
/// geomutil::frameFromPose: a frame's registry item from where the frame is.
///
/// The registry's convention: a frame's item maps global coordinates to the
/// frame's, p_F = M p + origin for positions and v_F = M v for directions;
/// the recipes compute every "-frame-" variant that way. A host usually knows
/// the frame's pose instead, the rotation R that turns the global axes into
/// the frame's axes and the point c where the frame's origin sits, both in
/// global coordinates. Then M = R^T and origin = -R^T c, so that
/// p_F = R^T (p - c): this function does that arithmetic once, in the
/// library, for both scalar kinds.
#pragma once

#include <GeomUtil/Export.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/Tangent.h>
#include <GeomUtil/Transform.h>
#include <GeomUtil/Vector.h>

namespace geomutil {

/// The item of a frame whose axes are those of the global frame turned by
/// `rotation` (a proper rotation, such as rotationMatrix(axis, angle)) and
/// whose origin is the global point `origin`: Transform<T>(R^T, -R^T origin),
/// offset zero. Store it with setItem(name, ...). For a frame turned by the
/// angle a about z with its origin at c, frameFromPose(rotationMatrix(z, a), c)
/// maps the global point c to (0, 0, 0) and the global direction
/// (cos a, sin a, 0) to (1, 0, 0). With the tangent kind, derivatives carried
/// by the rotation and the origin pass into the item.
template <class T>
GEOMUTIL_API Transform<T> frameFromPose(const SquareTensor<T, 3>& rotation, const Vector<T, 3>& origin);

/// The item from a pose of doubles, compiled in the library.
extern template Transform<double> frameFromPose<double>(const SquareTensor<double, 3>&, const Vector<double, 3>&);
/// The item from a pose of the tangent kind, compiled in the library.
extern template Transform<Tangent<double, 2>> frameFromPose<Tangent<double, 2>>(
    const SquareTensor<Tangent<double, 2>, 3>&, const Vector<Tangent<double, 2>, 3>&);

}  // namespace geomutil
