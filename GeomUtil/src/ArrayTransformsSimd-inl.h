// The vector element loops, one source for every Highway target: included
// once by each per-target translation unit, which is built with that target's
// flags and so makes HWY_NAMESPACE its static target. The unit defines
// GEOMUTIL_PATH_TARGET (the Highway target its flags must select),
// GEOMUTIL_PATH_LOOPS and, where the path streams, GEOMUTIL_PATH_STREAMING_LOOPS
// (the names of its entries in ArrayTransformPaths.h).
//
// Each lane holds one element (real) or one (re, im) pair (complex) and goes
// through exactly the multiplications, additions and subtractions of the
// scalar Hamilton products, in the same order; the constant products with
// the zero scalar part of (0, v) come precomputed in RotationConstants. In
// the tensor loops each lane holds one tensor (of a complex one, its real or
// its imaginary parts) and goes through the two products of
// geomutil::rotateTensor in its order. Only Mul, Add and Sub are used: never
// a fused multiply-add, which rounds once where the scalar formula rounds
// twice. A run shorter than a group of
// elements (the tail, and the head before a streamed output is aligned)
// goes through the same vector code in a zero-padded local group, so there
// is no second formula to keep in step. Streaming changes how the results
// reach memory, never which results they are.
//
// Vectors are values here: arguments, results and local variables, never
// members of a struct or elements of an array, because SVE's vectors are
// sizeless types that can be neither. The lane count is Lanes(D()), a
// constant on x86 and NEON and a run-time value on SVE; arrays of doubles
// are sized by MaxLanes(D()), its upper bound.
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
constexpr std::size_t kMaxLanes = hn::MaxLanes(D());

// Whether this path writes whole vectors by non-temporal stores above the
// streaming size. On ARM, Highway's Stream is an ordinary store (and many
// of those cores skip the read of a line written whole anyway), so the ARM
// paths never stream.
constexpr bool kStreams = HWY_ARCH_X86 != 0;

// The numbers of RotationConstants, each broadcast to a whole vector and
// stored as doubles: Load(D(), row) gives the vector.
enum Row : std::size_t { kW, kX, kY, kZ, kCx, kCy, kCz, kW0, kX0, kY0, kZ0, kF0, kF1, kF2, kRows };

struct Constants {
    HWY_ALIGN double rows[kRows][kMaxLanes];

    explicit Constants(const RotationConstants& c) {
        const double values[kRows] = {c.w,  c.x,  c.y,  c.z,  c.cx, c.cy, c.cz,
                                      c.w0, c.x0, c.y0, c.z0, c.f0, c.f1, c.f2};
        for (std::size_t r = 0; r < kRows; ++r) hn::Store(hn::Set(D(), values[r]), D(), rows[r]);
    }

    HWY_INLINE V operator[](Row r) const { return hn::Load(D(), rows[r]); }
};

using hn::Add, hn::Mul, hn::Sub;

// t = q * (0, v), one component each.
HWY_INLINE V leftW(const Constants& k, V x, V y, V z) {
    return Sub(Sub(Sub(k[kW0], Mul(k[kX], x)), Mul(k[kY], y)), Mul(k[kZ], z));
}
HWY_INLINE V leftX(const Constants& k, V x, V y, V z) {
    return Sub(Add(Add(k[kX0], Mul(k[kW], x)), Mul(k[kY], z)), Mul(k[kZ], y));
}
HWY_INLINE V leftY(const Constants& k, V x, V y, V z) {
    return Add(Add(Sub(Mul(k[kW], y), Mul(k[kX], z)), k[kY0]), Mul(k[kZ], x));
}
HWY_INLINE V leftZ(const Constants& k, V x, V y, V z) {
    return Add(Sub(Add(Mul(k[kX], y), Mul(k[kW], z)), Mul(k[kY], x)), k[kZ0]);
}

// The vector part of r = t * conjugate(q), where conjugate(q).w is q.w.
HWY_INLINE V rightX(const Constants& k, V tw, V tx, V ty, V tz) {
    return Sub(Add(Add(Mul(tx, k[kW]), Mul(tw, k[kCx])), Mul(ty, k[kCz])), Mul(tz, k[kCy]));
}
HWY_INLINE V rightY(const Constants& k, V tw, V tx, V ty, V tz) {
    return Add(Add(Sub(Mul(tw, k[kCy]), Mul(tx, k[kCz])), Mul(ty, k[kW])), Mul(tz, k[kCx]));
}
HWY_INLINE V rightZ(const Constants& k, V tw, V tx, V ty, V tz) {
    return Add(Sub(Add(Mul(tx, k[kCy]), Mul(tw, k[kCz])), Mul(ty, k[kCx])), Mul(tz, k[kW]));
}

// Rotates one group (one vector per component) in place.
HWY_INLINE void rotate(const Constants& k, V& x, V& y, V& z) {
    const V tw = leftW(k, x, y, z), tx = leftX(k, x, y, z), ty = leftY(k, x, y, z), tz = leftZ(k, x, y, z);
    x = rightX(k, tw, tx, ty, tz);
    y = rightY(k, tw, tx, ty, tz);
    z = rightZ(k, tw, tx, ty, tz);
}

// Rotates four groups in place, the same formula. It fixes a long chain of
// dependent operations for each group; the groups' statements alternate so
// that the processor always has independent work in reach (see
// kRealGroupsPerStep).
HWY_INLINE void rotate(const Constants& k, V& x0, V& y0, V& z0, V& x1, V& y1, V& z1, V& x2, V& y2, V& z2,
                       V& x3, V& y3, V& z3) {
    const V tw0 = leftW(k, x0, y0, z0), tw1 = leftW(k, x1, y1, z1), tw2 = leftW(k, x2, y2, z2),
            tw3 = leftW(k, x3, y3, z3);
    const V tx0 = leftX(k, x0, y0, z0), tx1 = leftX(k, x1, y1, z1), tx2 = leftX(k, x2, y2, z2),
            tx3 = leftX(k, x3, y3, z3);
    const V ty0 = leftY(k, x0, y0, z0), ty1 = leftY(k, x1, y1, z1), ty2 = leftY(k, x2, y2, z2),
            ty3 = leftY(k, x3, y3, z3);
    const V tz0 = leftZ(k, x0, y0, z0), tz1 = leftZ(k, x1, y1, z1), tz2 = leftZ(k, x2, y2, z2),
            tz3 = leftZ(k, x3, y3, z3);
    x0 = rightX(k, tw0, tx0, ty0, tz0), x1 = rightX(k, tw1, tx1, ty1, tz1), x2 = rightX(k, tw2, tx2, ty2, tz2),
    x3 = rightX(k, tw3, tx3, ty3, tz3);
    y0 = rightY(k, tw0, tx0, ty0, tz0), y1 = rightY(k, tw1, tx1, ty1, tz1), y2 = rightY(k, tw2, tx2, ty2, tz2),
    y3 = rightY(k, tw3, tx3, ty3, tz3);
    z0 = rightZ(k, tw0, tx0, ty0, tz0), z1 = rightZ(k, tw1, tx1, ty1, tz1), z2 = rightZ(k, tw2, tx2, ty2, tz2),
    z3 = rightZ(k, tw3, tx3, ty3, tz3);
}

// How a group's three output vectors reach memory.
struct Store {
    static HWY_INLINE void put(V a, V b, V c, double* out) {
        const D d;
        hn::StoreU(a, d, out);
        hn::StoreU(b, d, out + hn::Lanes(d));
        hn::StoreU(c, d, out + 2 * hn::Lanes(d));
    }
};

// A non-temporal store: the line goes to memory without being read first
// (no read for ownership) and without displacing the cache. `out` must be
// aligned to a whole vector.
struct Stream {
    static HWY_INLINE void put(V a, V b, V c, double* out) {
        const D d;
        hn::Stream(a, d, out);
        hn::Stream(b, d, out + hn::Lanes(d));
        hn::Stream(c, d, out + 2 * hn::Lanes(d));
    }
};

#if !HWY_HAVE_SCALABLE
// The 128-bit blocks of i, j and k (numbered from lane 0) in the order
// i0 j0 k0 i1 j1 k1 ..., as three vectors: the three-way block transpose,
// and its inverse. With one block a vector they move nothing.
#if HWY_TARGET == HWY_AVX3
// _mm512_shuffle_f64x2(p, q, m) takes its two low blocks from p and its two
// high ones from q, block numbers two bits each from m's low end (Highway
// has no portable op for it). Names list blocks from lane 0 up.
template <int m>
HWY_INLINE V shuffleBlocks(V p, V q) {
    return V{_mm512_shuffle_f64x2(p.raw, q.raw, m)};
}
#endif

HWY_INLINE void transposeBlocks(V i, V j, V k, V& a, V& b, V& c) {
    constexpr std::size_t lanes = hn::MaxLanes(D());
    static_assert(lanes == 2 || lanes == 4 || lanes == 8, "blocks are transposed for 2, 4 and 8 lanes");
#if HWY_TARGET == HWY_AVX3
    const V i0i2j0j2 = shuffleBlocks<0x88>(i, j), k0k2i1i3 = shuffleBlocks<0xd8>(k, i),
            k1k3j1j3 = shuffleBlocks<0xdd>(k, j);
    a = shuffleBlocks<0x88>(i0i2j0j2, k0k2i1i3);  // i0 j0 k0 i1
    b = shuffleBlocks<0xd2>(k1k3j1j3, i0i2j0j2);  // j1 k1 i2 j2
    c = shuffleBlocks<0x7d>(k0k2i1i3, k1k3j1j3);  // k2 i3 j3 k3
#else
    const D d;
    if constexpr (lanes == 2) {
        a = i, b = j, c = k;
    } else {
        a = hn::ConcatLowerLower(d, j, i);  // i0 j0
        b = hn::ConcatUpperLower(d, i, k);  // k0 i1
        c = hn::ConcatUpperUpper(d, k, j);  // j1 k1
    }
#endif
}

HWY_INLINE void untransposeBlocks(V a, V b, V c, V& i, V& j, V& k) {
#if HWY_TARGET == HWY_AVX3  // a = i0 j0 k0 i1, b = j1 k1 i2 j2, c = k2 i3 j3 k3
    const V j0k0j1k1 = shuffleBlocks<0x49>(a, b), i2j2i3j3 = shuffleBlocks<0x9e>(b, c);
    i = shuffleBlocks<0x8c>(a, i2j2i3j3);
    j = shuffleBlocks<0xd8>(j0k0j1k1, i2j2i3j3);
    k = shuffleBlocks<0xcd>(j0k0j1k1, c);
#else
    const D d;
    if constexpr (hn::MaxLanes(d) == 2) {
        i = a, j = b, k = c;
    } else {  // a = i0 j0, b = k0 i1, c = j1 k1
        i = hn::ConcatUpperLower(d, b, a);
        j = hn::ConcatLowerUpper(d, c, a);
        k = hn::ConcatUpperLower(d, c, b);
    }
#endif
}
#endif

// Three vectors x, y and z of real components written as x0 y0 z0 x1 y1
// z1 ..., the order of StoreInterleaved3 and the same shuffles, but as whole
// vectors that can be streamed.
template <class Put>
HWY_INLINE void putReal(V x, V y, V z, double* out) {
    const D d;
#if HWY_HAVE_SCALABLE
    static_assert(!kStreams);
    hn::StoreInterleaved3(x, y, z, d, out);
#else
    V a, b, c;
    transposeBlocks(hn::InterleaveLower(d, x, y),  // x0 y0 | x2 y2 | ...
                    hn::OddEven(x, z),             // z0 x1 | z2 x3 | ...
                    hn::InterleaveUpper(d, y, z),  // y1 z1 | y3 z3 | ...
                    a, b, c);
    Put::put(a, b, c, out);
#endif
}

HWY_INLINE void loadReal(const double* in, V& x, V& y, V& z) { hn::LoadInterleaved3(D(), in, x, y, z); }

#if HWY_HAVE_SCALABLE
// The lanes of one component of a complex group: element j / 2, part j % 2,
// at double 6 * (j / 2) + j % 2 (plus 2 for y, 4 for z).
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> complexIndices() {
    const hn::RebindToSigned<D> di;
    const auto j = hn::Iota(di, 0);
    const auto element = hn::ShiftRight<1>(j);  // 6 * element = 4 * element + 2 * element
    return hn::Add(hn::Add(hn::ShiftLeft<2>(element), hn::ShiftLeft<1>(element)), hn::And(j, hn::Set(di, 1)));
}
#endif

// A complex element is x.re, x.im, y.re, y.im, z.re, z.im: the lanes of one
// component vector are (re, im) pairs of Lanes / 2 elements. With fixed
// vectors they are moved as whole 128-bit blocks; SVE gathers and scatters
// them by index.
HWY_INLINE void loadComplex(const double* in, V& x, V& y, V& z) {
    const D d;
#if HWY_HAVE_SCALABLE
    const auto index = complexIndices();
    x = hn::GatherIndex(d, in, index);
    y = hn::GatherIndex(d, in + 2, index);
    z = hn::GatherIndex(d, in + 4, index);
#else
    untransposeBlocks(hn::LoadU(d, in), hn::LoadU(d, in + hn::Lanes(d)), hn::LoadU(d, in + 2 * hn::Lanes(d)), x,
                      y, z);
#endif
}

template <class Put>
HWY_INLINE void putComplex(V x, V y, V z, double* out) {
#if HWY_HAVE_SCALABLE
    static_assert(!kStreams);
    const D d;
    const auto index = complexIndices();
    hn::ScatterIndex(x, d, out, index);
    hn::ScatterIndex(y, d, out + 2, index);
    hn::ScatterIndex(z, d, out + 4, index);
#else
    V a, b, c;
    transposeBlocks(x, y, z, a, b, c);
    Put::put(a, b, c, out);
#endif
}

// The groups one step of the cached loops computes together, a block's
// `groupsPerStep`. A group's operations form one chain of about forty
// cycles, further than the core's scheduler looks ahead through a group's
// sixty-odd vector instructions. With four AVX2 groups of real elements
// interleaved, positions run 11 to 14% faster on Zen 3 at 10^3 and 10^5
// elements and vectors 4 to 8%; five or more groups no longer fit in the
// sixteen registers and run far slower. Complex elements and the SSE4 loops
// gain nothing from it (complex ran 3 to 10% slower). With AVX-512's
// thirty-two registers four groups of every kind fit: on Zen 5 they run
// positions 19 to 21% faster than one group a step, vectors 14 to 15% and
// complex 9 to 11%, at 10^3 and 10^5 elements.
constexpr std::size_t kRealGroupsPerStep = HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 ? 4 : 1;
constexpr std::size_t kComplexGroupsPerStep = HWY_TARGET == HWY_AVX3 ? 4 : 1;

// A block is a kind of element: how many doubles one takes (width), how
// many a group holds (at most groupDoubles doubles), which numbers the loop
// is given (Input) and holds broadcast (Table), and how one group is mapped
// (map). The vector blocks also say how a group is loaded into one vector
// per component and how the rotated components become the group's output,
// which the several-group step uses. A block's constants are the loop's, so
// it holds none itself.
template <class Block>
struct RotatedBlock {
    using Input = RotationConstants;
    using Table = Constants;
    static constexpr std::size_t groupDoubles = 3 * kMaxLanes;

    template <class Put>
    static HWY_INLINE void map(const Constants& k, const double* in, double* out) {
        V x, y, z;
        Block::load(in, x, y, z);
        rotate(k, x, y, z);
        Block::template finish<Put>(k, x, y, z, out);
    }
};

struct PositionBlock : RotatedBlock<PositionBlock> {
    static constexpr std::size_t width = 3, groupsPerStep = kRealGroupsPerStep;
    static HWY_INLINE std::size_t perGroup() { return hn::Lanes(D()); }
    static HWY_INLINE void load(const double* in, V& x, V& y, V& z) { loadReal(in, x, y, z); }
    template <class Put>
    static HWY_INLINE void finish(const Constants& k, V x, V y, V z, double* out) {
        putReal<Put>(Add(x, k[kF0]), Add(y, k[kF1]), Add(z, k[kF2]), out);
    }
};

struct VectorBlock : RotatedBlock<VectorBlock> {
    static constexpr std::size_t width = 3, groupsPerStep = kRealGroupsPerStep;
    static HWY_INLINE std::size_t perGroup() { return hn::Lanes(D()); }
    static HWY_INLINE void load(const double* in, V& x, V& y, V& z) { loadReal(in, x, y, z); }
    template <class Put>
    static HWY_INLINE void finish(const Constants&, V x, V y, V z, double* out) {
        putReal<Put>(x, y, z, out);
    }
};

struct ComplexBlock : RotatedBlock<ComplexBlock> {
    static constexpr std::size_t width = 6, groupsPerStep = kComplexGroupsPerStep;
    static HWY_INLINE std::size_t perGroup() { return hn::Lanes(D()) / 2; }
    static HWY_INLINE void load(const double* in, V& x, V& y, V& z) { loadComplex(in, x, y, z); }
    template <class Put>
    static HWY_INLINE void finish(const Constants&, V x, V y, V z, double* out) {
        putComplex<Put>(x, y, z, out);
    }
};

// R, row by row, each element broadcast to a whole vector: R(i, k) is row
// 3 i + k.
struct MatrixConstants {
    HWY_ALIGN double rows[9][kMaxLanes];

    explicit MatrixConstants(const TensorRotation& c) {
        for (std::size_t r = 0; r < 9; ++r) hn::Store(hn::Set(D(), c.r[r]), D(), rows[r]);
    }

    HWY_INLINE V operator()(std::size_t i, std::size_t k) const { return hn::Load(D(), rows[3 * i + k]); }
};

// A(i, l) of A = R T, from column l of T: (R(i,0) T(0,l) + R(i,1) T(1,l)) + R(i,2) T(2,l).
HWY_INLINE V left(const MatrixConstants& r, std::size_t i, V t0, V t1, V t2) {
    return Add(Add(Mul(r(i, 0), t0), Mul(r(i, 1), t1)), Mul(r(i, 2), t2));
}

// T'(i, j), row i of A dotted with row j of R: (A(i,0) R(j,0) + A(i,1) R(j,1)) + A(i,2) R(j,2).
HWY_INLINE V right(const MatrixConstants& r, std::size_t j, V a0, V a1, V a2) {
    return Add(Add(Mul(a0, r(j, 0)), Mul(a1, r(j, 1))), Mul(a2, r(j, 2)));
}

// A group of tensors is read as rows of three components, which loadReal
// (loadComplex) takes apart by column; the rows' lanes (lane pairs) are then
// dealt to the tensors' by a layout:
// - RealLayout: one double a lane, a tensor a lane. Its deals go through a
//   local buffer, whose whole-vector stores the interleaved load reads back
//   at once.
// - PairLayout (fixed vectors): one (re, im) pair a 128-bit block, a complex
//   tensor a block, so that one pass of the real formula maps both parts, as
//   for complex vectors; its deals are block shuffles.
// A layout's split3 deals the values of a, b, c (a's first) three ways: lane
// (block) e of i0, i1, i2 gets value 3 e, 3 e + 1, 3 e + 2; split2 two ways;
// join3 and join2 are their inverses.
struct RealLayout {
    static constexpr std::size_t parts = 1;
    static HWY_INLINE std::size_t perGroup() { return hn::Lanes(D()); }
    static HWY_INLINE void load(const double* in, V& x, V& y, V& z) { loadReal(in, x, y, z); }
    template <class Put>
    static HWY_INLINE void put(V x, V y, V z, double* out) {
        putReal<Put>(x, y, z, out);
    }

    static HWY_INLINE void split3(V a, V b, V c, V& i0, V& i1, V& i2) {
        const D d;
        const std::size_t lanes = hn::Lanes(d);
        HWY_ALIGN double values[3 * kMaxLanes];
        hn::Store(a, d, values);
        hn::Store(b, d, values + lanes);
        hn::Store(c, d, values + 2 * lanes);
        hn::LoadInterleaved3(d, values, i0, i1, i2);
    }
    static HWY_INLINE void join3(V i0, V i1, V i2, V& a, V& b, V& c) {
        const D d;
        const std::size_t lanes = hn::Lanes(d);
        HWY_ALIGN double values[3 * kMaxLanes];
        hn::StoreInterleaved3(i0, i1, i2, d, values);
        a = hn::Load(d, values);
        b = hn::Load(d, values + lanes);
        c = hn::Load(d, values + 2 * lanes);
    }
    static HWY_INLINE void split2(V a, V b, V& i0, V& i1) {
        const D d;
        HWY_ALIGN double values[2 * kMaxLanes];
        hn::Store(a, d, values);
        hn::Store(b, d, values + hn::Lanes(d));
        hn::LoadInterleaved2(d, values, i0, i1);
    }
    static HWY_INLINE void join2(V i0, V i1, V& a, V& b) {
        const D d;
        HWY_ALIGN double values[2 * kMaxLanes];
        hn::StoreInterleaved2(i0, i1, d, values);
        a = hn::Load(d, values);
        b = hn::Load(d, values + hn::Lanes(d));
    }
};

#if !HWY_HAVE_SCALABLE
struct PairLayout {
    static constexpr std::size_t parts = 2;
    static HWY_INLINE std::size_t perGroup() { return hn::Lanes(D()) / 2; }
    static HWY_INLINE void load(const double* in, V& x, V& y, V& z) { loadComplex(in, x, y, z); }
    template <class Put>
    static HWY_INLINE void put(V x, V y, V z, double* out) {
        putComplex<Put>(x, y, z, out);
    }

    static HWY_INLINE void split3(V a, V b, V c, V& i0, V& i1, V& i2) { untransposeBlocks(a, b, c, i0, i1, i2); }
    static HWY_INLINE void join3(V i0, V i1, V i2, V& a, V& b, V& c) { transposeBlocks(i0, i1, i2, a, b, c); }
    static HWY_INLINE void split2(V a, V b, V& i0, V& i1) {
#if HWY_TARGET == HWY_AVX3
        i0 = shuffleBlocks<0x88>(a, b);  // a0 a2 b0 b2
        i1 = shuffleBlocks<0xdd>(a, b);  // a1 a3 b1 b3
#else
        if constexpr (hn::MaxLanes(D()) == 2) {
            i0 = a, i1 = b;
        } else {
            i0 = hn::ConcatLowerLower(D(), b, a);
            i1 = hn::ConcatUpperUpper(D(), b, a);
        }
#endif
    }
    static HWY_INLINE void join2(V i0, V i1, V& a, V& b) {
#if HWY_TARGET == HWY_AVX3
        const V low = shuffleBlocks<0x44>(i0, i1), high = shuffleBlocks<0xee>(i0, i1);  // i0_0 i0_1 i1_0 i1_1, ...
        a = shuffleBlocks<0xd8>(low, low);
        b = shuffleBlocks<0xd8>(high, high);
#else
        if constexpr (hn::MaxLanes(D()) == 2) {
            a = i0, b = i1;
        } else {
            a = hn::ConcatLowerLower(D(), i1, i0);
            b = hn::ConcatUpperUpper(D(), i1, i0);
        }
#endif
    }
};
#endif

struct TensorBlockBase {
    using Input = TensorRotation;
    using Table = MatrixConstants;
    static constexpr std::size_t groupsPerStep = 1, groupDoubles = 9 * kMaxLanes;
};

// 3x3 tensors, nine components row by row: a group is 3 perGroup() rows.
template <class Layout>
struct TensorBlock : TensorBlockBase {
    static constexpr std::size_t width = 9 * Layout::parts;
    static HWY_INLINE std::size_t perGroup() { return Layout::perGroup(); }

    template <class Put>
    static HWY_INLINE void map(const MatrixConstants& r, const double* in, double* out) {
        const std::size_t rows = 3 * Layout::parts * perGroup();  // doubles of perGroup() rows
        // Lane j of xk, yk, zk: the three columns of the group's row k perGroup() + j.
        V x0, y0, z0, x1, y1, z1, x2, y2, z2;
        Layout::load(in, x0, y0, z0);
        Layout::load(in + rows, x1, y1, z1);
        Layout::load(in + 2 * rows, x2, y2, z2);
        V t00, t01, t02, t10, t11, t12, t20, t21, t22;  // T(row, column), a tensor a lane
        Layout::split3(x0, x1, x2, t00, t10, t20);
        Layout::split3(y0, y1, y2, t01, t11, t21);
        Layout::split3(z0, z1, z2, t02, t12, t22);
        const V a00 = left(r, 0, t00, t10, t20), a01 = left(r, 0, t01, t11, t21), a02 = left(r, 0, t02, t12, t22);
        const V a10 = left(r, 1, t00, t10, t20), a11 = left(r, 1, t01, t11, t21), a12 = left(r, 1, t02, t12, t22);
        const V a20 = left(r, 2, t00, t10, t20), a21 = left(r, 2, t01, t11, t21), a22 = left(r, 2, t02, t12, t22);
        Layout::join3(right(r, 0, a00, a01, a02), right(r, 0, a10, a11, a12), right(r, 0, a20, a21, a22), x0, x1, x2);
        Layout::join3(right(r, 1, a00, a01, a02), right(r, 1, a10, a11, a12), right(r, 1, a20, a21, a22), y0, y1, y2);
        Layout::join3(right(r, 2, a00, a01, a02), right(r, 2, a10, a11, a12), right(r, 2, a20, a21, a22), z0, z1, z2);
        Layout::template put<Put>(x0, y0, z0, out);
        Layout::template put<Put>(x1, y1, z1, out + rows);
        Layout::template put<Put>(x2, y2, z2, out + 2 * rows);
    }
};

// Symmetric tensors, xx, xy, xz, yy, yz, zz: a group is 2 perGroup() rows of
// three, (xx, xy, xz) and (yy, yz, zz) of each tensor. A = R T is formed
// whole, T' on and above the diagonal only, as rotateTensor does.
template <class Layout>
struct SymmTensorBlock : TensorBlockBase {
    static constexpr std::size_t width = 6 * Layout::parts;
    static HWY_INLINE std::size_t perGroup() { return Layout::perGroup(); }

    template <class Put>
    static HWY_INLINE void map(const MatrixConstants& r, const double* in, double* out) {
        const std::size_t rows = 3 * Layout::parts * perGroup();
        V x0, y0, z0, x1, y1, z1;
        Layout::load(in, x0, y0, z0);
        Layout::load(in + rows, x1, y1, z1);
        V xx, xy, xz, yy, yz, zz;
        Layout::split2(x0, x1, xx, yy);
        Layout::split2(y0, y1, xy, yz);
        Layout::split2(z0, z1, xz, zz);
        // Columns of T: (xx, xy, xz), (xy, yy, yz), (xz, yz, zz).
        const V a00 = left(r, 0, xx, xy, xz), a01 = left(r, 0, xy, yy, yz), a02 = left(r, 0, xz, yz, zz);
        const V a10 = left(r, 1, xx, xy, xz), a11 = left(r, 1, xy, yy, yz), a12 = left(r, 1, xz, yz, zz);
        const V a20 = left(r, 2, xx, xy, xz), a21 = left(r, 2, xy, yy, yz), a22 = left(r, 2, xz, yz, zz);
        Layout::join2(right(r, 0, a00, a01, a02), right(r, 1, a10, a11, a12), x0, x1);  // xx, yy
        Layout::join2(right(r, 1, a00, a01, a02), right(r, 2, a10, a11, a12), y0, y1);  // xy, yz
        Layout::join2(right(r, 2, a00, a01, a02), right(r, 2, a20, a21, a22), z0, z1);  // xz, zz
        Layout::template put<Put>(x0, y0, z0, out);
        Layout::template put<Put>(x1, y1, z1, out + rows);
    }
};

#if HWY_HAVE_SCALABLE
// Complex tensors on SVE, each component an (re, im) pair: the group's real
// parts and imaginary parts are dealt into two local groups of the real
// block's layout, each mapped by it, and paired again.
template <class Real>
struct ComplexTensorBlock : TensorBlockBase {
    static constexpr std::size_t width = 2 * Real::width;
    static HWY_INLINE std::size_t perGroup() { return hn::Lanes(D()); }

    template <class Put>
    static HWY_INLINE void map(const MatrixConstants& r, const double* in, double* out) {
        static_assert(!kStreams);
        const D d;
        const std::size_t lanes = hn::Lanes(d);
        HWY_ALIGN double re[9 * kMaxLanes];
        HWY_ALIGN double im[9 * kMaxLanes];
        for (std::size_t m = 0; m < Real::width; ++m) {
            V a, b;
            hn::LoadInterleaved2(d, in + 2 * m * lanes, a, b);
            hn::Store(a, d, re + m * lanes);
            hn::Store(b, d, im + m * lanes);
        }
        Real::template map<Store>(r, re, re);
        Real::template map<Store>(r, im, im);
        for (std::size_t m = 0; m < Real::width; ++m)
            hn::StoreInterleaved2(hn::Load(d, re + m * lanes), hn::Load(d, im + m * lanes), d, out + 2 * m * lanes);
    }
};
#endif

using RealTensorBlock = TensorBlock<RealLayout>;
using RealSymmTensorBlock = SymmTensorBlock<RealLayout>;
#if HWY_HAVE_SCALABLE
using ComplexTensorsBlock = ComplexTensorBlock<RealTensorBlock>;
using ComplexSymmTensorBlock = ComplexTensorBlock<RealSymmTensorBlock>;
#else
using ComplexTensorsBlock = TensorBlock<PairLayout>;
using ComplexSymmTensorBlock = SymmTensorBlock<PairLayout>;
#endif

// Four AVX2 groups need the sixteen vector registers for their own values.
// Such loops run out of line on constants in the caller's frame, where for
// all the compiler knows a store to the target may change them, so it reads
// them from there as memory operands rather than spilling its registers
// around them; inlined, they gave back most of the gain. One-group loops,
// and AVX-512's four-group ones, are fastest inlined, with the constants in
// registers.
template <class Block>
constexpr bool runsOutOfLine = Block::groupsPerStep > 1 && HWY_TARGET == HWY_AVX2;

// One group of Block::perGroup() elements from `in` to `out`, by Put.
template <class Block, class Put>
HWY_INLINE void step(const typename Block::Table& k, const double* in, double* out) {
    Block::template map<Put>(k, in, out);
}

// Four consecutive groups. Every group is loaded before any is written, so
// the target may be the source.
template <class Block, class Put>
HWY_INLINE void step4(const Constants& k, const double* in, double* out) {
    const std::size_t g = Block::width * Block::perGroup();
    V x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3;
    Block::load(in, x0, y0, z0);
    Block::load(in + g, x1, y1, z1);
    Block::load(in + 2 * g, x2, y2, z2);
    Block::load(in + 3 * g, x3, y3, z3);
    rotate(k, x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3);
    Block::template finish<Put>(k, x0, y0, z0, out);
    Block::template finish<Put>(k, x1, y1, z1, out + g);
    Block::template finish<Put>(k, x2, y2, z2, out + 2 * g);
    Block::template finish<Put>(k, x3, y3, z3, out + 3 * g);
}

// `count` < perGroup() elements, copied into a zero-padded local group and
// back, so that a short run goes through the same vector code.
template <class Block>
HWY_INLINE void partial(const typename Block::Table& k, const double* source, double* target, std::size_t count) {
    constexpr std::size_t width = Block::width;
    HWY_ALIGN double rest[Block::groupDoubles] = {};
    for (std::size_t i = 0; i < width * count; ++i) rest[i] = source[i];
    step<Block, Store>(k, rest, rest);
    for (std::size_t i = 0; i < width * count; ++i) target[i] = rest[i];
}

// groupsPerStep groups a step while whole steps remain, then single
// groups, then a partial one.
template <class Block>
HWY_INLINE void cached(const typename Block::Table& k, const double* source, double* target, std::uint64_t n) {
    constexpr std::size_t width = Block::width;
    const std::size_t perGroup = Block::perGroup();
    std::uint64_t i = 0;
    if constexpr (Block::groupsPerStep == 4)
        for (; i + 4 * perGroup <= n; i += 4 * perGroup)
            step4<Block, Store>(k, source + width * i, target + width * i);
    else
        static_assert(Block::groupsPerStep == 1, "a step is one group or four");
    for (; i + perGroup <= n; i += perGroup) step<Block, Store>(k, source + width * i, target + width * i);
    if (i != n) partial<Block>(k, source + width * i, target + width * i, static_cast<std::size_t>(n - i));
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
// address past the source is formed. With AVX-512 every streamed vector is
// one whole 64-byte line.
template <class Block>
HWY_INLINE void streamed(const typename Block::Table& k, const double* source, double* target, std::uint64_t n) {
    constexpr std::size_t width = Block::width;
    const std::size_t perGroup = Block::perGroup();
    const std::size_t vectorBytes = hn::Lanes(D()) * sizeof(double);
    constexpr std::uint64_t ahead = 8192 / (width * sizeof(double));  // elements
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(target);
    std::size_t head = 0;
    while (head < perGroup && (address + width * sizeof(double) * head) % vectorBytes != 0) ++head;
    if (head == perGroup) return cached<Block>(k, source, target, n);
    if (head > n) head = static_cast<std::size_t>(n);
    if (head != 0) partial<Block>(k, source, target, head);
    std::uint64_t i = head;
    const std::uint64_t prefetched = n > ahead ? n - ahead : 0;
    for (; i + perGroup <= prefetched; i += perGroup) {
        for (std::size_t j = 0; j < width * perGroup; j += 64 / sizeof(double))
            hwy::Prefetch(source + width * (i + ahead) + j);
        step<Block, Stream>(k, source + width * i, target + width * i);
    }
    for (; i + perGroup <= n; i += perGroup) step<Block, Stream>(k, source + width * i, target + width * i);
    if (i != n) partial<Block>(k, source + width * i, target + width * i, static_cast<std::size_t>(n - i));
    hwy::FlushStream();
}

template <bool streaming, class Block>
HWY_INLINE void loop(const typename Block::Table& k, const double* source, double* target, std::uint64_t n) {
    if constexpr (streaming)
        streamed<Block>(k, source, target, n);
    else
        cached<Block>(k, source, target, n);
}

template <bool streaming, class Block>
HWY_NOINLINE void loopOutOfLine(const typename Block::Table& k, const double* source, double* target, std::uint64_t n) {
    loop<streaming, Block>(k, source, target, n);
}

// Streams the output as streamsOutput() says (ArrayTransformPaths.h);
// `always` streams at every length, for the tests.
template <bool always, class Block>
HWY_INLINE void run(const typename Block::Input& c, const double* source, double* target, std::uint64_t n) {
    const typename Block::Table k(c);
    if constexpr (!kStreams) {
        cached<Block>(k, source, target, n);
        return;
    }
    const bool streaming = always || streamsOutput(n, Block::width);
    if constexpr (runsOutOfLine<Block>) {
        if (streaming)
            loopOutOfLine<true, Block>(k, source, target, n);
        else
            loopOutOfLine<false, Block>(k, source, target, n);
    } else {
        if (streaming)
            loop<true, Block>(k, source, target, n);
        else
            loop<false, Block>(k, source, target, n);
    }
}

template <bool alwaysStream>
void positions(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    run<alwaysStream, PositionBlock>(c, source, target, n);
}

template <bool alwaysStream>
void vectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    run<alwaysStream, VectorBlock>(c, source, target, n);
}

template <bool alwaysStream>
void complexVectors(const RotationConstants& c, const double* source, double* target, std::uint64_t n) {
    run<alwaysStream, ComplexBlock>(c, source, target, n);
}

template <bool alwaysStream>
void tensors(const TensorRotation& r, const double* source, double* target, std::uint64_t n) {
    run<alwaysStream, RealTensorBlock>(r, source, target, n);
}

template <bool alwaysStream>
void complexTensors(const TensorRotation& r, const double* source, double* target, std::uint64_t n) {
    run<alwaysStream, ComplexTensorsBlock>(r, source, target, n);
}

template <bool alwaysStream>
void symmTensors(const TensorRotation& r, const double* source, double* target, std::uint64_t n) {
    run<alwaysStream, RealSymmTensorBlock>(r, source, target, n);
}

template <bool alwaysStream>
void complexSymmTensors(const TensorRotation& r, const double* source, double* target, std::uint64_t n) {
    run<alwaysStream, ComplexSymmTensorBlock>(r, source, target, n);
}

}  // namespace HWY_NAMESPACE
}  // namespace geomutil::internal::simd
HWY_AFTER_NAMESPACE();

namespace geomutil::internal {

ElementLoops GEOMUTIL_PATH_LOOPS() noexcept {
    return {&simd::HWY_STATIC_DISPATCH(positions)<false>,      &simd::HWY_STATIC_DISPATCH(vectors)<false>,
            &simd::HWY_STATIC_DISPATCH(complexVectors)<false>, &simd::HWY_STATIC_DISPATCH(tensors)<false>,
            &simd::HWY_STATIC_DISPATCH(complexTensors)<false>, &simd::HWY_STATIC_DISPATCH(symmTensors)<false>,
            &simd::HWY_STATIC_DISPATCH(complexSymmTensors)<false>};
}

#if defined(GEOMUTIL_PATH_STREAMING_LOOPS)
ElementLoops GEOMUTIL_PATH_STREAMING_LOOPS() noexcept {
    return {&simd::HWY_STATIC_DISPATCH(positions)<true>,      &simd::HWY_STATIC_DISPATCH(vectors)<true>,
            &simd::HWY_STATIC_DISPATCH(complexVectors)<true>, &simd::HWY_STATIC_DISPATCH(tensors)<true>,
            &simd::HWY_STATIC_DISPATCH(complexTensors)<true>, &simd::HWY_STATIC_DISPATCH(symmTensors)<true>,
            &simd::HWY_STATIC_DISPATCH(complexSymmTensors)<true>};
}
#endif

}  // namespace geomutil::internal
