/// @file
/// SymmTensor<T,N>: a symmetric N-by-N tensor held by its upper triangle.
///
/// Only the N(N+1)/2 elements on and above the diagonal are stored, row by
/// row. For N = 3 the six components are, in storage order,
/// xx, xy, xz, yy, yz, zz (positions 0 to 5); element (i, j) and element
/// (j, i) are the same stored value, so the tensor is symmetric by
/// construction. A plain value like SquareTensor: no heap storage, copy is a
/// component copy.
#pragma once

#include <cstddef>
#include <type_traits>

/// The upper triangle of a symmetric N-by-N tensor of T, row by row (for
/// N = 3: xx, xy, xz, yy, yz, zz); default construction gives zeros.
template <class T, int N>
struct SymmTensor {
    using value_type = T;                              ///< the scalar kind
    static constexpr int dimension = N;                ///< rows, and columns
    static constexpr int componentCount = N * (N + 1) / 2;  ///< stored elements

    /// All elements zero.
    constexpr SymmTensor() : m{} {}
    /// From exactly N(N+1)/2 elements in storage order (xx, xy, xz, yy, yz,
    /// zz for N = 3).
    // enable_if rather than a requires-clause: hosts may include this as C++17.
    template <class... U, std::enable_if_t<sizeof...(U) == N * (N + 1) / 2 &&
                                               std::conjunction_v<std::is_constructible<T, const U&>...>,
                                           int> = 0>
    constexpr SymmTensor(const U&... e) : m{T(e)...} {}

    /// Storage position of element (i, j), either order: the upper-triangle
    /// index of (min, max). Not range-checked.
    static constexpr std::size_t position(std::size_t i, std::size_t j) {
        const std::size_t r = i < j ? i : j;
        const std::size_t c = i < j ? j : i;
        return r * (2 * N - r - 1) / 2 + c;
    }

    /// Element at storage position k; not range-checked.
    constexpr T& operator[](std::size_t k) { return m[k]; }
    /// @copydoc operator[](std::size_t)
    constexpr const T& operator[](std::size_t k) const { return m[k]; }
    /// Element (row i, column j), the same as (j, i); not range-checked.
    constexpr T& operator()(std::size_t i, std::size_t j) { return m[position(i, j)]; }
    /// @copydoc operator()(std::size_t, std::size_t)
    constexpr const T& operator()(std::size_t i, std::size_t j) const { return m[position(i, j)]; }

    T m[N * (N + 1) / 2];  ///< the upper triangle, row by row
};
