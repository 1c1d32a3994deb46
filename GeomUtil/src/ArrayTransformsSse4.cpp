// The vector element loops built for SSE4.2, with the PCLMUL and AES flags
// that Highway's SSE4 target requires.
// CMake gives this file those flags; the rest of the library stays baseline
// x86-64, and ArrayTransformPaths.cpp calls in here only on a processor that
// has every one of them.
#define GEOMUTIL_PATH_TARGET HWY_SSE4
#define GEOMUTIL_PATH_LOOPS sse4ElementLoops
#define GEOMUTIL_PATH_STREAMING_LOOPS sse4StreamingLoops
#define GEOMUTIL_PATH_KINEMATIC_LOOPS sse4KinematicLoops
#define GEOMUTIL_PATH_STREAMING_KINEMATIC_LOOPS sse4StreamingKinematicLoops
#include "ArrayTransformsSimd-inl.h"
#include "KinematicLoopsSimd-inl.h"
