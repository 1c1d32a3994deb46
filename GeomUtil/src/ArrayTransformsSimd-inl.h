// The vector element loops, one source for every Highway target: included
// once by each per-target translation unit, which is built with that target's
// flags and so makes HWY_NAMESPACE its static target. The unit defines
// GEOMUTIL_PATH_TARGET (the Highway target its flags must select) and
// GEOMUTIL_PATH_LOOPS (the name of its entry in ArrayTransformPaths.h).
//
// Each lane holds one element (real) or one (re, im) pair (complex) and goes
// through exactly the multiplications, additions and subtractions of the
// scalar Hamilton products, in the same order; the constant products with
// the zero scalar part of (0, v) come precomputed in RotationConstants. Only
// Mul, Add and Sub are used: never a fused multiply-add, which rounds once
// where the scalar formula rounds twice. An element tail shorter than a vector
// goes through the same vector code in a zero-padded local block, so there
// is no second formula to keep in step.
#include "ArrayTransformPaths.h"

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#if HWY_STATIC_TARGET != GEOMUTIL_PATH_TARGET
#error "this unit's flags do not select its Highway target (see GeomUtil/CMakeLists.txt)"
#endif

HWY_BEFORE_NAMESPACE();
namespace geomutil::internal::simd {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
constexpr std::size_t kLanes = hn::MaxLanes(D());

struct Rotor {
    V w, x, y, z, cx, cy, cz, w0, x0, y0, z0;

    explicit Rotor(const RotationConstants& c)
        : w(hn::Set(D(), c.w)), x(hn::Set(D(), c.x)), y(hn::Set(D(), c.y)), z(hn::Set(D(), c.z)),
          cx(hn::Set(D(), c.cx)), cy(hn::Set(D(), c.cy)), cz(hn::Set(D(), c.cz)), w0(hn::Set(D(), c.w0)),
          x0(hn::Set(D(), c.x0)), y0(hn::Set(D(), c.y0)), z0(hn::Set(D(), c.z0)) {}

    // t = q * (0, v), then r = t * conjugate(q); conjugate(q).w is q.w.
    HWY_INLINE void rotate(V vx, V vy, V vz, V& rx, V& ry, V& rz) const {
        using hn::Add, hn::Mul, hn::Sub;
        const V tw = Sub(Sub(Sub(w0, Mul(x, vx)), Mul(y, vy)), Mul(z, vz));
        const V tx = Sub(Add(Add(x0, Mul(w, vx)), Mul(y, vz)), Mul(z, vy));
        const V ty = Add(Add(Sub(Mul(w, vy), Mul(x, vz)), y0), Mul(z, vx));
        const V tz = Add(Sub(Add(Mul(x, vy), Mul(w, vz)), Mul(y, vx)), z0);
        rx = Sub(Add(Add(Mul(tx, w), Mul(tw, cx)), Mul(ty, cz)), Mul(tz, cy));
        ry = Add(Add(Sub(Mul(tw, cy), Mul(tx, cz)), Mul(ty, w)), Mul(tz, cx));
        rz = Add(Sub(Add(Mul(tx, cy), Mul(tw, cz)), Mul(ty, cx)), Mul(tz, w));
    }
};

// Runs `block` over every whole group of `perBlock` elements of `width`
// doubles, then over the rest copied into a zero-padded local block.
template <std::size_t width, std::size_t perBlock, class Block>
HWY_INLINE void blocks(const double* source, double* target, std::uint64_t n, const Block& block) {
    std::uint64_t i = 0;
    for (; i + perBlock <= n; i += perBlock) block(source + width * i, target + width * i);
    if (i == n) return;
    double rest[width * perBlock] = {};
    const std::size_t count = static_cast<std::size_t>(width * (n - i));
    for (std::size_t k = 0; k < count; ++k) rest[k] = source[width * i + k];
    block(rest, rest);
    for (std::size_t k = 0; k < count; ++k) target[width * i + k] = rest[k];
}

// The blocks are function objects rather than lambdas so that they are
// forced inline: an out-of-line block reloads every constant per call.
struct PositionBlock {
    Rotor r;
    V f0, f1, f2;

    HWY_INLINE void operator()(const double* in, double* out) const {
        V vx, vy, vz, rx, ry, rz;
        hn::LoadInterleaved3(D(), in, vx, vy, vz);
        r.rotate(vx, vy, vz, rx, ry, rz);
        hn::StoreInterleaved3(hn::Add(rx, f0), hn::Add(ry, f1), hn::Add(rz, f2), D(), out);
    }
};

struct VectorBlock {
    Rotor r;

    HWY_INLINE void operator()(const double* in, double* out) const {
        V vx, vy, vz, rx, ry, rz;
        hn::LoadInterleaved3(D(), in, vx, vy, vz);
        r.rotate(vx, vy, vz, rx, ry, rz);
        hn::StoreInterleaved3(rx, ry, rz, D(), out);
    }
};

// A complex element is x.re, x.im, y.re, y.im, z.re, z.im: the lanes of one
// component vector are (re, im) pairs of kLanes / 2 elements, gathered from
// whole 128-bit halves. An AVX-512 path (8 lanes) would need a three-way
// 128-bit block transpose here; a NEON path has kLanes == 2 like SSE4.
struct ComplexBlock {
    static_assert(kLanes == 2 || kLanes == 4, "complex pairs are gathered for 128- and 256-bit vectors only");
    Rotor r;

    HWY_INLINE void operator()(const double* in, double* out) const {
        const D d;
        const V a = hn::LoadU(d, in), b = hn::LoadU(d, in + kLanes), e = hn::LoadU(d, in + 2 * kLanes);
        V rx, ry, rz;
        if constexpr (kLanes == 2) {
            r.rotate(a, b, e, rx, ry, rz);
            hn::StoreU(rx, d, out);
            hn::StoreU(ry, d, out + 2);
            hn::StoreU(rz, d, out + 4);
        } else {
            // a = x0 y0, b = z0 x1, e = y1 z1, each letter one (re, im) pair.
            r.rotate(hn::ConcatUpperLower(d, b, a), hn::ConcatLowerUpper(d, e, a), hn::ConcatUpperLower(d, e, b),
                     rx, ry, rz);
            hn::StoreU(hn::ConcatLowerLower(d, ry, rx), d, out);
            hn::StoreU(hn::ConcatUpperLower(d, rx, rz), d, out + kLanes);
            hn::StoreU(hn::ConcatUpperUpper(d, rz, ry), d, out + 2 * kLanes);
        }
    }
};

void positions(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    const PositionBlock block{Rotor(c), hn::Set(D(), c.f0), hn::Set(D(), c.f1), hn::Set(D(), c.f2)};
    blocks<3, kLanes>(source, target, n, block);
}

void vectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    blocks<3, kLanes>(source, target, n, VectorBlock{Rotor(c)});
}

void complexVectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    blocks<6, kLanes / 2>(source, target, n, ComplexBlock{Rotor(c)});
}

}  // namespace HWY_NAMESPACE
}  // namespace geomutil::internal::simd
HWY_AFTER_NAMESPACE();

namespace geomutil::internal {

ElementLoops GEOMUTIL_PATH_LOOPS() noexcept {
    return {&simd::HWY_STATIC_DISPATCH(positions), &simd::HWY_STATIC_DISPATCH(vectors),
            &simd::HWY_STATIC_DISPATCH(complexVectors)};
}

}  // namespace geomutil::internal
