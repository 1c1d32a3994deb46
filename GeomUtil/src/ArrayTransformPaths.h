// The compiled paths of the element loops and the one this processor runs.
//
// Every path computes, element by element and operation by operation, the
// scalar formula of rotateVector, q * (0, v) * conjugate(q), plus the offset
// for positions, so every path gives the same bits (NaN payloads aside). The
// loops see plain doubles only: the vector paths are built with other
// instruction-set flags and must not instantiate any of the library's inline
// templates, which the linker could otherwise pick for baseline code.
//
// The tensor loops compute R T R^T in the one order of
// geomutil::rotateTensor (<GeomUtil/TensorTransform.h>), element by element,
// so they give its bits on every path too.
//
// Elements are three doubles (real) or three (re, im) pairs (complex), and
// for tensors nine doubles row by row, six (xx, xy, xz, yy, yz, zz) for
// symmetric ones, or as many (re, im) pairs; `source` and `target` may be
// the same storage but must not overlap otherwise. Nothing here allocates
// or starts a thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace geomutil::internal {

/// One transform's numbers as the loops read them.
struct RotationConstants {
    double w, x, y, z;     // the quaternion q
    double cx, cy, cz;     // the vector part of conjugate(q): -x, -y, -z (sign flips)
    double w0, x0, y0, z0;  // q.w * 0.0 ... q.z * 0.0: the products with the zero scalar part of (0, v)
    double f0, f1, f2;     // the offset added to positions
};

/// The rotation matrix R the tensor loops apply, row by row: r[3 i + k] is R(i, k).
struct TensorRotation {
    double r[9];
};

/// target[i] = map(source[i]) for i in [0, n); n counts elements, not doubles.
using ElementLoop = void (*)(const RotationConstants& c, const double* source, double* target, std::uint64_t n);
/// target[i] = R source[i] R^T for i in [0, n); n counts elements, not doubles.
using TensorLoop = void (*)(const TensorRotation& r, const double* source, double* target, std::uint64_t n);

struct ElementLoops {
    ElementLoop positions;       // rotation, then offset
    ElementLoop vectors;         // rotation only
    ElementLoop complexVectors;  // real and imaginary parts rotated separately
    TensorLoop tensors;             // 3x3 tensors, nine doubles row by row
    TensorLoop complexTensors;      // nine (re, im) pairs; the two parts rotated separately
    TensorLoop symmTensors;         // symmetric: xx, xy, xz, yy, yz, zz
    TensorLoop complexSymmTensors;  // six (re, im) pairs in that order
};

/// Outputs larger than this go to memory by non-temporal stores in the
/// vector paths, which skip the read of every output line that an ordinary
/// store makes first: a third of the memory traffic out of place. It is half
/// of lastLevelCacheBytes(): above it the output and a source of its size no
/// longer fit in that cache together, so the output would mostly be gone
/// from it by the time it is read anyway. On a 32 MiB cache, streaming took
/// about 14% off the loop at 24 MB of output and 20 to 30% at 240 MB; below
/// the threshold the gain shrinks (1% at 7 MB) and the output is worth
/// leaving in the cache for whoever reads it next. 16 MiB where the
/// processor does not describe its caches.
std::uint64_t streamingOutputBytes() noexcept;

/// Whether the vector paths stream the output of n elements of
/// `doublesPerElement` doubles each (3 real, 6 complex, 6 to 18 for
/// tensors): whether its size in bytes exceeds streamingOutputBytes(). The
/// one place the loops decide it.
bool streamsOutput(std::uint64_t n, std::uint64_t doublesPerElement) noexcept;

/// The size of the last-level cache one core of this processor works in, as
/// its deterministic cache parameters give it (cpuid leaf 4, or 0x8000001D
/// on AMD); 0 where they are missing, and in builds without the x86 paths
/// (the ARM paths never stream).
std::uint64_t lastLevelCacheBytes() noexcept;

struct ArrayTransformPath {
    const char* name;
    bool (*runsHere)();  // whether this processor and its OS support the path
    ElementLoops loops;
    /// The same loops streaming their output at every length, so that the
    /// tests can reach that code with short arrays; null for a path that
    /// never streams (the scalar and the ARM ones).
    ElementLoops streamingLoops;
};

/// Every path compiled into this build, the scalar one first, then in
/// increasing preference.
std::span<const ArrayTransformPath> arrayTransformPaths() noexcept;

/// The name of the environment variable that forces a path.
inline constexpr const char* kForcedPathVariable = "GEOMUTIL_SIMD";

/// The path a process runs: the one `request` names (the value of
/// GEOMUTIL_SIMD; null or empty: none) if this build has it and it runs
/// here, otherwise the most preferred path that runs here. `message` is set
/// to say why a request was not followed, and left empty otherwise.
const ArrayTransformPath& choosePath(std::span<const ArrayTransformPath> paths, const char* request,
                                     std::string& message);

/// The path of this process, chosen on the first call from GEOMUTIL_SIMD
/// and the processor; a request that is not followed is reported once on
/// stderr.
const ArrayTransformPath& chosenArrayTransformPath() noexcept;

/// The loops of each path, one translation unit each, built with its flags.
ElementLoops scalarElementLoops() noexcept;
#if defined(GEOMUTIL_X86_PATHS)
ElementLoops sse4ElementLoops() noexcept;
ElementLoops sse4StreamingLoops() noexcept;
ElementLoops avx2ElementLoops() noexcept;
ElementLoops avx2StreamingLoops() noexcept;
ElementLoops avx512ElementLoops() noexcept;
ElementLoops avx512StreamingLoops() noexcept;
#endif
#if defined(GEOMUTIL_ARM_PATHS)
ElementLoops neonElementLoops() noexcept;
ElementLoops sveElementLoops() noexcept;
#endif

}  // namespace geomutil::internal
