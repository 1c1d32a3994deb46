// Vector<T,N>: N components of T stored contiguously (x, y, z for N = 3).
//
// A plain value: no heap storage, copy is a component copy. Vector<double,3>
// and Vector<std::complex<double>,3> are also the element types of the
// database's arrays, so the layout is exactly N contiguous T.
#pragma once

#include <cstddef>

template <class T, int N>
struct Vector {
    using value_type = T;
    static constexpr int dimension = N;

    /// All components zero (value-initialised T).
    constexpr Vector() : v{} {}
    template <class... U>
        requires(sizeof...(U) == N)
    constexpr Vector(const U&... c) : v{T(c)...} {}

    constexpr T& operator[](std::size_t i) { return v[i]; }
    constexpr const T& operator[](std::size_t i) const { return v[i]; }

    T v[N];
};
