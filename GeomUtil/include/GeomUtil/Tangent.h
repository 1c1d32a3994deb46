/// @file
/// Tangent<double,2>: a forward-mode derivative scalar.
///
/// A value together with its derivative with respect to one tracked parameter.
/// Every operation applies the chain rule in full; a plain double operand c
/// takes part as the tangent (c, 0), so c's zero derivative is multiplied out
/// rather than skipped (an infinite value can therefore make a derivative NaN).
///
/// Comparison looks at values only. Default construction leaves both fields
/// uninitialised, like a double; value-initialisation (Tangent<double,2>{})
/// gives (0, 0).
#pragma once

#include <GeomUtil/Export.h>

#include <cmath>
#include <ostream>

/// @def GEOMUTIL_VISIBLE_TYPE
/// Default visibility for the type Tangent itself on ELF, where a template
/// instance is only as visible as its arguments: Transform<Tangent<double,2>>
/// could not be exported otherwise. Empty on Windows, which exports per
/// declaration.
#if defined(_WIN32) || defined(__CYGWIN__)
#  define GEOMUTIL_VISIBLE_TYPE
#else
#  define GEOMUTIL_VISIBLE_TYPE __attribute__((visibility("default")))
#endif

/// Forward-mode derivative scalar; only Tangent<double,2> exists.
template <class T, int N>
struct Tangent;

/// The quantity `value` and its derivative `derivative`, in that order.
template <>
struct GEOMUTIL_VISIBLE_TYPE Tangent<double, 2> {
    using value_type = double;  ///< the scalar of both fields

    /// Leaves both fields uninitialised (value-initialise for a zero).
    Tangent() = default;
    /// The constant c: value c, derivative 0.
    constexpr Tangent(double c) : value(c), derivative(0.0) {}  // implicit: constants mix freely
    /// Value v with derivative d.
    constexpr Tangent(double v, double d) : value(v), derivative(d) {}

    double value;       ///< the quantity
    double derivative;  ///< its derivative with respect to the tracked parameter
};

/// (a + b, a' + b')
constexpr Tangent<double, 2> operator+(const Tangent<double, 2>& a, const Tangent<double, 2>& b) {
    return {a.value + b.value, a.derivative + b.derivative};
}

/// (a - b, a' - b')
constexpr Tangent<double, 2> operator-(const Tangent<double, 2>& a, const Tangent<double, 2>& b) {
    return {a.value - b.value, a.derivative - b.derivative};
}

/// (a b, a' b + a b')
constexpr Tangent<double, 2> operator*(const Tangent<double, 2>& a, const Tangent<double, 2>& b) {
    return {a.value * b.value, a.derivative * b.value + a.value * b.derivative};
}

/// (a / b, (a' b - a b') / b^2)
constexpr Tangent<double, 2> operator/(const Tangent<double, 2>& a, const Tangent<double, 2>& b) {
    return {a.value / b.value, (a.derivative * b.value - a.value * b.derivative) / (b.value * b.value)};
}

/// Flips the sign bit of both fields, so -(0, 0) is (-0, -0).
constexpr Tangent<double, 2> operator-(const Tangent<double, 2>& a) {
    return {-a.value, -a.derivative};
}

/// Compares values only; derivatives are not consulted.
constexpr bool operator>(const Tangent<double, 2>& a, const Tangent<double, 2>& b) {
    return a.value > b.value;
}

/// sqrt(a + h) ~= sqrt(a) + h / (2 sqrt(a)). The divisor is held at 1e-20 or
/// above so that sqrt of a zero value gives a large finite derivative instead
/// of infinity.
inline Tangent<double, 2> sqrt(const Tangent<double, 2>& a) {
    const double root = std::sqrt(a.value);
    const double guard = 1e-20 > root ? 1e-20 : root;
    return {root, (a.derivative * 0.5) / guard};
}

/// sin(a + h) ~= sin(a) + h cos(a).
GEOMUTIL_API Tangent<double, 2> sin(const Tangent<double, 2>& a);

/// cos(a + h) ~= cos(a) - h sin(a).
GEOMUTIL_API Tangent<double, 2> cos(const Tangent<double, 2>& a);

/// Writes "[value , derivative]", each number with the stream's settings.
inline std::ostream& operator<<(std::ostream& os, const Tangent<double, 2>& a) {
    return os << '[' << a.value << " , " << a.derivative << ']';
}
