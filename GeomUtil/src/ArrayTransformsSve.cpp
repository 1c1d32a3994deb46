// The vector element loops built for SVE at whatever vector length the
// processor has (Highway's SVE target, -march=armv8-a+crypto+sve). CMake
// gives this file those flags; ArrayTransformPaths.cpp calls in here only
// on a processor whose hardware capabilities list SVE and AES.
#define GEOMUTIL_PATH_TARGET HWY_SVE
#define GEOMUTIL_PATH_LOOPS sveElementLoops
#define GEOMUTIL_PATH_KINEMATIC_LOOPS sveKinematicLoops
#include "ArrayTransformsSimd-inl.h"
#include "KinematicLoopsSimd-inl.h"
