// The kinematic formulas as a user would write them with Eigen, as
// references for bench_Kinematics: Eigen::Vector3d's cross product over the
// arrays mapped as Vector3d (complex velocities as two 3-vectors at a stride
// of two doubles). Built with the shipped flags (-O2) in EigenKinematicsO2.cpp.
#pragma once

#include <cstdint>

namespace bench_eigen::kinematics {

/// Omega (or 2 Omega for Coriolis, dOmega/dt for Euler), the centre c and V.
struct Motion {
    double o[3], c[3], v[3];
};

void gridVelocity(const Motion& m, const double* x, double* out, std::uint64_t n);
void turning(const Motion& m, const double* x, double* out, std::uint64_t n);
void centrifugal(const Motion& m, const double* x, double* out, std::uint64_t n);
void relativeVelocity(const Motion& m, const double* x, const double* u, double* out, std::uint64_t n);
void absoluteVelocity(const Motion& m, const double* x, const double* u, double* out, std::uint64_t n);
void complexRelativeVelocity(const Motion& m, const double* x, const double* u, double* out, std::uint64_t n);
void cross(const Motion& m, const double* u, double* out, std::uint64_t n);
void complexCross(const Motion& m, const double* u, double* out, std::uint64_t n);
void relativeFlux(const Motion& m, const double* x, const double* area, const double* phi, double* out,
                  std::uint64_t n);

}  // namespace bench_eigen::kinematics
