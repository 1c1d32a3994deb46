// The Eigen reference loops (see EigenLoops.h), included by one translation
// unit per build with GEOMUTIL_EIGEN_NAMESPACE set to that build's namespace.
#include "EigenLoops.h"

#include <Eigen/Geometry>

#include <complex>

namespace bench_eigen::GEOMUTIL_EIGEN_NAMESPACE {
namespace {

Eigen::Quaterniond quaternion(const Rotation& r) { return {r.w, r.x, r.y, r.z}; }

}  // namespace

void positions(const Rotation& r, const double* source, double* target, std::uint64_t n) {
    const Eigen::Quaterniond q = quaternion(r);
    const Eigen::Vector3d f(r.f0, r.f1, r.f2);
    const auto* in = reinterpret_cast<const Eigen::Vector3d*>(source);
    auto* out = reinterpret_cast<Eigen::Vector3d*>(target);
    for (std::uint64_t i = 0; i < n; ++i) out[i] = q * in[i] + f;
}

void vectors(const Rotation& r, const double* source, double* target, std::uint64_t n) {
    const Eigen::Quaterniond q = quaternion(r);
    const auto* in = reinterpret_cast<const Eigen::Vector3d*>(source);
    auto* out = reinterpret_cast<Eigen::Vector3d*>(target);
    for (std::uint64_t i = 0; i < n; ++i) out[i] = q * in[i];
}

void complexVectors(const Rotation& r, const double* source, double* target, std::uint64_t n) {
    const Eigen::Quaterniond q = quaternion(r);
    const auto* in = reinterpret_cast<const Eigen::Matrix<std::complex<double>, 3, 1>*>(source);
    auto* out = reinterpret_cast<Eigen::Matrix<std::complex<double>, 3, 1>*>(target);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Eigen::Vector3d re = q * in[i].real();
        const Eigen::Vector3d im = q * in[i].imag();
        for (int k = 0; k < 3; ++k) out[i][k] = std::complex<double>(re[k], im[k]);
    }
}

}  // namespace bench_eigen::GEOMUTIL_EIGEN_NAMESPACE
