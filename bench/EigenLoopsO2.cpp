// The Eigen reference loops built with the shipped flags (-O2).
#define GEOMUTIL_EIGEN_NAMESPACE o2
#include "EigenLoops-inl.h"
