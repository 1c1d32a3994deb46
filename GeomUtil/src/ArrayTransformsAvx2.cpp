// The vector element loops built for AVX2, with the BMI2, FMA, F16C, PCLMUL
// and AES flags that Highway's AVX2 target requires (-ffp-contract=off still
// keeps fused multiply-adds out of the loops).
// CMake gives this file those flags; the rest of the library stays baseline
// x86-64, and ArrayTransformPaths.cpp calls in here only on a processor that
// has every one of them.
#include <hwy/highway.h>

#if HWY_STATIC_TARGET != HWY_AVX2
#error "ArrayTransformsAvx2.cpp must be built with the AVX2 flags (see GeomUtil/CMakeLists.txt)"
#endif

#include "ArrayTransformsSimd-inl.h"

namespace geomutil::internal {

ElementLoops avx2ElementLoops() noexcept {
    return {&simd::HWY_STATIC_DISPATCH(positions), &simd::HWY_STATIC_DISPATCH(vectors),
            &simd::HWY_STATIC_DISPATCH(complexVectors)};
}

}  // namespace geomutil::internal
