// The vector element loops built for SSE4.2, with the PCLMUL and AES flags
// that Highway's SSE4 target requires.
// CMake gives this file those flags; the rest of the library stays baseline
// x86-64, and ArrayTransformPaths.cpp calls in here only on a processor that
// has every one of them.
#include <hwy/highway.h>

#if HWY_STATIC_TARGET != HWY_SSE4
#error "ArrayTransformsSse4.cpp must be built with the SSE4 flags (see GeomUtil/CMakeLists.txt)"
#endif

#include "ArrayTransformsSimd-inl.h"

namespace geomutil::internal {

ElementLoops sse4ElementLoops() noexcept {
    return {&simd::HWY_STATIC_DISPATCH(positions), &simd::HWY_STATIC_DISPATCH(vectors),
            &simd::HWY_STATIC_DISPATCH(complexVectors)};
}

}  // namespace geomutil::internal
