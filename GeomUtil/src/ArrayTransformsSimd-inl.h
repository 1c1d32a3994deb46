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
// where the scalar formula rounds twice. A run shorter than a group of
// elements (the tail, and the head before a streamed output is aligned)
// goes through the same vector code in a zero-padded local group, so there
// is no second formula to keep in step. Streaming changes how the results
// reach memory, never which results they are.
#include "ArrayTransformPaths.h"

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <utility>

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

// Calls f(0), f(1), ..., f(count - 1), written out rather than looped, so
// that every index is a constant and the arrays it indexes stay in registers.
template <std::size_t count, class F>
HWY_INLINE void forEachIndex(const F& f) {
    [&]<std::size_t... i>(std::index_sequence<i...>) { (f(i), ...); }(std::make_index_sequence<count>());
}

// One vector per component: kLanes elements (real) or kLanes / 2 (complex).
struct Components {
    V x, y, z;
};

// The quaternion q * (0, v), one vector per component.
struct Product {
    V w, x, y, z;
};

struct Rotor {
    V w, x, y, z, cx, cy, cz, w0, x0, y0, z0;

    explicit Rotor(const RotationConstants& c)
        : w(hn::Set(D(), c.w)), x(hn::Set(D(), c.x)), y(hn::Set(D(), c.y)), z(hn::Set(D(), c.z)),
          cx(hn::Set(D(), c.cx)), cy(hn::Set(D(), c.cy)), cz(hn::Set(D(), c.cz)), w0(hn::Set(D(), c.w0)),
          x0(hn::Set(D(), c.x0)), y0(hn::Set(D(), c.y0)), z0(hn::Set(D(), c.z0)) {}

    // Rotates every group of v in place: t = q * (0, v), then r = t *
    // conjugate(q), where conjugate(q).w is q.w. The formula fixes a long
    // chain of dependent operations for each group; the groups' statements
    // alternate so that the processor always has independent work in reach
    // (see kRealGroupsPerStep).
    template <std::size_t groups>
    HWY_INLINE void rotate(Components (&v)[groups]) const {
        using hn::Add, hn::Mul, hn::Sub;
        Product t[groups];
        forEachIndex<groups>([&](std::size_t g) {
            t[g].w = Sub(Sub(Sub(w0, Mul(x, v[g].x)), Mul(y, v[g].y)), Mul(z, v[g].z));
        });
        forEachIndex<groups>([&](std::size_t g) {
            t[g].x = Sub(Add(Add(x0, Mul(w, v[g].x)), Mul(y, v[g].z)), Mul(z, v[g].y));
        });
        forEachIndex<groups>([&](std::size_t g) {
            t[g].y = Add(Add(Sub(Mul(w, v[g].y), Mul(x, v[g].z)), y0), Mul(z, v[g].x));
        });
        forEachIndex<groups>([&](std::size_t g) {
            t[g].z = Add(Sub(Add(Mul(x, v[g].y), Mul(w, v[g].z)), Mul(y, v[g].x)), z0);
        });
        forEachIndex<groups>([&](std::size_t g) {
            v[g].x = Sub(Add(Add(Mul(t[g].x, w), Mul(t[g].w, cx)), Mul(t[g].y, cz)), Mul(t[g].z, cy));
        });
        forEachIndex<groups>([&](std::size_t g) {
            v[g].y = Add(Add(Sub(Mul(t[g].w, cy), Mul(t[g].x, cz)), Mul(t[g].y, w)), Mul(t[g].z, cx));
        });
        forEachIndex<groups>([&](std::size_t g) {
            v[g].z = Add(Sub(Add(Mul(t[g].x, cy), Mul(t[g].w, cz)), Mul(t[g].y, cx)), Mul(t[g].z, w));
        });
    }
};

// A group's output as three whole vectors: kLanes real elements or
// kLanes / 2 complex ones, in memory order.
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

// The groups one step of the cached loops computes together, a block's
// `groupsPerStep`. A group's operations form one chain of about forty
// cycles, further than the core's scheduler looks ahead through a group's
// sixty-odd vector instructions. With four AVX2 groups of real elements
// interleaved, positions run 11 to 14% faster on Zen 3 at 10^3 and 10^5
// elements and vectors 4 to 8%; five or more groups no longer fit in the
// registers and run far slower. Complex elements and the SSE4 loops gain
// nothing from it (complex ran 3 to 10% slower).
constexpr std::size_t kRealGroupsPerStep = kLanes == 4 ? 4 : 1;

// Four groups need the sixteen vector registers for their own values. Such
// loops run out of line on the block in the caller's frame, where for all
// the compiler knows a store to the target may change it, so it reads the
// constants from there as memory operands rather than spilling its
// registers around them; inlined, they gave back most of the gain.
// One-group loops are fastest inlined.
template <class Block>
constexpr bool runsOutOfLine = Block::groupsPerStep > 1;

// The outputs of `groups` consecutive groups of Block::perGroup elements,
// starting at `in`. Every group is loaded before any is written, so the
// target may be the source.
template <std::size_t groups, class Block>
HWY_INLINE void compute(const Block& block, const double* in, Out3 (&out)[groups]) {
    Components v[groups];
    forEachIndex<groups>([&](std::size_t g) { v[g] = block.load(in + g * Block::width * Block::perGroup); });
    block.r.rotate(v);
    forEachIndex<groups>([&](std::size_t g) { out[g] = block.finish(v[g]); });
}

// `block` over `count` < perGroup elements, copied into a zero-padded local
// group and back, so that a short run goes through the same vector code.
template <class Block>
HWY_INLINE void partial(const Block& block, const double* source, double* target, std::size_t count) {
    constexpr std::size_t width = Block::width;
    double rest[width * Block::perGroup] = {};
    for (std::size_t k = 0; k < width * count; ++k) rest[k] = source[k];
    Out3 out[1];
    compute(block, rest, out);
    store(out[0], rest);
    for (std::size_t k = 0; k < width * count; ++k) target[k] = rest[k];
}

// Writes `groups` consecutive groups' outputs from `target` on, by `put`
// (store or stream).
template <std::size_t groups, class Block, class Put>
HWY_INLINE void step(const Block& block, const double* source, double* target, const Put& put) {
    Out3 out[groups];
    compute(block, source, out);
    forEachIndex<groups>([&](std::size_t g) { put(out[g], target + g * Block::width * Block::perGroup); });
}

constexpr auto kStore = [](const Out3& o, double* out) { store(o, out); };
constexpr auto kStream = [](const Out3& o, double* out) { stream(o, out); };

// groupsPerStep groups a step while whole steps remain, then single
// groups, then a partial one.
template <class Block>
HWY_INLINE void cached(const Block& block, const double* source, double* target, std::uint64_t n) {
    constexpr std::size_t width = Block::width, perGroup = Block::perGroup, groups = Block::groupsPerStep;
    std::uint64_t i = 0;
    if constexpr (groups > 1)
        for (; i + groups * perGroup <= n; i += groups * perGroup)
            step<groups>(block, source + width * i, target + width * i, kStore);
    for (; i + perGroup <= n; i += perGroup) step<1>(block, source + width * i, target + width * i, kStore);
    if (i != n) partial(block, source + width * i, target + width * i, static_cast<std::size_t>(n - i));
}

// As cached, but the whole groups are streamed: the elements before the
// first vector-aligned output go through the ordinary stores. A group is
// three whole vectors, so once one group's output is aligned every later
// one is; if none of the first perGroup elements' outputs is (a complex
// target 8 bytes off a 16-byte boundary), nothing is streamed. The fence
// orders the streamed lines before any store the caller makes after return.
//
// The loop is bound by memory here, so it goes one group a step: four
// groups' stores in a burst ran slower. Every line of the source is
// prefetched 8 KiB ahead: the hardware prefetchers do not run across a 4 KiB
// page, and with the output no longer read, the reads left waiting at each
// new page cost up to a tenth of the time at 10^7 elements (4 KiB ahead
// gains nearly as much, 16 KiB no more). The last 8 KiB go without, so no
// address past the source is formed.
//
// An AVX-512 path would stream 64-byte vectors, one whole line each. On ARM
// Highway's Stream is an ordinary store, so a NEON path would gain nothing
// here (many of those cores skip the read of a line written whole anyway).
template <class Block>
HWY_INLINE void streamed(const Block& block, const double* source, double* target, std::uint64_t n) {
    constexpr std::size_t width = Block::width, perGroup = Block::perGroup;
    constexpr std::size_t vectorBytes = kLanes * sizeof(double);
    constexpr std::uint64_t ahead = 8192 / (width * sizeof(double));  // elements
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(target);
    std::size_t head = 0;
    while (head < perGroup && (address + width * sizeof(double) * head) % vectorBytes != 0) ++head;
    if (head == perGroup) return cached(block, source, target, n);
    if (head > n) head = static_cast<std::size_t>(n);
    if (head != 0) partial(block, source, target, head);
    std::uint64_t i = head;
    const std::uint64_t prefetched = n > ahead ? n - ahead : 0;
    for (; i + perGroup <= prefetched; i += perGroup) {
        for (std::size_t k = 0; k < width * perGroup; k += 64 / sizeof(double))
            hwy::Prefetch(source + width * (i + ahead) + k);
        step<1>(block, source + width * i, target + width * i, kStream);
    }
    for (; i + perGroup <= n; i += perGroup) step<1>(block, source + width * i, target + width * i, kStream);
    if (i != n) partial(block, source + width * i, target + width * i, static_cast<std::size_t>(n - i));
    hwy::FlushStream();
}

template <bool streaming, class Block>
HWY_INLINE void loop(const Block& block, const double* source, double* target, std::uint64_t n) {
    if constexpr (streaming)
        streamed(block, source, target, n);
    else
        cached(block, source, target, n);
}

template <bool streaming, class Block>
HWY_NOINLINE void loopOutOfLine(const Block& block, const double* source, double* target, std::uint64_t n) {
    loop<streaming>(block, source, target, n);
}

// Streams the output as streamsOutput() says (ArrayTransformPaths.h);
// `always` streams at every length, for the tests.
template <bool always, class Block>
HWY_INLINE void run(const Block& block, const double* source, double* target, std::uint64_t n) {
    const bool streaming = always || streamsOutput(n, Block::width);
    if constexpr (runsOutOfLine<Block>) {
        if (streaming)
            loopOutOfLine<true>(block, source, target, n);
        else
            loopOutOfLine<false>(block, source, target, n);
    } else {
        if (streaming)
            loop<true>(block, source, target, n);
        else
            loop<false>(block, source, target, n);
    }
}

// kLanes real elements x0 y0 z0 x1 y1 z1 ..., one vector per component.
HWY_INLINE Components loadReal(const double* in) {
    Components v;
    hn::LoadInterleaved3(D(), in, v.x, v.y, v.z);
    return v;
}

// A block loads one group of elements into Components and makes the rotated
// Components into the group's output. Blocks are structs rather than lambdas
// so that they are forced inline: an out-of-line block reloads every
// constant per call.
struct PositionBlock {
    static constexpr std::size_t width = 3, perGroup = kLanes, groupsPerStep = kRealGroupsPerStep;
    Rotor r;
    V f0, f1, f2;

    HWY_INLINE Components load(const double* in) const { return loadReal(in); }
    HWY_INLINE Out3 finish(const Components& v) const {
        return interleaved(hn::Add(v.x, f0), hn::Add(v.y, f1), hn::Add(v.z, f2));
    }
};

struct VectorBlock {
    static constexpr std::size_t width = 3, perGroup = kLanes, groupsPerStep = kRealGroupsPerStep;
    Rotor r;

    HWY_INLINE Components load(const double* in) const { return loadReal(in); }
    HWY_INLINE Out3 finish(const Components& v) const { return interleaved(v.x, v.y, v.z); }
};

// A complex element is x.re, x.im, y.re, y.im, z.re, z.im: the lanes of one
// component vector are (re, im) pairs of kLanes / 2 elements, gathered from
// whole 128-bit halves. An AVX-512 path (8 lanes) would need a three-way
// 128-bit block transpose here; a NEON path has kLanes == 2 like SSE4.
struct ComplexBlock {
    static_assert(kLanes == 2 || kLanes == 4, "complex pairs are gathered for 128- and 256-bit vectors only");
    static constexpr std::size_t width = 6, perGroup = kLanes / 2, groupsPerStep = 1;
    Rotor r;

    HWY_INLINE Components load(const double* in) const {
        const D d;
        const V a = hn::LoadU(d, in), b = hn::LoadU(d, in + kLanes), e = hn::LoadU(d, in + 2 * kLanes);
        if constexpr (kLanes == 2)
            return {a, b, e};
        else  // a = x0 y0, b = z0 x1, e = y1 z1, each letter one (re, im) pair
            return {hn::ConcatUpperLower(d, b, a), hn::ConcatLowerUpper(d, e, a), hn::ConcatUpperLower(d, e, b)};
    }
    HWY_INLINE Out3 finish(const Components& v) const {
        const D d;
        if constexpr (kLanes == 2)
            return {v.x, v.y, v.z};
        else
            return {hn::ConcatLowerLower(d, v.y, v.x), hn::ConcatUpperLower(d, v.x, v.z),
                    hn::ConcatUpperUpper(d, v.z, v.y)};
    }
};

template <bool alwaysStream>
void positions(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    const PositionBlock block{Rotor(c), hn::Set(D(), c.f0), hn::Set(D(), c.f1), hn::Set(D(), c.f2)};
    run<alwaysStream>(block, source, target, n);
}

template <bool alwaysStream>
void vectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    run<alwaysStream>(VectorBlock{Rotor(c)}, source, target, n);
}

template <bool alwaysStream>
void complexVectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    run<alwaysStream>(ComplexBlock{Rotor(c)}, source, target, n);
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
