/// @file
/// Vector<T,N>: N components of T stored contiguously (x, y, z for N = 3).
///
/// A plain value: no heap storage, copy is a component copy. Vector<double,3>
/// and Vector<std::complex<double>,3> are also the element types of the
/// database's arrays, so the layout is exactly N contiguous T and nothing else.
#pragma once

#include <cstddef>
#include <ostream>
#include <type_traits>

/// N components of T, contiguous; default construction gives zeros.
template <class T, int N>
struct Vector {
    using value_type = T;                ///< the component kind
    static constexpr int dimension = N;  ///< number of components

    /// All components zero (value-initialised T; complex zeros for complex T).
    constexpr Vector() : v{} {}
    // The constraints are enable_if rather than requires-clauses so that
    // hosts can include this header as C++17.

    /// From exactly N components, in index order.
    template <class... U, std::enable_if_t<sizeof...(U) == N &&
                                               std::conjunction_v<std::is_constructible<T, const U&>...>,
                                           int> = 0>
    constexpr Vector(const U&... c) : v{T(c)...} {}
    /// From (x, y, z); also takes braced components such as {{1, 0}, {0, 1}, {2, 0}}.
    template <int M = N, std::enable_if_t<M == 3, int> = 0>
    constexpr Vector(const T& x, const T& y, const T& z) : v{x, y, z} {}

    /// Component i (0 = x, 1 = y, 2 = z); not range-checked.
    constexpr T& operator[](std::size_t i) { return v[i]; }
    /// @copydoc operator[](std::size_t)
    constexpr const T& operator[](std::size_t i) const { return v[i]; }

    T v[N];  ///< the components, x first
};

/// Component-wise sum, a[i] + b[i].
template <class T, int N>
constexpr Vector<T, N> operator+(const Vector<T, N>& a, const Vector<T, N>& b) {
    Vector<T, N> r;
    for (int i = 0; i < N; ++i) r.v[i] = a.v[i] + b.v[i];
    return r;
}

/// Component-wise difference, a[i] - b[i].
template <class T, int N>
constexpr Vector<T, N> operator-(const Vector<T, N>& a, const Vector<T, N>& b) {
    Vector<T, N> r;
    for (int i = 0; i < N; ++i) r.v[i] = a.v[i] - b.v[i];
    return r;
}

/// Component-wise negation (a sign flip: zeros become negative zeros).
template <class T, int N>
constexpr Vector<T, N> operator-(const Vector<T, N>& a) {
    Vector<T, N> r;
    for (int i = 0; i < N; ++i) r.v[i] = -a.v[i];
    return r;
}

/// Writes "{x, y, z}", each component in its own text form.
template <class T, int N>
std::ostream& operator<<(std::ostream& os, const Vector<T, N>& a) {
    os << '{';
    for (int i = 0; i < N; ++i) {
        if (i != 0) os << ", ";
        os << a.v[i];
    }
    return os << '}';
}
