// The loops a user would write with Eigen, as references for the recipe
// benchmarks: q * v + f over Eigen::Vector3d, and for complex vectors both
// parts of each element rotated as Eigen::Vector3d. One source, built twice
// in separate translation units: with the shipped flags (-O2) and with
// Eigen's best build (-O3 -march=native); each build has its own namespace.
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
