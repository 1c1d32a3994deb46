// The Eigen kinematic references (EigenKinematics.h), built -O2.
#include "EigenKinematics.h"

#include <Eigen/Geometry>

// Evaluates rigid-motion formulas point by point with Eigen 3-vectors laid directly over the
// callers' double arrays. Each loop first copies what it needs of the Motion into local vectors,
// then reads element i of its inputs and writes element i of its output, so no state passes
// between points and n = 0 writes nothing. Real vectors are viewed as packed triples, complex ones
// through strided maps. The attribute asks the compiler to inline the calls in a loop's body into
// it.
#define GEOMUTIL_EIGEN_LOOP [[gnu::flatten]]

namespace bench_eigen::kinematics {
namespace {

using V3 = Eigen::Vector3d;
using Part = Eigen::Map<const V3, 0, Eigen::InnerStride<2>>;
using TargetPart = Eigen::Map<V3, 0, Eigen::InnerStride<2>>;

V3 vec(const double* p) { return V3(p[0], p[1], p[2]); }
// Relies on V3 being three doubles without padding: element i covers p[3 * i] to p[3 * i + 2], so
// the array must hold 3 * n doubles.
const V3* vectors(const double* p) { return reinterpret_cast<const V3*>(p); }
V3* vectors(double* p) { return reinterpret_cast<V3*>(p); }

}  // namespace

GEOMUTIL_EIGEN_LOOP void gridVelocity(const Motion& m, const double* x, double* out, std::uint64_t n) {
    const V3 o = vec(m.o), c = vec(m.c), v = vec(m.v);
    const V3* in = vectors(x);
    V3* to = vectors(out);
    // With o = (0, 0, 2), c = (1, 0, 0), v = (0, 0, 5) and the point (2, 0, 0), the arm is (1, 0,
    // 0), the cross product (0, 2, 0) and the result (0, 2, 5).
    for (std::uint64_t i = 0; i < n; ++i) to[i] = o.cross(in[i] - c) + v;
}

GEOMUTIL_EIGEN_LOOP void turning(const Motion& m, const double* x, double* out, std::uint64_t n) {
    const V3 o = vec(m.o), c = vec(m.c);
    const V3* in = vectors(x);
    V3* to = vectors(out);
    for (std::uint64_t i = 0; i < n; ++i) to[i] = o.cross(in[i] - c);
}

GEOMUTIL_EIGEN_LOOP void centrifugal(const Motion& m, const double* x, double* out, std::uint64_t n) {
    const V3 o = vec(m.o), c = vec(m.c);
    const V3* in = vectors(x);
    V3* to = vectors(out);
    // The inner product is the turning velocity; crossing with o again points back to the axis: o
    // = (0, 0, 2) and arm (1, 0, 0) give (0, 2, 0), then (-4, 0, 0).
    for (std::uint64_t i = 0; i < n; ++i) to[i] = o.cross(o.cross(in[i] - c));
}

GEOMUTIL_EIGEN_LOOP void relativeVelocity(const Motion& m, const double* x, const double* u, double* out,
                                          std::uint64_t n) {
    const V3 o = vec(m.o), c = vec(m.c), v = vec(m.v);
    const V3* p = vectors(x);
    const V3* w = vectors(u);
    V3* to = vectors(out);
    for (std::uint64_t i = 0; i < n; ++i) to[i] = w[i] - (o.cross(p[i] - c) + v);
}

GEOMUTIL_EIGEN_LOOP void absoluteVelocity(const Motion& m, const double* x, const double* u, double* out,
                                          std::uint64_t n) {
    const V3 o = vec(m.o), c = vec(m.c), v = vec(m.v);
    const V3* p = vectors(x);
    const V3* w = vectors(u);
    V3* to = vectors(out);
    // Adds what relativeVelocity subtracts, so the two undo each other up to rounding for the same
    // m and x.
    for (std::uint64_t i = 0; i < n; ++i) to[i] = w[i] + (o.cross(p[i] - c) + v);
}

// The real parts get the frame velocity, the imaginary parts are copied.
GEOMUTIL_EIGEN_LOOP void complexRelativeVelocity(const Motion& m, const double* x, const double* u, double* out,
                                                 std::uint64_t n) {
    const V3 o = vec(m.o), c = vec(m.c), v = vec(m.v);
    const V3* p = vectors(x);
    for (std::uint64_t i = 0; i < n; ++i) {
        // A complex element takes 6 doubles with real and imaginary parts alternating: re covers
        // offsets 0, 2, 4 and im 1, 3, 5. The points in x stay real, 3 doubles each.
        TargetPart re(out + 6 * i), im(out + 6 * i + 1);
        re = Part(u + 6 * i) - (o.cross(p[i] - c) + v);
        im = Part(u + 6 * i + 1);
    }
}

GEOMUTIL_EIGEN_LOOP void cross(const Motion& m, const double* u, double* out, std::uint64_t n) {
    const V3 o = vec(m.o);
    const V3* w = vectors(u);
    V3* to = vectors(out);
    for (std::uint64_t i = 0; i < n; ++i) to[i] = o.cross(w[i]);
}

GEOMUTIL_EIGEN_LOOP void complexCross(const Motion& m, const double* u, double* out, std::uint64_t n) {
    const V3 o = vec(m.o);
    for (std::uint64_t i = 0; i < n; ++i) {
        TargetPart re(out + 6 * i), im(out + 6 * i + 1);
        // The strided part is copied into a packed vector before the product; o is real, so the
        // two parts never mix.
        re = o.cross(V3(Part(u + 6 * i)));
        im = o.cross(V3(Part(u + 6 * i + 1)));
    }
}

GEOMUTIL_EIGEN_LOOP void relativeFlux(const Motion& m, const double* x, const double* area, const double* phi,
                                      double* out, std::uint64_t n) {
    const V3 o = vec(m.o), c = vec(m.c), v = vec(m.v);
    const V3* p = vectors(x);
    const V3* s = vectors(area);
    // One scalar per point: a frame velocity of (0, 2, 5) through the area (0, 1, 1) gives 7, so
    // phi = 10 becomes 3.
    for (std::uint64_t i = 0; i < n; ++i) out[i] = phi[i] - (o.cross(p[i] - c) + v).dot(s[i]);
}

}  // namespace bench_eigen::kinematics
