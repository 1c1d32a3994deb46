// numpy arrays to and from the library's small values: 3-vectors, 3-by-3
// matrices and scalars, for double and for Tangent<double,2>.
//
// A double value is a float64 number; a tangent value is a pair (value,
// derivative), so a tangent 3-vector is a (3, 2) array and a batch of them
// (n, 3, 2). Real batches are (n, 3), complex ones (n, 3) complex128.
#pragma once

#include "Bindings.h"

#include <pybind11/complex.h>
#include <pybind11/numpy.h>

#include <string>
#include <vector>

namespace geomutil::python {

/// How one scalar of kind T sits in numpy: `width` float64 numbers in a row.
template <class T>
struct ScalarLayout;

template <>
struct ScalarLayout<double> {
    static constexpr py::ssize_t width = 1;
    static double read(const double* p) noexcept { return p[0]; }
    static void write(double* p, double v) noexcept { p[0] = v; }
    static py::object object(double v) { return py::float_(v); }
    static double from(py::handle h) { return h.cast<double>(); }
};

template <>
struct ScalarLayout<Tangent2> {
    static constexpr py::ssize_t width = 2;
    static Tangent2 read(const double* p) noexcept { return {p[0], p[1]}; }
    static void write(double* p, const Tangent2& v) noexcept {
        p[0] = v.value;
        p[1] = v.derivative;
    }
    static py::object object(const Tangent2& v) { return py::make_tuple(v.value, v.derivative); }
    /// A number is a constant (derivative 0); a pair is (value, derivative).
    static Tangent2 from(py::handle h) {
        if (py::isinstance<py::float_>(h) || py::isinstance<py::int_>(h)) return Tangent2(h.cast<double>());
        const auto pair = h.cast<std::vector<double>>();
        if (pair.size() != 2) throw py::value_error("a tangent scalar is a number or a pair (value, derivative)");
        return {pair[0], pair[1]};
    }
};

/// The shape (dims..., then the scalar's own axis for tangents).
template <class T>
std::vector<py::ssize_t> shapeOf(std::vector<py::ssize_t> dims) {
    if (ScalarLayout<T>::width != 1) dims.push_back(ScalarLayout<T>::width);
    return dims;
}

/// Text of a shape for error messages, such as "(4, 2)".
inline std::string shapeText(const py::array& a) {
    std::string text = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i) text += (i ? ", " : "") + std::to_string(a.shape(i));
    return text + (a.ndim() == 1 ? ",)" : ")");
}

template <class S>
using DenseArray = py::array_t<S, py::array::c_style | py::array::forcecast>;

/// `h` as a C-ordered array of S (converted if need be).
template <class S>
DenseArray<S> dense(py::handle h) {
    auto a = DenseArray<S>::ensure(h);
    if (!a) throw py::error_already_set();
    return a;
}

/// `h` as a numpy array of whatever type numpy gives it.
inline py::array anyArray(py::handle h) {
    py::array a = py::array::ensure(h);
    if (!a) throw py::error_already_set();
    return a;
}

/// Whether `h` holds complex numbers (numpy's view of it).
inline bool holdsComplex(py::handle h) { return anyArray(h).dtype().kind() == 'c'; }

/// Rows of 3 vectors in `a` when its shape is (3,) + tail (then `single`) or
/// (n, 3) + tail; otherwise a ValueError naming `what`.
template <class T, class A>
py::ssize_t vectorRows(const A& a, bool& single, const char* what) {
    const py::ssize_t tail = ScalarLayout<T>::width == 1 ? 0 : 1;
    const bool tailOk = tail == 0 || (a.ndim() >= 1 && a.shape(a.ndim() - 1) == ScalarLayout<T>::width);
    if (tailOk && a.ndim() == 1 + tail && a.shape(0) == 3) {
        single = true;
        return 1;
    }
    if (tailOk && a.ndim() == 2 + tail && a.shape(1) == 3) {
        single = false;
        return a.shape(0);
    }
    const std::string expected = ScalarLayout<T>::width == 1 ? "(3,) or (n, 3)" : "(3, 2) or (n, 3, 2)";
    throw py::value_error(std::string(what) + ": expected an array of shape " + expected + ", got " + shapeText(a));
}

/// One 3-vector from `h`.
template <class T>
Vector<T, 3> vectorFrom(py::handle h, const char* what) {
    const auto a = dense<double>(h);
    bool single = false;
    vectorRows<T>(a, single, what);
    if (!single) throw py::value_error(std::string(what) + ": expected one 3-vector, got " + shapeText(a));
    const double* p = a.data();
    constexpr auto w = ScalarLayout<T>::width;
    return Vector<T, 3>(ScalarLayout<T>::read(p), ScalarLayout<T>::read(p + w), ScalarLayout<T>::read(p + 2 * w));
}

/// A new numpy array holding `v`.
template <class T>
py::array vectorTo(const Vector<T, 3>& v) {
    py::array_t<double> out(shapeOf<T>({3}));
    double* p = out.mutable_data();
    for (int i = 0; i < 3; ++i) ScalarLayout<T>::write(p + i * ScalarLayout<T>::width, v[i]);
    return out;
}

/// A 3-by-3 matrix from a (3, 3) (+ tail) array, row by row.
template <class T>
SquareTensor<T, 3> matrixFrom(py::handle h, const char* what) {
    const auto a = dense<double>(h);
    const bool tangent = ScalarLayout<T>::width != 1;
    if (a.ndim() != (tangent ? 3 : 2) || a.shape(0) != 3 || a.shape(1) != 3 ||
        (tangent && a.shape(2) != ScalarLayout<T>::width))
        throw py::value_error(std::string(what) + ": expected an array of shape " +
                              (tangent ? "(3, 3, 2)" : "(3, 3)") + ", got " + shapeText(a));
    SquareTensor<T, 3> m;
    for (int k = 0; k < 9; ++k) m[k] = ScalarLayout<T>::read(a.data() + k * ScalarLayout<T>::width);
    return m;
}

/// A new (3, 3) (+ tail) numpy array holding `m`.
template <class T>
py::array matrixTo(const SquareTensor<T, 3>& m) {
    py::array_t<double> out(shapeOf<T>({3, 3}));
    for (int k = 0; k < 9; ++k) ScalarLayout<T>::write(out.mutable_data() + k * ScalarLayout<T>::width, m[k]);
    return out;
}

/// Every 3-vector of `h` ((3,) or (n, 3), + tail) mapped by `f`, in a new
/// array of the same shape. Element type S (double or complex) is read from
/// `h` as that type.
template <class T, class S, class F>
py::array mapEach(py::handle h, const char* what, F&& f) {
    const auto in = dense<S>(h);
    bool single = false;
    const py::ssize_t rows = vectorRows<T>(in, single, what);
    std::vector<py::ssize_t> shape(in.shape(), in.shape() + in.ndim());
    py::array_t<S> out(shape);
    constexpr auto w = ScalarLayout<T>::width;
    const S* src = in.data();
    S* dst = out.mutable_data();
    for (py::ssize_t r = 0; r < rows; ++r, src += 3 * w, dst += 3 * w) {
        if constexpr (std::is_same_v<S, double>) {
            const Vector<T, 3> v(ScalarLayout<T>::read(src), ScalarLayout<T>::read(src + w),
                                 ScalarLayout<T>::read(src + 2 * w));
            const Vector<T, 3> mapped = f(v);
            for (int i = 0; i < 3; ++i) ScalarLayout<T>::write(dst + i * w, mapped[i]);
        } else {
            const Vector<S, 3> mapped = f(Vector<S, 3>(src[0], src[1], src[2]));
            for (int i = 0; i < 3; ++i) dst[i] = mapped[i];
        }
    }
    return out;
}

}  // namespace geomutil::python
