// Registration of axial frames with the library's helpers.
#include "AxialFrame.h"

#include <GeomUtil/GeomUtil.h>

namespace demo {
namespace {

// The registry's origin for a frame with matrix M and its origin at the
// global point c: -M c, so that M p + origin = M (p - c).
template <class T>
Vector<T, 3> registryOrigin(const SquareTensor<T, 3>& m, const Vector<T, 3>& c) {
    Vector<T, 3> origin;
    for (int i = 0; i < 3; ++i) origin[i] = -(m(i, 0) * c[0] + m(i, 1) * c[1] + m(i, 2) * c[2]);
    return origin;
}

}  // namespace

// M = R(-angle) about z with the library's rotation helper. For the tangent
// kind, an angle seeded with derivative 1 makes -angle carry -1 and every
// element of M its derivative with respect to the frame's angle.
template <class T>
void storeFrame(geomutil::ReferenceFrameDB<T>& registry, const AxialFrame& frame, const T& angle) {
    const Vector<T, 3> axis{T(0.0), T(0.0), T(1.0)};
    const SquareTensor<T, 3> m = geomutil::rotationMatrix<T>(axis, -angle);
    const Vector<T, 3> centre{T(frame.centre[0]), T(frame.centre[1]), T(frame.centre[2])};
    registry.updateOrAddItem(frame.name, m, registryOrigin(m, centre));
}

template void storeFrame<double>(geomutil::ReferenceFrameDB<double>&, const AxialFrame&, const double&);
template void storeFrame<Tangent<double, 2>>(geomutil::ReferenceFrameDB<Tangent<double, 2>>&, const AxialFrame&,
                                             const Tangent<double, 2>&);

Vec3 AxialFrame::position(const Vec3& p) const {
    return rotateAboutAxis({p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]}, -angle);
}

Vec3 AxialFrame::direction(const Vec3& v) const { return rotateAboutAxis(v, -angle); }

Vec3 AxialFrame::directionToGlobal(const Vec3& v) const { return rotateAboutAxis(v, angle); }

void registerFrame(const AxialFrame& frame) {
    storeFrame(*geomutil::getReferenceFrameDB<double>(), frame, frame.angle);
    storeFrame(*geomutil::getReferenceFrameDB<Tangent<double, 2>>(), frame, Tangent<double, 2>(frame.angle, 1.0));
}

void registerAlias(const std::string& alias, const std::string& frame) {
    geomutil::getReferenceFrameDB<double>()->setAlias(alias, frame);
    geomutil::getReferenceFrameDB<Tangent<double, 2>>()->setAlias(alias, frame);
}

}  // namespace demo
