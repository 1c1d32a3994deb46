// A frame's item from its pose, compiled once for both scalar kinds.
#include <GeomUtil/FramePose.h>

#include <cstddef>

namespace geomutil {

template <class T>
Transform<T> frameFromPose(const SquareTensor<T, 3>& rotation, const Vector<T, 3>& origin) {
    // M = R^T: a proper rotation's inverse is its transpose, exactly.
    SquareTensor<T, 3> m;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) m(i, j) = rotation(j, i);
    // -(M c), each row summed left to right.
    Vector<T, 3> shift;
    for (std::size_t i = 0; i < 3; ++i) shift[i] = -(m(i, 0) * origin[0] + m(i, 1) * origin[1] + m(i, 2) * origin[2]);
    return Transform<T>(m, shift);
}

template Transform<double> frameFromPose<double>(const SquareTensor<double, 3>&, const Vector<double, 3>&);
template Transform<Tangent<double, 2>> frameFromPose<Tangent<double, 2>>(const SquareTensor<Tangent<double, 2>, 3>&,
                                                                       const Vector<Tangent<double, 2>, 3>&);

}  // namespace geomutil
