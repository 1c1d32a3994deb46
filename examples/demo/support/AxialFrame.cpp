// The checks' reference maps of axial frames.
#include "support/AxialFrame.h"

namespace demo {

Vec3 AxialFrame::position(const Vec3& p) const {
    return rotateAboutAxis({p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]}, -angle);
}

Vec3 AxialFrame::direction(const Vec3& v) const { return rotateAboutAxis(v, -angle); }

Vec3 AxialFrame::directionToGlobal(const Vec3& v) const { return rotateAboutAxis(v, angle); }

}  // namespace demo
