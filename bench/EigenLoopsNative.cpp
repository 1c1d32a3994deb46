// The Eigen reference loops built as Eigen's best build (-O3 -march=native).
#define GEOMUTIL_EIGEN_NAMESPACE native
#include "EigenLoops-inl.h"
