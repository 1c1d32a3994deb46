// The element types of the host's arrays seen alike by the array suites:
// each element as a run of scalar components, so that one typed test body
// serves scalars and vectors; with the exact texts the store names each
// kind by.
#pragma once

#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/Vector.h>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace elementkinds {

/// The components of an element type E: `Scalar`, their count and access.
template <class E>
struct Kind;

/// Real scalars: one component.
template <>
struct Kind<double> {
    using Scalar = double;
    static constexpr int components = 1;
    static Scalar& at(double& e, int) { return e; }
    static const Scalar& at(const double& e, int) { return e; }
};

/// Complex scalars: one component.
template <>
struct Kind<std::complex<double>> {
    using Scalar = std::complex<double>;
    static constexpr int components = 1;
    static Scalar& at(Scalar& e, int) { return e; }
    static const Scalar& at(const Scalar& e, int) { return e; }
};

/// Vectors: N components.
template <class T, int N>
struct Kind<Vector<T, N>> {
    using Scalar = T;
    static constexpr int components = N;
    static Scalar& at(Vector<T, N>& e, int k) { return e[k]; }
    static const Scalar& at(const Vector<T, N>& e, int k) { return e[k]; }
};

/// Square tensors: N*N components, row by row.
template <class T, int N>
struct Kind<SquareTensor<T, N>> {
    using Scalar = T;
    static constexpr int components = N * N;
    static Scalar& at(SquareTensor<T, N>& e, int k) { return e[std::size_t(k)]; }
    static const Scalar& at(const SquareTensor<T, N>& e, int k) { return e[std::size_t(k)]; }
};

/// Symmetric tensors: the N(N+1)/2 components of the upper triangle.
template <class T, int N>
struct Kind<SymmTensor<T, N>> {
    using Scalar = T;
    static constexpr int components = N * (N + 1) / 2;
    static Scalar& at(SymmTensor<T, N>& e, int k) { return e[std::size_t(k)]; }
    static const Scalar& at(const SymmTensor<T, N>& e, int k) { return e[std::size_t(k)]; }
};

// The kernel's array items copy, zero and size elements as bytes, knowing
// only their names: every element type must be its components and nothing
// more, with no padding, trivially copied, aligned within a cache line.
template <class E>
constexpr bool plainComponents() {
    return sizeof(E) == std::size_t(Kind<E>::components) * sizeof(typename Kind<E>::Scalar) &&
           std::is_trivially_copyable_v<E> && std::is_trivially_destructible_v<E> && alignof(E) <= 64;
}
static_assert(plainComponents<double>() && plainComponents<std::complex<double>>());
static_assert(plainComponents<Vector<double, 3>>() && plainComponents<Vector<std::complex<double>, 3>>());
static_assert(plainComponents<SquareTensor<double, 3>>() && plainComponents<SquareTensor<std::complex<double>, 3>>());
static_assert(plainComponents<SymmTensor<double, 3>>() && plainComponents<SymmTensor<std::complex<double>, 3>>());

/// Component k of e.
template <class E>
auto& component(E& e, int k) {
    return Kind<std::remove_const_t<E>>::at(e, k);
}

/// The scalar `value`, with an imaginary part of its own for complex
/// components, so that a swapped real and imaginary part shows.
template <class S>
S scalar(double value) {
    if constexpr (std::is_same_v<S, double>)
        return value;
    else
        return S(value, -0.5 * value);
}

/// An element whose component k is seed + k: every component different.
template <class E>
E patterned(double seed) {
    E e{};
    for (int k = 0; k < Kind<E>::components; ++k)
        component(e, k) = scalar<typename Kind<E>::Scalar>(seed + double(k));
    return e;
}

/// Every component equal (the element types define no ==).
template <class E>
bool same(const E& a, const E& b) {
    for (int k = 0; k < Kind<E>::components; ++k)
        if (!(component(a, k) == component(b, k))) return false;
    return true;
}

/// Whether every component is zero.
template <class E>
bool zero(const E& e) {
    return same(e, E{});
}

}  // namespace elementkinds
