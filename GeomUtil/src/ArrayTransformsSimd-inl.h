// The vector element loops, one source for every Highway target: included
// once by each per-target translation unit, which is built with that target's
// flags and so makes HWY_NAMESPACE its static target. The unit defines
// GEOMUTIL_PATH_TARGET (the Highway target its flags must select),
// GEOMUTIL_PATH_LOOPS and GEOMUTIL_PATH_STREAMING_LOOPS (the names of its
// entries in ArrayTransformPaths.h).
//
// Each lane holds one element (real) or one (re, im) pair (complex) and goes
// through exactly the multiplications, additions and subtractions of the
// scalar Hamilton products, in the same order; the constant products with
// the zero scalar part of (0, v) come precomputed in RotationConstants. Only
// Mul, Add and Sub are used: never a fused multiply-add, which rounds once
// where the scalar formula rounds twice. A run shorter than a vector (the
// tail, and the head before a streamed output is aligned) goes through the
// same vector code in a zero-padded local block, so there is no second
// formula to keep in step. Streaming changes how the results reach memory,
// never which results they are.
#include "ArrayTransformPaths.h"

#include <hwy/cache_control.h>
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

// Every block writes three whole vectors: kLanes real elements or kLanes / 2
// complex ones, in memory order.
struct Out3 {
    V a, b, c;
};

// The lanes of x, y and z as x0 y0 z0 x1 y1 z1 ..., the order of
// StoreInterleaved3 and the same shuffles, but as whole vectors that can be
// streamed. An AVX-512 path (8 lanes) would need a three-way 128-bit block
// transpose here, as for complex pairs below.
HWY_INLINE Out3 interleaved(V x, V y, V z) {
    static_assert(kLanes == 2 || kLanes == 4, "elements are interleaved for 128- and 256-bit vectors only");
    const D d;
    const V xy = hn::InterleaveLower(d, x, y);  // x0 y0 | x2 y2
    const V zx = hn::OddEven(x, z);             // z0 x1 | z2 x3
    const V yz = hn::InterleaveUpper(d, y, z);  // y1 z1 | y3 z3
    if constexpr (kLanes == 2)
        return {xy, zx, yz};
    else
        return {hn::ConcatLowerLower(d, zx, xy), hn::ConcatUpperLower(d, xy, yz), hn::ConcatUpperUpper(d, yz, zx)};
}

HWY_INLINE void store(const Out3& o, double* out) {
    hn::StoreU(o.a, D(), out);
    hn::StoreU(o.b, D(), out + kLanes);
    hn::StoreU(o.c, D(), out + 2 * kLanes);
}

// A non-temporal store: the line goes to memory without being read first
// (no read for ownership) and without displacing the cache. `out` must be
// aligned to a whole vector.
HWY_INLINE void stream(const Out3& o, double* out) {
    hn::Stream(o.a, D(), out);
    hn::Stream(o.b, D(), out + kLanes);
    hn::Stream(o.c, D(), out + 2 * kLanes);
}

// `block` over `count` < perBlock elements, copied into a zero-padded local
// block and back, so that a short run goes through the same vector code.
template <std::size_t width, std::size_t perBlock, class Block>
HWY_INLINE void partial(const double* source, double* target, std::size_t count, const Block& block) {
    double rest[width * perBlock] = {};
    for (std::size_t k = 0; k < width * count; ++k) rest[k] = source[k];
    store(block(rest), rest);
    for (std::size_t k = 0; k < width * count; ++k) target[k] = rest[k];
}

// `block` over every whole group of perBlock elements of `width` doubles,
// then over the rest.
template <std::size_t width, std::size_t perBlock, class Block>
HWY_INLINE void cached(const double* source, double* target, std::uint64_t n, const Block& block) {
    std::uint64_t i = 0;
    for (; i + perBlock <= n; i += perBlock) store(block(source + width * i), target + width * i);
    if (i != n) partial<width, perBlock>(source + width * i, target + width * i, static_cast<std::size_t>(n - i), block);
}

// As cached, but the whole groups are streamed: the elements before the
// first vector-aligned output go through the ordinary stores. A group is
// three whole vectors, so once one group's output is aligned every later
// one is; if none of the first perBlock elements' outputs is (a complex
// target 8 bytes off a 16-byte boundary), nothing is streamed. The fence
// orders the streamed lines before any store the caller makes after return.
//
// The source is prefetched 8 KiB ahead: the hardware prefetchers do not run
// across a 4 KiB page, and with the output no longer read, the reads left
// waiting at each new page cost up to a tenth of the time at 10^7 elements
// (4 KiB ahead gains nearly as much, 16 KiB no more). The last 8 KiB go
// without, so no address past the source is formed.
//
// An AVX-512 path would stream 64-byte vectors, one whole line each. On ARM
// Highway's Stream is an ordinary store, so a NEON path would gain nothing
// here (many of those cores skip the read of a line written whole anyway).
template <std::size_t width, std::size_t perBlock, class Block>
HWY_INLINE void streamed(const double* source, double* target, std::uint64_t n, const Block& block) {
    constexpr std::size_t vectorBytes = kLanes * sizeof(double);
    constexpr std::uint64_t ahead = 8192 / (width * sizeof(double));  // elements
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(target);
    std::size_t head = 0;
    while (head < perBlock && (address + width * sizeof(double) * head) % vectorBytes != 0) ++head;
    if (head == perBlock) return cached<width, perBlock>(source, target, n, block);
    if (head > n) head = static_cast<std::size_t>(n);
    if (head != 0) partial<width, perBlock>(source, target, head, block);
    std::uint64_t i = head;
    const std::uint64_t prefetched = n > ahead ? n - ahead : 0;
    for (; i + perBlock <= prefetched; i += perBlock) {
        hwy::Prefetch(source + width * (i + ahead));
        stream(block(source + width * i), target + width * i);
    }
    for (; i + perBlock <= n; i += perBlock) stream(block(source + width * i), target + width * i);
    if (i != n) partial<width, perBlock>(source + width * i, target + width * i, static_cast<std::size_t>(n - i), block);
    hwy::FlushStream();
}

// Streams the output above streamingOutputBytes (ArrayTransformPaths.h);
// `always` streams at every length, for the tests.
template <std::size_t width, std::size_t perBlock, bool always, class Block>
HWY_INLINE void run(const double* source, double* target, std::uint64_t n, const Block& block) {
    if (always || n > streamingOutputBytes / (width * sizeof(double)))
        streamed<width, perBlock>(source, target, n, block);
    else
        cached<width, perBlock>(source, target, n, block);
}

// The blocks are function objects rather than lambdas so that they are
// forced inline: an out-of-line block reloads every constant per call.
struct PositionBlock {
    Rotor r;
    V f0, f1, f2;

    HWY_INLINE Out3 operator()(const double* in) const {
        V vx, vy, vz, rx, ry, rz;
        hn::LoadInterleaved3(D(), in, vx, vy, vz);
        r.rotate(vx, vy, vz, rx, ry, rz);
        return interleaved(hn::Add(rx, f0), hn::Add(ry, f1), hn::Add(rz, f2));
    }
};

struct VectorBlock {
    Rotor r;

    HWY_INLINE Out3 operator()(const double* in) const {
        V vx, vy, vz, rx, ry, rz;
        hn::LoadInterleaved3(D(), in, vx, vy, vz);
        r.rotate(vx, vy, vz, rx, ry, rz);
        return interleaved(rx, ry, rz);
    }
};

// A complex element is x.re, x.im, y.re, y.im, z.re, z.im: the lanes of one
// component vector are (re, im) pairs of kLanes / 2 elements, gathered from
// whole 128-bit halves. An AVX-512 path (8 lanes) would need a three-way
// 128-bit block transpose here; a NEON path has kLanes == 2 like SSE4.
struct ComplexBlock {
    static_assert(kLanes == 2 || kLanes == 4, "complex pairs are gathered for 128- and 256-bit vectors only");
    Rotor r;

    HWY_INLINE Out3 operator()(const double* in) const {
        const D d;
        const V a = hn::LoadU(d, in), b = hn::LoadU(d, in + kLanes), e = hn::LoadU(d, in + 2 * kLanes);
        V rx, ry, rz;
        if constexpr (kLanes == 2) {
            r.rotate(a, b, e, rx, ry, rz);
            return {rx, ry, rz};
        } else {
            // a = x0 y0, b = z0 x1, e = y1 z1, each letter one (re, im) pair.
            r.rotate(hn::ConcatUpperLower(d, b, a), hn::ConcatLowerUpper(d, e, a), hn::ConcatUpperLower(d, e, b),
                     rx, ry, rz);
            return {hn::ConcatLowerLower(d, ry, rx), hn::ConcatUpperLower(d, rx, rz), hn::ConcatUpperUpper(d, rz, ry)};
        }
    }
};

template <bool alwaysStream>
void positions(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    const PositionBlock block{Rotor(c), hn::Set(D(), c.f0), hn::Set(D(), c.f1), hn::Set(D(), c.f2)};
    run<3, kLanes, alwaysStream>(source, target, n, block);
}

template <bool alwaysStream>
void vectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    run<3, kLanes, alwaysStream>(source, target, n, VectorBlock{Rotor(c)});
}

template <bool alwaysStream>
void complexVectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    run<6, kLanes / 2, alwaysStream>(source, target, n, ComplexBlock{Rotor(c)});
}

}  // namespace HWY_NAMESPACE
}  // namespace geomutil::internal::simd
HWY_AFTER_NAMESPACE();

namespace geomutil::internal {

ElementLoops GEOMUTIL_PATH_LOOPS() noexcept {
    return {&simd::HWY_STATIC_DISPATCH(positions)<false>, &simd::HWY_STATIC_DISPATCH(vectors)<false>,
            &simd::HWY_STATIC_DISPATCH(complexVectors)<false>};
}

ElementLoops GEOMUTIL_PATH_STREAMING_LOOPS() noexcept {
    return {&simd::HWY_STATIC_DISPATCH(positions)<true>, &simd::HWY_STATIC_DISPATCH(vectors)<true>,
            &simd::HWY_STATIC_DISPATCH(complexVectors)<true>};
}

}  // namespace geomutil::internal
