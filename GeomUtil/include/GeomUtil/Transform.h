/// @file
/// geomutil::Transform<T>: a rigid transform held as a rotation quaternion, the
/// frame's origin and a translation offset.
///
/// Positions map by rotation plus offset, vector-valued variables by rotation
/// alone; the origin only takes part in composition, inversion, origin() and
/// Print. The class is declared here and compiled once, inside the library,
/// for T = double and T = Tangent<double,2> (the only two kinds): the members
/// are not defined in this header, so the fixed summation orders always run in
/// the library's own code and give the same bits whatever flags a host uses.
#pragma once

#include <GeomUtil/Export.h>
#include <GeomUtil/Quaternion.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/Tangent.h>
#include <GeomUtil/Vector.h>

#include <complex>
#include <iosfwd>
#include <string>

namespace geomutil {

/// Rigid transform over the scalar kind T (double or Tangent<double,2>).
template <class T>
class Transform {
public:
    /// The rotation; expected to be a unit quaternion, never normalised here.
    Quaternion<T> quaternion;
    /// The frame's origin (read through origin()); not used to map positions.
    Vector<T, 3> frameOrigin;
    /// The translation added by transformPositionVector; zero after every
    /// constructor and left alone by composition and inversion.
    Vector<T, 3> offset;

    /// All-zero transform: quaternion (0, 0, 0, 0), not the identity.
    GEOMUTIL_API Transform();
    /// Quaternion (w, x, y, z); origin and offset zero.
    GEOMUTIL_API Transform(T w, T x, T y, T z);
    /// Quaternion from the row-major rotation matrix, the given origin, zero
    /// offset. For a proper rotation R, transformVariable(v) equals R v.
    GEOMUTIL_API Transform(const SquareTensor<T, 3>& rotation, const Vector<T, 3>& origin);

    // A plain value: copy and move copy the three fields. They are part of
    // the library's exported interface, like every other constructor.
    /// A copy of other's three fields.
    GEOMUTIL_API Transform(const Transform& other);
    /// The same as the copy: other keeps its fields.
    GEOMUTIL_API Transform(Transform&& other) noexcept;
    /// Copies other's three fields.
    GEOMUTIL_API Transform& operator=(const Transform& other);
    /// The same as the copy assignment: other keeps its fields.
    GEOMUTIL_API Transform& operator=(Transform&& other) noexcept;
    ~Transform() = default;

    /// Composition: r's rotation applied after this one (q = r.q * q),
    /// origins added; the offset stays.
    GEOMUTIL_API Transform& operator+=(const Transform& r);
    /// Relative transform: q = conjugate(r.q) * q, origin minus r's origin;
    /// the offset stays.
    GEOMUTIL_API Transform& operator-=(const Transform& r);
    /// Copy composed with r (see operator+=).
    GEOMUTIL_API Transform operator+(const Transform& r) const;
    /// Copy relative to r (see operator-=).
    GEOMUTIL_API Transform operator-(const Transform& r) const;

    /// Conjugates the quaternion and negates the origin; the offset stays.
    GEOMUTIL_API void invert();
    /// Inverted copy (see invert).
    GEOMUTIL_API const Transform getInvertedTransform() const;

    /// The frame's origin.
    GEOMUTIL_API const Vector<T, 3>& origin() const;
    /// Sets the translation added to mapped positions.
    GEOMUTIL_API void setOffset(const Vector<T, 3>& v);

    /// rotateVector(q, v) + offset, component by component.
    GEOMUTIL_API Vector<T, 3> transformPositionVector(const Vector<T, 3>& v) const;
    /// rotateVector(q, v); origin and offset take no part.
    GEOMUTIL_API Vector<T, 3> transformVariable(const Vector<T, 3>& v) const;
    /// Rotates the real parts and the imaginary parts separately.
    GEOMUTIL_API Vector<std::complex<T>, 3> transformVariable(const Vector<std::complex<T>, 3>& v) const;
    /// A scalar has no direction: returned unchanged.
    GEOMUTIL_API std::complex<T> transformVariable(const std::complex<T>& s) const;
    /// A scalar has no direction: returned unchanged.
    GEOMUTIL_API T transformVariable(const T& s) const;

    /// Writes prefix "Quaternion: " q and prefix "Vector: " origin, each line
    /// ended and flushed. The offset is not written.
    GEOMUTIL_API void Print(std::ostream& os, const std::string& prefix) const;

private:
    /// Sets the quaternion from a row-major rotation matrix: the largest of
    /// four candidates (trace first, ties keep the earlier, NaN never taken)
    /// picks the component computed from a square root. Not normalised.
    GEOMUTIL_API void updateQuaternionFromMatrix(const SquareTensor<T, 3>& m);
};

extern template class Transform<double>;
extern template class Transform<Tangent<double, 2>>;

}  // namespace geomutil
