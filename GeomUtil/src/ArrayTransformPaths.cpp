// The table of compiled element-loop paths and the one-time choice among them.
//
// The choice reads the processor's feature bits (cpuid) and, for the wide
// registers, whether the operating system saves them (xgetbv); it is made on
// the first recompute and kept, so every later call goes through one pointer.
// An AVX-512 path would sit after AVX2 here (its features plus the opmask and
// ZMM state bits of xgetbv); an ARM build would list a NEON path instead of
// the x86 ones.
#include "ArrayTransformPaths.h"

#include <array>

#if defined(GEOMUTIL_X86_PATHS)
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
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
#endif

const auto& paths() {
    static const auto table = std::to_array<ArrayTransformPath>({
        {"scalar", &always, scalarElementLoops(), {}},
#if defined(GEOMUTIL_X86_PATHS)
        {"sse4", &sse4RunsHere, sse4ElementLoops(), sse4StreamingLoops()},
        {"avx2", &avx2RunsHere, avx2ElementLoops(), avx2StreamingLoops()},
#endif
    });
    return table;
}

}  // namespace

std::span<const ArrayTransformPath> arrayTransformPaths() noexcept { return paths(); }

const ArrayTransformPath& chosenArrayTransformPath() noexcept {
    static const ArrayTransformPath& chosen = []() -> const ArrayTransformPath& {
        const auto& all = paths();
        for (auto p = all.rbegin(); p != all.rend(); ++p)
            if (p->runsHere()) return *p;
        return all.front();
    }();
    return chosen;
}

}  // namespace geomutil::internal
