/// @file
/// SquareTensor<T,N>: an N-by-N matrix of T stored row by row.
///
/// Element (i, j), row i and column j, sits at storage position N*i + j; for
/// N = 3 the nine elements m0..m8 are (0,0), (0,1), (0,2), (1,0), ... (2,2).
#pragma once

#include <cstddef>
#include <type_traits>

/// N*N components of T, row-major; default construction gives zeros.
template <class T, int N>
struct SquareTensor {
    using value_type = T;                ///< the scalar kind
    static constexpr int dimension = N;  ///< rows, and columns

    /// All elements zero.
    constexpr SquareTensor() : m{} {}
    /// From exactly N*N elements in storage (row-major) order.
    // enable_if rather than a requires-clause: hosts may include this as C++17.
    template <class... U, std::enable_if_t<sizeof...(U) == N * N &&
                                               std::conjunction_v<std::is_constructible<T, const U&>...>,
                                           int> = 0>
    constexpr SquareTensor(const U&... e) : m{T(e)...} {}

    /// Element at storage position k (row k / N, column k % N); not range-checked.
    constexpr T& operator[](std::size_t k) { return m[k]; }
    /// @copydoc operator[](std::size_t)
    constexpr const T& operator[](std::size_t k) const { return m[k]; }
    /// Element (row i, column j); not range-checked.
    constexpr T& operator()(std::size_t i, std::size_t j) { return m[N * i + j]; }
    /// @copydoc operator()(std::size_t, std::size_t)
    constexpr const T& operator()(std::size_t i, std::size_t j) const { return m[N * i + j]; }

    T m[N * N];  ///< the elements, row by row
};
