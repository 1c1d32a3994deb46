// The vector element loops built for AVX-512 (Highway's AVX3 target): the
// AVX2 unit's flags plus AVX-512 F, VL, DQ and BW (-ffp-contract=off still
// keeps fused multiply-adds out of the loops).
// CMake gives this file those flags; the rest of the library stays baseline
// x86-64, and ArrayTransformPaths.cpp calls in here only on a processor that
// has every one of them and an OS that saves the ZMM and opmask registers.
#define GEOMUTIL_PATH_TARGET HWY_AVX3
#define GEOMUTIL_PATH_LOOPS avx512ElementLoops
#define GEOMUTIL_PATH_STREAMING_LOOPS avx512StreamingLoops
#define GEOMUTIL_PATH_KINEMATIC_LOOPS avx512KinematicLoops
#define GEOMUTIL_PATH_STREAMING_KINEMATIC_LOOPS avx512StreamingKinematicLoops
#include "ArrayTransformsSimd-inl.h"
#include "KinematicLoopsSimd-inl.h"
