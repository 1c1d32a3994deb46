// The fastest loops a user would write with Eigen, as references for the
// recipe benchmarks: the quaternion made a 3x3 matrix once, as Eigen's own
// documentation advises for rotating more than one vector, then m * v + f
// over Eigen::Vector3d; for complex vectors the same product on the real and
// on the imaginary part of each element, mapped in place at a stride of two
// doubles. One source, built twice in separate translation units: with the
// shipped flags (-O2) and with Eigen's best build (-O3 -march=native); each
// build has its own namespace.
//
// q * v per element (Eigen's _transformVector) is not the reference: it costs
// 30 operations an element against the matrix's 15, and gcc 12 compiles it,
// once inlined, through 3-vector temporaries written by scalar stores and
// read back as two-lane packets, a failed store-to-load forward each: about
// 17 ns an element at -O2 and -O3 -march=native alike. That is why the
// native build of that loop measured slower than -O2 (19 against 5 ns): at
// -O2 gcc left the product out of line, at -O3 it inlined it.
#pragma once

#include <cstdint>

namespace bench_eigen {

/// w, x, y, z of the rotation and the offset f.
struct Rotation {
    double w, x, y, z, f0, f1, f2;
};

#define GEOMUTIL_EIGEN_LOOPS(ns)                                                                            \
    namespace ns {                                                                                          \
    void positions(const Rotation& r, const double* source, double* target, std::uint64_t n);              \
    void vectors(const Rotation& r, const double* source, double* target, std::uint64_t n);                \
    void complexVectors(const Rotation& r, const double* source, double* target, std::uint64_t n);         \
    }
GEOMUTIL_EIGEN_LOOPS(o2)
GEOMUTIL_EIGEN_LOOPS(native)
#undef GEOMUTIL_EIGEN_LOOPS

}  // namespace bench_eigen
