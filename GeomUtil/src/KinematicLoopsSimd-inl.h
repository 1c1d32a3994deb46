// The vector kinematic loops (KinematicLoops.h), one source for every
// Highway target. Included by each path's translation unit right after
// ArrayTransformsSimd-inl.h, whose loads, stores and block shuffles it
// shares; the unit defines GEOMUTIL_PATH_KINEMATIC_LOOPS and, where the path
// streams, GEOMUTIL_PATH_STREAMING_KINEMATIC_LOOPS.
//
// As there, each lane computes one element (real) or one part of one element
// (complex: lanes hold (re, im) pairs) with the scalar formula's Mul, Add and
// Sub in the scalar order, a short run goes through the same code in a
// zero-padded local group, and streaming changes only how the results reach
// memory. A complex velocity's grid velocity is computed once an element and
// repeated into both lanes of the element; it then changes the real lanes
// only.
#include "KinematicLoops.h"

#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace geomutil::internal::simd {
namespace HWY_NAMESPACE {
namespace kinematics {

enum Row : std::size_t { kOx, kOy, kOz, kCx, kCy, kCz, kVx, kVy, kVz, kRows };

struct Constants {
    HWY_ALIGN double rows[kRows][kMaxLanes];

    explicit Constants(const KinematicConstants& c) {
        const double values[kRows] = {c.ox, c.oy, c.oz, c.cx, c.cy, c.cz, c.vx, c.vy, c.vz};
        for (std::size_t r = 0; r < kRows; ++r) hn::Store(hn::Set(D(), values[r]), D(), rows[r]);
    }

    HWY_INLINE V operator[](Row r) const { return hn::Load(D(), rows[r]); }
};

// o x b, as the scalar crossProduct.
HWY_INLINE void crossWithO(const Constants& k, V bx, V by, V bz, V& rx, V& ry, V& rz) {
    const V ox = k[kOx], oy = k[kOy], oz = k[kOz];
    rx = Sub(Mul(oy, bz), Mul(oz, by));
    ry = Sub(Mul(oz, bx), Mul(ox, bz));
    rz = Sub(Mul(ox, by), Mul(oy, bx));
}

// o x (x - c).
HWY_INLINE void turningAt(const Constants& k, V x, V y, V z, V& tx, V& ty, V& tz) {
    crossWithO(k, Sub(x, k[kCx]), Sub(y, k[kCy]), Sub(z, k[kCz]), tx, ty, tz);
}

// o x (x - c) + v.
HWY_INLINE void gridAt(const Constants& k, V x, V y, V z, V& gx, V& gy, V& gz) {
    turningAt(k, x, y, z, gx, gy, gz);
    gx = Add(gx, k[kVx]);
    gy = Add(gy, k[kVy]);
    gz = Add(gz, k[kVz]);
}

template <class Put>
HWY_INLINE void putOne(V a, double* out) {
    if constexpr (std::is_same_v<Put, Stream>)
        hn::Stream(a, D(), out);
    else
        hn::StoreU(a, D(), out);
}

// A kind of loop: the doubles an element takes in its positions (0 or 3),
// vectors (0, 3 or 6), scalars (0 or 1) and target (1, 3 or 6), the elements
// of a group, and one group's computation.
template <std::size_t positionWidth, std::size_t vectorWidth, std::size_t scalarWidth, std::size_t targetWidth>
struct Shape {
    static constexpr std::size_t positions = positionWidth, vectors = vectorWidth, scalars = scalarWidth,
                                 width = targetWidth;
    static HWY_INLINE std::size_t perGroup() { return vectorWidth == 6 ? hn::Lanes(D()) / 2 : hn::Lanes(D()); }
};

struct Turning : Shape<3, 0, 0, 3> {
    template <class Put>
    static HWY_INLINE void group(const Constants& k, const double* p, const double*, const double*, double* out) {
        V x, y, z, tx, ty, tz;
        loadReal(p, x, y, z);
        turningAt(k, x, y, z, tx, ty, tz);
        putReal<Put>(tx, ty, tz, out);
    }
};

struct GridVelocity : Shape<3, 0, 0, 3> {
    template <class Put>
    static HWY_INLINE void group(const Constants& k, const double* p, const double*, const double*, double* out) {
        V x, y, z, gx, gy, gz;
        loadReal(p, x, y, z);
        gridAt(k, x, y, z, gx, gy, gz);
        putReal<Put>(gx, gy, gz, out);
    }
};

HWY_INLINE V plusOrMinus(bool subtract, V a, V b) { return subtract ? Sub(a, b) : Add(a, b); }

template <bool subtract>
struct RealVelocity : Shape<3, 3, 0, 3> {
    template <class Put>
    static HWY_INLINE void group(const Constants& k, const double* p, const double* u, const double*,
                                 double* out) {
        V x, y, z, gx, gy, gz, ux, uy, uz;
        loadReal(p, x, y, z);
        loadReal(u, ux, uy, uz);
        gridAt(k, x, y, z, gx, gy, gz);
        putReal<Put>(plusOrMinus(subtract, ux, gx), plusOrMinus(subtract, uy, gy), plusOrMinus(subtract, uz, gz),
                     out);
    }
};

// The lanes of g repeated in pairs, g0 g0 g1 g1 ...: `first` from the
// lower half of g, `second` from the upper half, so that lane j of a complex
// group (element j / 2) meets its element's value. Whole-vector shuffles,
// with no index vectors (whose checks would need Highway's library in debug
// builds).
HWY_INLINE void repeatInPairs(V g, V& first, V& second) {
    const D d;
#if HWY_HAVE_SCALABLE
    const hn::RebindToUnsigned<D> du;
    const auto half = hn::ShiftRight<1>(hn::Iota(du, 0));
    first = hn::TableLookupLanes(g, half);
    second = hn::TableLookupLanes(g, hn::Add(half, hn::Set(du, hn::Lanes(d) / 2)));
#else
    // Within each 128-bit block: lower = g0 g0 | g2 g2 | ..., upper = g1 g1 | g3 g3 | ...
    const V lower = hn::InterleaveLower(d, g, g), upper = hn::InterleaveUpper(d, g, g);
    constexpr std::size_t lanes = hn::MaxLanes(D());
    if constexpr (lanes == 2) {
        first = lower, second = upper;
    } else {
#if HWY_TARGET == HWY_AVX3
        // Blocks [l0 l1 u0 u1] then reordered to [l0 u0 l1 u1]; the same for 2, 3.
        const V low = shuffleBlocks<0x44>(lower, upper), high = shuffleBlocks<0xee>(lower, upper);
        first = shuffleBlocks<0xd8>(low, low);
        second = shuffleBlocks<0xd8>(high, high);
#else
        first = hn::ConcatLowerLower(d, upper, lower);
        second = hn::ConcatUpperUpper(d, upper, lower);
#endif
    }
#endif
}

// Two complex groups a step, one real group of positions: the grid velocity
// of each element is computed once and repeated into the (re, im) lanes of
// its element.
template <bool subtract>
struct ComplexVelocity : Shape<3, 6, 0, 6> {
    static HWY_INLINE std::size_t perGroup() { return hn::Lanes(D()); }

    template <class Put>
    static HWY_INLINE void half(V px, V py, V pz, const double* u, double* out) {
        V ux, uy, uz;
        loadComplex(u, ux, uy, uz);
        // Odd lanes (imaginary parts) from u, even lanes (real parts) changed.
        putComplex<Put>(hn::OddEven(ux, plusOrMinus(subtract, ux, px)), hn::OddEven(uy, plusOrMinus(subtract, uy, py)),
                        hn::OddEven(uz, plusOrMinus(subtract, uz, pz)), out);
    }

    template <class Put>
    static HWY_INLINE void group(const Constants& k, const double* p, const double* u, const double*,
                                 double* out) {
        const std::size_t lanes = hn::Lanes(D());
        V x, y, z, gx, gy, gz, ax, ay, az, bx, by, bz;
        loadReal(p, x, y, z);
        gridAt(k, x, y, z, gx, gy, gz);
        repeatInPairs(gx, ax, bx);
        repeatInPairs(gy, ay, by);
        repeatInPairs(gz, az, bz);
        half<Put>(ax, ay, az, u, out);
        half<Put>(bx, by, bz, u + 3 * lanes, out + 3 * lanes);
    }
};

struct Centrifugal : Shape<3, 0, 0, 3> {
    template <class Put>
    static HWY_INLINE void group(const Constants& k, const double* p, const double*, const double*, double* out) {
        V x, y, z, tx, ty, tz, ax, ay, az;
        loadReal(p, x, y, z);
        turningAt(k, x, y, z, tx, ty, tz);
        crossWithO(k, tx, ty, tz, ax, ay, az);
        putReal<Put>(ax, ay, az, out);
    }
};

struct RealCross : Shape<0, 3, 0, 3> {
    template <class Put>
    static HWY_INLINE void group(const Constants& k, const double*, const double* u, const double*, double* out) {
        V ux, uy, uz, ax, ay, az;
        loadReal(u, ux, uy, uz);
        crossWithO(k, ux, uy, uz, ax, ay, az);
        putReal<Put>(ax, ay, az, out);
    }
};

// The constants are the same in every lane, so the cross product of the
// (re, im) lanes is that of the real parts and of the imaginary parts.
struct ComplexCross : Shape<0, 6, 0, 6> {
    template <class Put>
    static HWY_INLINE void group(const Constants& k, const double*, const double* u, const double*, double* out) {
        V ux, uy, uz, ax, ay, az;
        loadComplex(u, ux, uy, uz);
        crossWithO(k, ux, uy, uz, ax, ay, az);
        putComplex<Put>(ax, ay, az, out);
    }
};

struct RelativeFlux : Shape<3, 3, 1, 1> {
    template <class Put>
    static HWY_INLINE void group(const Constants& k, const double* p, const double* area, const double* flux,
                                 double* out) {
        V x, y, z, gx, gy, gz, sx, sy, sz;
        loadReal(p, x, y, z);
        loadReal(area, sx, sy, sz);
        gridAt(k, x, y, z, gx, gy, gz);
        const V through = Add(Add(Mul(gx, sx), Mul(gy, sy)), Mul(gz, sz));
        putOne<Put>(Sub(hn::LoadU(D(), flux), through), out);
    }
};

// The input of width w at element i, or the null pointer a kind that does
// not read it was given.
template <std::size_t w>
HWY_INLINE const double* at(const double* p, std::uint64_t i) {
    if constexpr (w == 0)
        return p;
    else
        return p + w * i;
}

template <class Kind>
struct Inputs {
    const double* positions;
    const double* vectors;
    const double* scalars;

    HWY_INLINE const double* p(std::uint64_t i) const { return at<Kind::positions>(positions, i); }
    HWY_INLINE const double* u(std::uint64_t i) const { return at<Kind::vectors>(vectors, i); }
    HWY_INLINE const double* s(std::uint64_t i) const { return at<Kind::scalars>(scalars, i); }
};

template <class Kind, class Put>
HWY_INLINE void groupAt(const Constants& k, const Inputs<Kind>& in, double* target, std::uint64_t i) {
    Kind::template group<Put>(k, in.p(i), in.u(i), in.s(i), target + Kind::width * i);
}

// `count` < perGroup() elements from element i, through a zero-padded local
// group.
template <class Kind>
HWY_INLINE void partial(const Constants& k, const Inputs<Kind>& in, double* target, std::uint64_t i,
                        std::size_t count) {
    HWY_ALIGN double p[3 * kMaxLanes] = {}, u[6 * kMaxLanes] = {}, s[kMaxLanes] = {}, out[6 * kMaxLanes] = {};
    for (std::size_t j = 0; j < Kind::positions * count; ++j) p[j] = in.p(i)[j];
    for (std::size_t j = 0; j < Kind::vectors * count; ++j) u[j] = in.u(i)[j];
    for (std::size_t j = 0; j < Kind::scalars * count; ++j) s[j] = in.s(i)[j];
    Kind::template group<Store>(k, p, u, s, out);
    double* to = target + Kind::width * i;
    for (std::size_t j = 0; j < Kind::width * count; ++j) to[j] = out[j];
}

template <class Kind>
HWY_INLINE void cached(const Constants& k, const Inputs<Kind>& in, double* target, std::uint64_t n) {
    const std::size_t perGroup = Kind::perGroup();
    std::uint64_t i = 0;
    for (; i + perGroup <= n; i += perGroup) groupAt<Kind, Store>(k, in, target, i);
    if (i != n) partial<Kind>(k, in, target, i, static_cast<std::size_t>(n - i));
}

template <std::size_t w>
HWY_INLINE void prefetchLines(const double* p, std::uint64_t i, std::size_t elements) {
    if constexpr (w != 0)
        for (std::size_t j = 0; j < w * elements; j += 64 / sizeof(double)) hwy::Prefetch(p + w * i + j);
}

// As the rotation loops' streamed form: the head before the first
// vector-aligned output goes through the cached stores, every input is
// prefetched 8 KiB of the target ahead, and the fence orders the streamed
// lines before the caller's later stores.
template <class Kind>
HWY_INLINE void streamed(const Constants& k, const Inputs<Kind>& in, double* target, std::uint64_t n) {
    constexpr std::size_t width = Kind::width;
    const std::size_t perGroup = Kind::perGroup();
    const std::size_t vectorBytes = hn::Lanes(D()) * sizeof(double);
    constexpr std::uint64_t ahead = 8192 / (3 * sizeof(double));  // elements
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(target);
    std::size_t head = 0;
    while (head < perGroup && (address + width * sizeof(double) * head) % vectorBytes != 0) ++head;
    if (head == perGroup) return cached<Kind>(k, in, target, n);
    if (head > n) head = static_cast<std::size_t>(n);
    if (head != 0) partial<Kind>(k, in, target, 0, head);
    std::uint64_t i = head;
    const std::uint64_t prefetched = n > ahead ? n - ahead : 0;
    for (; i + perGroup <= prefetched; i += perGroup) {
        prefetchLines<Kind::positions>(in.positions, i + ahead, perGroup);
        prefetchLines<Kind::vectors>(in.vectors, i + ahead, perGroup);
        prefetchLines<Kind::scalars>(in.scalars, i + ahead, perGroup);
        groupAt<Kind, Stream>(k, in, target, i);
    }
    for (; i + perGroup <= n; i += perGroup) groupAt<Kind, Stream>(k, in, target, i);
    if (i != n) partial<Kind>(k, in, target, i, static_cast<std::size_t>(n - i));
    hwy::FlushStream();
}

template <bool always, class Kind>
void run(const KinematicConstants& c, const double* positions, const double* vectors, const double* scalars,
         double* target, std::uint64_t n) {
    const Constants k(c);
    const Inputs<Kind> in{positions, vectors, scalars};
    if constexpr (kStreams) {
        if (always || streamsOutput(n, Kind::width)) return streamed<Kind>(k, in, target, n);
    }
    cached<Kind>(k, in, target, n);
}

template <bool always>
KinematicLoops loops() noexcept {
    return {&run<always, Turning>,
            &run<always, GridVelocity>,
            &run<always, RealVelocity<true>>,
            &run<always, RealVelocity<false>>,
            &run<always, ComplexVelocity<true>>,
            &run<always, ComplexVelocity<false>>,
            &run<always, Centrifugal>,
            &run<always, RealCross>,
            &run<always, ComplexCross>,
            &run<always, RelativeFlux>};
}

}  // namespace kinematics
}  // namespace HWY_NAMESPACE
}  // namespace geomutil::internal::simd
HWY_AFTER_NAMESPACE();

namespace geomutil::internal {

KinematicLoops GEOMUTIL_PATH_KINEMATIC_LOOPS() noexcept {
    return simd::HWY_NAMESPACE::kinematics::loops<false>();
}

#if defined(GEOMUTIL_PATH_STREAMING_KINEMATIC_LOOPS)
KinematicLoops GEOMUTIL_PATH_STREAMING_KINEMATIC_LOOPS() noexcept {
    return simd::HWY_NAMESPACE::kinematics::loops<true>();
}
#endif

}  // namespace geomutil::internal
