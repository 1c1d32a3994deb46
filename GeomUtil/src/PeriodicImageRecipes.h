// The recipe functions of periodic images (internal to the recipes).
//
// Each computes one image of a zone's array on demand (PeriodicImages.h):
// it reads the image's catalogue entry ("ReferenceSourceVariable",
// "PeriodicPair", "PeriodicTurns", and "HarmonicIndex" for complex
// elements), looks the pair up among the declared ones, builds the turn
// once, reads the source through getComputedArray, maps every element with
// the pair's own map (PeriodicTurns.h) and renews the image's stamp. Every error leaves
// before any element or stamp of the image is written.
#pragma once

#include <string>

namespace geomutil::internal {

/// Positions; the element count is the zone's "size" (as for position
/// variants).
void periodicPositionsImage(const std::string& zone, const std::string& name);

/// Real vectors; the element count is the image's own.
void periodicVectorsImage(const std::string& zone, const std::string& name);

/// Complex vectors, with the phase factor of the source's harmonic.
void periodicComplexVectorsImage(const std::string& zone, const std::string& name);

/// Tensors, 3x3 and symmetric, real and complex: R T R^T with the turn's
/// matrix through the frame variants' tensor loops (the same bits on every
/// path), complex ones then times the phase factor.
void periodicTensorsImage(const std::string& zone, const std::string& name);
void periodicComplexTensorsImage(const std::string& zone, const std::string& name);
void periodicSymmTensorsImage(const std::string& zone, const std::string& name);
void periodicComplexSymmTensorsImage(const std::string& zone, const std::string& name);

/// Real scalars: copied (a scalar has no direction).
void periodicScalarsImage(const std::string& zone, const std::string& name);

/// Complex scalars: copied times the phase factor of the source's harmonic.
void periodicComplexScalarsImage(const std::string& zone, const std::string& name);

}  // namespace geomutil::internal
