// sin and cos of the tangent scalar, compiled once so that hosts building
// rotation matrices from an angle get the library's own rounding.
#include <GeomUtil/Tangent.h>

#include <cmath>

Tangent<double, 2> sin(const Tangent<double, 2>& a) {
    return {std::sin(a.value), a.derivative * std::cos(a.value)};
}

Tangent<double, 2> cos(const Tangent<double, 2>& a) {
    return {std::cos(a.value), -(a.derivative * std::sin(a.value))};
}
