// The table of compiled kinematic loops, one row for each element-loop path
// and in its order, and the row of the path this process runs.
#include "ArrayTransformPaths.h"
#include "KinematicLoops.h"

#include <array>
#include <cstring>

namespace geomutil::internal {
namespace {

const auto& table() {
    static const auto rows = std::to_array<KinematicPath>({
        {"scalar", scalarKinematicLoops(), {}},
#if defined(GEOMUTIL_X86_PATHS)
        {"sse4", sse4KinematicLoops(), sse4StreamingKinematicLoops()},
        {"avx2", avx2KinematicLoops(), avx2StreamingKinematicLoops()},
        {"avx512", avx512KinematicLoops(), avx512StreamingKinematicLoops()},
#endif
#if defined(GEOMUTIL_ARM_PATHS)
        {"neon", neonKinematicLoops(), {}},
        {"sve", sveKinematicLoops(), {}},
#endif
    });
    return rows;
}

}  // namespace

std::span<const KinematicPath> kinematicPaths() noexcept { return table(); }

// The same choice as the rotation loops' (GEOMUTIL_SIMD and the processor),
// so that one process runs one path for everything.
const KinematicPath& chosenKinematicPath() noexcept {
    static const KinematicPath& chosen = []() -> const KinematicPath& {
        const char* name = chosenArrayTransformPath().name;
        for (const KinematicPath& p : table())
            if (std::strcmp(p.name, name) == 0) return p;
        return table().front();
    }();
    return chosen;
}

}  // namespace geomutil::internal
