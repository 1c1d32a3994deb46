// The plain Eigen loops of R T R^T a user would write, as references for
// the tensor recipe benchmarks: each tensor mapped as a 3x3 matrix,
// R * T * R.transpose(), over row-major maps of the array; symmetric tensors
// widened to a full matrix and stored back as their upper triangle; complex
// tensors as their real and their imaginary parts, at a stride of two
// doubles. Built with the shipped flags (-O2).
#pragma once

#include <cstdint>

namespace bench_eigen::o2 {

/// `r` is R row by row.
void tensors(const double* r, const double* source, double* target, std::uint64_t n);
void symmTensors(const double* r, const double* source, double* target, std::uint64_t n);
void complexTensors(const double* r, const double* source, double* target, std::uint64_t n);
void complexSymmTensors(const double* r, const double* source, double* target, std::uint64_t n);

}  // namespace bench_eigen::o2
