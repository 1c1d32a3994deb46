// Number formatting for the report, without touching the state of the
// stream it goes to (the library's listings use the stream's own settings).
#pragma once

#include "MeshGeometry.h"

#include <iomanip>
#include <sstream>
#include <string>

namespace demo {

/// value with `digits` digits after the point.
inline std::string fixed(double value, int digits) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

/// value in short scientific form, e.g. "3.10e-16".
inline std::string scientific(double value) {
    std::ostringstream text;
    text << std::scientific << std::setprecision(2) << value;
    return text.str();
}

/// "{x, y, z}" with `digits` significant digits.
inline std::string text(const Vec3& v, int digits) {
    std::ostringstream out;
    out << std::setprecision(digits) << '{' << v[0] << ", " << v[1] << ", " << v[2] << '}';
    return out.str();
}

}  // namespace demo
