// The table of compiled element-loop paths and the one-time choice among
// them, and the output size above which the vector paths stream.
//
// The choice reads the processor's feature bits (cpuid on x86-64, the
// auxiliary vector's hardware capabilities on aarch64 Linux) and, for the
// wide registers, whether the operating system saves them (xgetbv); it is
// made on the first recompute and kept, so every later call goes through
// one pointer. GEOMUTIL_SIMD may name the path instead.
#include "ArrayTransformPaths.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(GEOMUTIL_X86_PATHS)
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif
#if defined(GEOMUTIL_ARM_PATHS)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace geomutil::internal {
namespace {

bool always() { return true; }

#if defined(GEOMUTIL_X86_PATHS)
struct Cpuid {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

Cpuid cpuid(unsigned leaf, unsigned subleaf) {
    Cpuid r;
#if defined(_MSC_VER)
    int regs[4];
    __cpuid(regs, static_cast<int>(leaf & 0x80000000u));
    if (leaf > static_cast<unsigned>(regs[0])) return r;
    __cpuidex(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
    r = {static_cast<unsigned>(regs[0]), static_cast<unsigned>(regs[1]), static_cast<unsigned>(regs[2]),
         static_cast<unsigned>(regs[3])};
#else
    if (leaf > static_cast<unsigned>(__get_cpuid_max(leaf & 0x80000000u, nullptr))) return r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

// The register state the operating system saves on a context switch.
std::uint64_t enabledStates() {
#if defined(_MSC_VER)
    return _xgetbv(0);
#else
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t(hi) << 32) | lo;
#endif
}

constexpr bool bit(unsigned word, int n) { return ((word >> n) & 1u) != 0; }

// What the SSE4 unit is built with: SSE4.1, SSE4.2, POPCNT, PCLMUL and AES.
bool sse4RunsHere() {
    const Cpuid one = cpuid(1, 0);
    return bit(one.ecx, 19) && bit(one.ecx, 20) && bit(one.ecx, 23) && bit(one.ecx, 1) && bit(one.ecx, 25);
}

// What -march=haswell lets the compiler use besides: AVX, AVX2, FMA, F16C,
// BMI1, BMI2, LZCNT and MOVBE, with XMM and YMM state saved by the OS.
bool avx2RunsHere() {
    if (!sse4RunsHere()) return false;
    const Cpuid one = cpuid(1, 0);
    const bool osxsave = bit(one.ecx, 27), avx = bit(one.ecx, 28), fma = bit(one.ecx, 12),
               f16c = bit(one.ecx, 29), movbe = bit(one.ecx, 22);
    if (!(osxsave && avx && fma && f16c && movbe)) return false;
    if ((enabledStates() & 0x6u) != 0x6u) return false;
    const Cpuid seven = cpuid(7, 0);
    const bool avx2 = bit(seven.ebx, 5), bmi1 = bit(seven.ebx, 3), bmi2 = bit(seven.ebx, 8);
    const bool lzcnt = bit(cpuid(0x80000001u, 0).ecx, 5);
    return avx2 && bmi1 && bmi2 && lzcnt;
}

// The AVX2 unit's features plus AVX-512 F, VL, DQ and BW (what Highway's
// AVX3 target and the unit's flags use), with the opmask and both halves of
// the ZMM state saved by the OS besides XMM and YMM.
bool avx512RunsHere() {
    if (!avx2RunsHere()) return false;
    if ((enabledStates() & 0xe6u) != 0xe6u) return false;
    const Cpuid seven = cpuid(7, 0);
    return bit(seven.ebx, 16) && bit(seven.ebx, 31) && bit(seven.ebx, 17) && bit(seven.ebx, 30);
}

// The largest data or unified cache of the highest level in a deterministic
// cache parameters leaf (Intel's 4 and AMD's 0x8000001D share the layout):
// one subleaf a cache, up to one of type 0. Such a leaf gives the size of
// one instance, the cache a core works in; the older 0x80000006 gives the
// whole package's on some hypervisors (256 MiB for this 32 MiB one).
std::uint64_t lastLevelCacheIn(unsigned leaf) {
    std::uint64_t bytes = 0;
    unsigned level = 0;
    for (unsigned subleaf = 0; subleaf < 16; ++subleaf) {
        const Cpuid c = cpuid(leaf, subleaf);
        const unsigned type = c.eax & 0x1fu;
        if (type == 0) break;
        if (type == 2) continue;  // instruction cache
        const unsigned thisLevel = (c.eax >> 5) & 0x7u;
        const std::uint64_t ways = (c.ebx >> 22) + 1, partitions = ((c.ebx >> 12) & 0x3ffu) + 1,
                            lineBytes = (c.ebx & 0xfffu) + 1, sets = std::uint64_t(c.ecx) + 1;
        const std::uint64_t size = ways * partitions * lineBytes * sets;
        if (thisLevel > level || (thisLevel == level && size > bytes)) {
            level = thisLevel;
            bytes = size;
        }
    }
    return bytes;
}
#endif

#if defined(GEOMUTIL_ARM_PATHS)
// Highway's NEON target needs the AES instructions (-march=armv8-a+crypto),
// which some cores lack.
bool neonRunsHere() { return (getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0 && (getauxval(AT_HWCAP) & HWCAP_AES) != 0; }

// The SVE unit's flags add SVE to the NEON unit's.
bool sveRunsHere() { return neonRunsHere() && (getauxval(AT_HWCAP) & HWCAP_SVE) != 0; }
#endif

const auto& paths() {
    static const auto table = std::to_array<ArrayTransformPath>({
        {"scalar", &always, scalarElementLoops(), {}},
#if defined(GEOMUTIL_X86_PATHS)
        {"sse4", &sse4RunsHere, sse4ElementLoops(), sse4StreamingLoops()},
        {"avx2", &avx2RunsHere, avx2ElementLoops(), avx2StreamingLoops()},
        {"avx512", &avx512RunsHere, avx512ElementLoops(), avx512StreamingLoops()},
#endif
#if defined(GEOMUTIL_ARM_PATHS)
        {"neon", &neonRunsHere, neonElementLoops(), {}},
        {"sve", &sveRunsHere, sveElementLoops(), {}},
#endif
    });
    return table;
}

}  // namespace

std::span<const ArrayTransformPath> arrayTransformPaths() noexcept { return paths(); }

std::uint64_t lastLevelCacheBytes() noexcept {
#if defined(GEOMUTIL_X86_PATHS)
    if (const std::uint64_t intel = lastLevelCacheIn(4); intel != 0) return intel;
    const bool topologyExtensions = bit(cpuid(0x80000001u, 0).ecx, 22);
    return topologyExtensions ? lastLevelCacheIn(0x8000001du) : 0;
#else
    return 0;
#endif
}

// Read once: the loops ask on every call.
std::uint64_t streamingOutputBytes() noexcept {
    static const std::uint64_t bytes = [] {
        const std::uint64_t cache = lastLevelCacheBytes();
        return cache != 0 ? cache / 2 : std::uint64_t(16) << 20;
    }();
    return bytes;
}

bool streamsOutput(std::uint64_t n, std::uint64_t doublesPerElement) noexcept {
    return n > streamingOutputBytes() / (doublesPerElement * sizeof(double));
}

const ArrayTransformPath& choosePath(std::span<const ArrayTransformPath> paths, const char* request,
                                     std::string& message) {
    message.clear();
    const ArrayTransformPath* best = &paths.front();
    for (const ArrayTransformPath& p : paths)
        if (p.runsHere()) best = &p;
    if (request == nullptr || *request == '\0') return *best;
    for (const ArrayTransformPath& p : paths) {
        if (std::strcmp(p.name, request) != 0) continue;
        if (p.runsHere()) return p;
        message = std::string("GeomUtil: GEOMUTIL_SIMD=") + request + ": this processor lacks the " + request +
                  " path; using " + best->name + "\n";
        return *best;
    }
    std::string names;
    for (const ArrayTransformPath& p : paths) names += std::string(names.empty() ? "" : ", ") + p.name;
    message = std::string("GeomUtil: GEOMUTIL_SIMD=") + request + " names no path of this build (" + names +
              "); using " + best->name + "\n";
    return *best;
}

const ArrayTransformPath& chosenArrayTransformPath() noexcept {
    static const ArrayTransformPath& chosen = []() -> const ArrayTransformPath& {
        // Any failure to build the message (no memory) leaves the automatic
        // choice, unreported.
        try {
            std::string message;
            const ArrayTransformPath& p = choosePath(paths(), std::getenv(kForcedPathVariable), message);
            if (!message.empty()) std::fputs(message.c_str(), stderr);
            return p;
        } catch (...) {
            const auto& all = paths();
            for (auto p = all.rbegin(); p != all.rend(); ++p)
                if (p->runsHere()) return *p;
            return all.front();
        }
    }();
    return chosen;
}

}  // namespace geomutil::internal
