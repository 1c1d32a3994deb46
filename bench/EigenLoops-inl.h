// The Eigen reference loops (see EigenLoops.h), included by one translation
// unit per build with GEOMUTIL_EIGEN_NAMESPACE set to that build's namespace.
#include "EigenLoops.h"

#include <Eigen/Geometry>

// Every call inside a loop is inlined into it: the two builds instantiate the
// same Eigen templates, and the linker keeps one copy of each that is not
// inlined, so without this one build's loop could run the other's code.
#define GEOMUTIL_EIGEN_LOOP [[gnu::flatten]]

namespace bench_eigen::GEOMUTIL_EIGEN_NAMESPACE {
namespace {

Eigen::Quaterniond quaternion(const Rotation& r) { return {r.w, r.x, r.y, r.z}; }

}  // namespace

GEOMUTIL_EIGEN_LOOP void positions(const Rotation& r, const double* source, double* target, std::uint64_t n) {
    const Eigen::Matrix3d m = quaternion(r).toRotationMatrix();
    const Eigen::Vector3d f(r.f0, r.f1, r.f2);
    const auto* in = reinterpret_cast<const Eigen::Vector3d*>(source);
    auto* out = reinterpret_cast<Eigen::Vector3d*>(target);
    for (std::uint64_t i = 0; i < n; ++i) out[i] = m * in[i] + f;
}

GEOMUTIL_EIGEN_LOOP void vectors(const Rotation& r, const double* source, double* target, std::uint64_t n) {
    const Eigen::Matrix3d m = quaternion(r).toRotationMatrix();
    const auto* in = reinterpret_cast<const Eigen::Vector3d*>(source);
    auto* out = reinterpret_cast<Eigen::Vector3d*>(target);
    for (std::uint64_t i = 0; i < n; ++i) out[i] = m * in[i];
}

// A complex element is x.re x.im y.re y.im z.re z.im: its real and its
// imaginary part are each a 3-vector at a stride of two doubles, rotated in
// place in the arrays, with no complex arithmetic and no temporary element.
GEOMUTIL_EIGEN_LOOP void complexVectors(const Rotation& r, const double* source, double* target, std::uint64_t n) {
    using Part = Eigen::Map<const Eigen::Vector3d, 0, Eigen::InnerStride<2>>;
    using TargetPart = Eigen::Map<Eigen::Vector3d, 0, Eigen::InnerStride<2>>;
    const Eigen::Matrix3d m = quaternion(r).toRotationMatrix();
    for (std::uint64_t i = 0; i < n; ++i) {
        const double* in = source + 6 * i;
        double* out = target + 6 * i;
        TargetPart re(out), im(out + 1);
        re = m * Part(in);
        im = m * Part(in + 1);
    }
}

}  // namespace bench_eigen::GEOMUTIL_EIGEN_NAMESPACE
