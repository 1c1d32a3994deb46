// The vector element loops built for AVX2, with the BMI2, FMA, F16C, PCLMUL
// and AES flags that Highway's AVX2 target requires (-ffp-contract=off still
// keeps fused multiply-adds out of the loops).
// CMake gives this file those flags; the rest of the library stays baseline
// x86-64, and ArrayTransformPaths.cpp calls in here only on a processor that
// has every one of them.
#define GEOMUTIL_PATH_TARGET HWY_AVX2
#define GEOMUTIL_PATH_LOOPS avx2ElementLoops
#define GEOMUTIL_PATH_STREAMING_LOOPS avx2StreamingLoops
#define GEOMUTIL_PATH_KINEMATIC_LOOPS avx2KinematicLoops
#define GEOMUTIL_PATH_STREAMING_KINEMATIC_LOOPS avx2StreamingKinematicLoops
#include "ArrayTransformsSimd-inl.h"
#include "KinematicLoopsSimd-inl.h"
