// The Eigen R T R^T loops (see EigenTensorLoops.h), built -O2.
#include "EigenTensorLoops.h"

#include <Eigen/Core>

// Every call inside a loop is inlined into it, as in EigenLoops-inl.h.
#define GEOMUTIL_EIGEN_LOOP [[gnu::flatten]]

namespace bench_eigen::o2 {
namespace {

using Matrix = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;
// Eigen's Stride takes the outer step first, here from row to row, then the inner one, from column
// to column. At stride 2 rows start 6 doubles apart, so entry (1, 2) lies at 6 + 4 = 10.
template <int stride>
using Tensor = Eigen::Map<const Matrix, 0, Eigen::Stride<3 * stride, stride>>;
template <int stride>
using TargetTensor = Eigen::Map<Matrix, 0, Eigen::Stride<3 * stride, stride>>;

// xx, xy, xz, yy, yz, zz at a stride of `stride` doubles.
template <int stride>
Matrix widened(const double* s) {
    Matrix t;
    // The comma initializer fills row by row, so each off-diagonal component is given twice: yz,
    // s[4 * stride], lands at (1, 2) and (2, 1).
    t << s[0], s[stride], s[2 * stride], s[stride], s[3 * stride], s[4 * stride], s[2 * stride], s[4 * stride],
        s[5 * stride];
    return t;
}

// Entries below the diagonal are dropped, which loses nothing only because R T R^T of a symmetric
// T is symmetric.
template <int stride>
void storeUpper(const Matrix& t, double* out) {
    out[0] = t(0, 0), out[stride] = t(0, 1), out[2 * stride] = t(0, 2);
    out[3 * stride] = t(1, 1), out[4 * stride] = t(1, 2), out[5 * stride] = t(2, 2);
}

}  // namespace

GEOMUTIL_EIGEN_LOOP void tensors(const double* r, const double* source, double* target, std::uint64_t n) {
    // A local copy, so writes through `target` cannot change the rotation between elements.
    const Matrix m = Eigen::Map<const Matrix>(r);
    for (std::uint64_t i = 0; i < n; ++i)
        TargetTensor<1>(target + 9 * i) = m * Tensor<1>(source + 9 * i) * m.transpose();
}

GEOMUTIL_EIGEN_LOOP void symmTensors(const double* r, const double* source, double* target, std::uint64_t n) {
    const Matrix m = Eigen::Map<const Matrix>(r);
    // Binding to `const Matrix&` evaluates the whole product into a temporary before the first
    // store.
    for (std::uint64_t i = 0; i < n; ++i) storeUpper<1>(m * widened<1>(source + 6 * i) * m.transpose(), target + 6 * i);
}

GEOMUTIL_EIGEN_LOOP void complexTensors(const double* r, const double* source, double* target, std::uint64_t n) {
    const Matrix m = Eigen::Map<const Matrix>(r);
    for (std::uint64_t i = 0; i < n; ++i) {
        // R is real, so the two parts never mix and each is rotated alone.
        const Matrix re = m * Tensor<2>(source + 18 * i) * m.transpose();
        const Matrix im = m * Tensor<2>(source + 18 * i + 1) * m.transpose();
        TargetTensor<2>(target + 18 * i) = re;
        TargetTensor<2>(target + 18 * i + 1) = im;
    }
}

GEOMUTIL_EIGEN_LOOP void complexSymmTensors(const double* r, const double* source, double* target, std::uint64_t n) {
    const Matrix m = Eigen::Map<const Matrix>(r);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Matrix re = m * widened<2>(source + 12 * i) * m.transpose();
        // For i = 1, yz is read at 12 + 1 + 4 * 2 = 21, the imaginary half of the pair at 20.
        const Matrix im = m * widened<2>(source + 12 * i + 1) * m.transpose();
        storeUpper<2>(re, target + 12 * i);
        storeUpper<2>(im, target + 12 * i + 1);
    }
}

}  // namespace bench_eigen::o2
