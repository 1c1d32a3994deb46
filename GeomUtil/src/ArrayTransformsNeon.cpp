// The vector element loops built for aarch64's Advanced SIMD (NEON) with the
// AES instructions that Highway's NEON target requires
// (-march=armv8-a+crypto). CMake gives this file those flags; the rest of
// the library stays baseline armv8-a, and ArrayTransformPaths.cpp calls in
// here only on a processor whose hardware capabilities list them.
#define GEOMUTIL_PATH_TARGET HWY_NEON
#define GEOMUTIL_PATH_LOOPS neonElementLoops
#define GEOMUTIL_PATH_KINEMATIC_LOOPS neonKinematicLoops
#include "ArrayTransformsSimd-inl.h"
#include "KinematicLoopsSimd-inl.h"
