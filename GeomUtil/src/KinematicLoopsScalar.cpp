// The scalar kinematic loops: the reference every vector path must match bit
// for bit, and the path of processors that have no other. The formulas and
// their order are those of KinematicLoops.h. Built with the library's
// baseline flags (no contraction into fused multiply-adds).
#include "KinematicLoops.h"

namespace geomutil::internal {
namespace {

struct Triple {
    double x, y, z;
};

Triple crossProduct(double ax, double ay, double az, const Triple& b) noexcept {
    return {ay * b.z - az * b.y, az * b.x - ax * b.z, ax * b.y - ay * b.x};
}

Triple offset(const KinematicConstants& k, const double* p) noexcept {
    return {p[0] - k.cx, p[1] - k.cy, p[2] - k.cz};
}

Triple turningAt(const KinematicConstants& k, const double* p) noexcept {
    return crossProduct(k.ox, k.oy, k.oz, offset(k, p));
}

Triple gridAt(const KinematicConstants& k, const double* p) noexcept {
    const Triple t = turningAt(k, p);
    return {t.x + k.vx, t.y + k.vy, t.z + k.vz};
}

void put(const Triple& t, double* out) noexcept {
    out[0] = t.x;
    out[1] = t.y;
    out[2] = t.z;
}

void turning(const KinematicConstants& k, const double* x, const double*, const double*, double* out,
             std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i, x += 3, out += 3) put(turningAt(k, x), out);
}

void gridVelocity(const KinematicConstants& k, const double* x, const double*, const double*, double* out,
                  std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i, x += 3, out += 3) put(gridAt(k, x), out);
}

// u -/+ (o x d + v); `width` 3 for real u, 6 for complex u, whose real parts
// are at 0, 2, 4 and imaginary parts copied.
template <bool subtract, int width>
void velocity(const KinematicConstants& k, const double* x, const double* u, const double*, double* out,
              std::uint64_t n) {
    constexpr int step = width / 3;
    for (std::uint64_t i = 0; i < n; ++i, x += 3, u += width, out += width) {
        const Triple g = gridAt(k, x);
        const double gs[3] = {g.x, g.y, g.z};
        for (int c = 0; c < 3; ++c) {
            const double re = u[step * c];
            if constexpr (width == 6) out[2 * c + 1] = u[2 * c + 1];
            out[step * c] = subtract ? re - gs[c] : re + gs[c];
        }
    }
}

void centrifugal(const KinematicConstants& k, const double* x, const double*, const double*, double* out,
                 std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i, x += 3, out += 3) put(crossProduct(k.ox, k.oy, k.oz, turningAt(k, x)), out);
}

template <int width>
void cross(const KinematicConstants& k, const double*, const double* u, const double*, double* out,
           std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i, u += width, out += width) {
        for (int part = 0; part < width / 3; ++part) {
            const int s = width / 3;
            const Triple t = crossProduct(k.ox, k.oy, k.oz, {u[part], u[s + part], u[2 * s + part]});
            out[part] = t.x;
            out[s + part] = t.y;
            out[2 * s + part] = t.z;
        }
    }
}

void relativeFlux(const KinematicConstants& k, const double* x, const double* area, const double* flux,
                  double* out, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i, x += 3, area += 3) {
        const Triple g = gridAt(k, x);
        out[i] = flux[i] - ((g.x * area[0] + g.y * area[1]) + g.z * area[2]);
    }
}

}  // namespace

KinematicLoops scalarKinematicLoops() noexcept {
    return {&turning,
            &gridVelocity,
            &velocity<true, 3>,
            &velocity<false, 3>,
            &velocity<true, 6>,
            &velocity<false, 6>,
            &centrifugal,
            &cross<3>,
            &cross<6>,
            &relativeFlux};
}

}  // namespace geomutil::internal
