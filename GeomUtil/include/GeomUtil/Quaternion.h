/// @file
/// Quaternion<T>: (w, x, y, z) with the Hamilton product, conjugate and the
/// rotation of a 3-vector.
///
/// w is the scalar part, (x, y, z) the vector part; this is also the order of
/// construction and of the text form. Every component of the product is summed
/// strictly left to right in one fixed order so that results reproduce bit for
/// bit; code that rotates arrays must call rotateVector (or the product) rather
/// than restate the formula, so every path rounds the same way. The library's
/// own instantiations are compiled without floating-point contraction.
#pragma once

#include <GeomUtil/Vector.h>

#include <ostream>
#include <sstream>

/// A quaternion of T; not normalised by any operation here.
template <class T>
struct Quaternion {
    using value_type = T;  ///< the scalar kind

    /// All four components zero (for the tangent kind too).
    constexpr Quaternion() : w{}, x{}, y{}, z{} {}
    /// From (w, x, y, z), scalar part first.
    constexpr Quaternion(T w_, T x_, T y_, T z_) : w(w_), x(x_), y(y_), z(z_) {}

    T w;  ///< scalar part
    T x;  ///< vector part, x
    T y;  ///< vector part, y
    T z;  ///< vector part, z
};

/// Hamilton product a * b: the rotation b applied first, then a.
template <class T>
constexpr Quaternion<T> operator*(const Quaternion<T>& a, const Quaternion<T>& b) {
    return {((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z,
            ((a.x * b.w + a.w * b.x) + a.y * b.z) - a.z * b.y,
            ((a.w * b.y - a.x * b.z) + a.y * b.w) + a.z * b.x,
            ((a.x * b.y + a.w * b.z) - a.y * b.x) + a.z * b.w};
}

/// In-place product a = a * b; all four rows read the old a.
template <class T>
constexpr Quaternion<T>& operator*=(Quaternion<T>& a, const Quaternion<T>& b) {
    a = a * b;
    return a;
}

/// (w, -x, -y, -z); each negation a sign flip, so zeros become -0.
template <class T>
constexpr Quaternion<T> conjugate(const Quaternion<T>& q) {
    return {q.w, -q.x, -q.y, -q.z};
}

/// The vector part of q * (0, v) * conjugate(q). q is not normalised: for a
/// quaternion of norm n the result is scaled by n^2.
template <class T>
constexpr Vector<T, 3> rotateVector(const Quaternion<T>& q, const Vector<T, 3>& v) {
    const Quaternion<T> r = (q * Quaternion<T>(T(0.0), v[0], v[1], v[2])) * conjugate(q);
    return {r.x, r.y, r.z};
}

/// Writes "(w,x,y,z)". The text is built in a temporary stream that takes the
/// target's flags, locale and precision, then inserted as one string, so a
/// width set on the target pads the whole text rather than the first number.
template <class T>
std::ostream& operator<<(std::ostream& os, const Quaternion<T>& q) {
    std::ostringstream text;
    text.flags(os.flags());
    text.imbue(os.getloc());
    text.precision(os.precision());
    text << '(' << q.w << ',' << q.x << ',' << q.y << ',' << q.z << ')';
    return os << text.str();
}
