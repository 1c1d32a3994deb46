// The recipe functions of the kinematic arrays (internal to the recipes;
// <GeomUtil/KinematicsRecipes.h> lists the arrays).
//
// Each reads the target's catalogue entry ("ReferenceSourceVariable", then
// "ReferenceFrame" F), notes the target as depending on F's motion, takes F's
// motion from the double registry once, reads its sources through
// getComputedArray with the target's element count (so a stale computed
// source is computed first), runs one kinematic loop and renews the target's
// stamp once. The positions are the source of the arrays of positions only
// ("grid-velocity-of-", "centrifugal-of-", "euler-of-"); the velocity arrays
// read the zone's positions by name besides their velocity source, and the
// relative flux a face zone's "centroid" and "area" besides its flux.
//
// On any error (missing catalogue item, unregistered frame, uncomputable
// source) the exception passes to the caller before any element or stamp of
// the target is written. A frame that is not registered is reported as
// FrameNotRegistered.
#pragma once

#include <string>

namespace geomutil::internal {

/// Where a zone kind keeps its positions: "centroid" (cell and face zones)
/// or "node-coord" (node and solver node zones).
enum class Positions { centroid, nodeCoord };

/// The name of the positions array.
const char* positionsName(Positions positions) noexcept;

/// Omega x (x - c) + V at the source positions.
void computeGridVelocity(const std::string& zone, const std::string& name);
/// Omega x (Omega x (x - c)) at the source positions.
void computeCentrifugal(const std::string& zone, const std::string& name);
/// dOmega/dt x (x - c) at the source positions; zeros when the motion has
/// no dOmega/dt.
void computeEuler(const std::string& zone, const std::string& name);

/// w = U - (Omega x (x - c) + V) of the real velocity source U.
template <Positions positions>
void computeRelativeVelocity(const std::string& zone, const std::string& name);
/// The same for a complex U: its real parts when the target's entry has
/// "HarmonicIndex" 0 or none, else w = U.
template <Positions positions>
void computeComplexRelativeVelocity(const std::string& zone, const std::string& name);
/// U = w + (Omega x (x - c) + V) of the real relative velocity source w.
template <Positions positions>
void computeAbsoluteVelocity(const std::string& zone, const std::string& name);
/// The same for a complex w, with the harmonic rule of the relative one.
template <Positions positions>
void computeComplexAbsoluteVelocity(const std::string& zone, const std::string& name);

/// 2 Omega x w of the real relative velocity source w.
void computeCoriolis(const std::string& zone, const std::string& name);
/// 2 Omega x w of a complex w, real and imaginary parts apart.
void computeComplexCoriolis(const std::string& zone, const std::string& name);

/// phi - (Omega x (x_f - c) + V) . S_f of the face zone's real scalar flux
/// source phi, at its "centroid" x_f with its "area" vectors S_f.
void computeRelativeFlux(const std::string& zone, const std::string& name);

}  // namespace geomutil::internal
