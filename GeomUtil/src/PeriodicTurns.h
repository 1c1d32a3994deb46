// A periodic pair's map applied a whole number of times (internal to the
// library): the turn of the image `turns` passages on, its element loops,
// and its phase factor.
//
// A sector pair (one whose angle is sectorAngle(N) and whose phase angle is
// 2 pi k / N for an integer k, formed as PeriodicPair::sector forms them)
// reduces `turns` modulo N to the nearest residue (-N/2, N/2] first, so an image a
// whole turn on is the identity exactly, and an image one passage back is
// the inverse turn rather than N - 1 turns forward. The turn by k passages
// is built afresh from the pair with the angle k * angle (k * shift), never
// composed, and maps exactly as PeriodicPair::mapToA does: each coordinate
// plus its change s a x d + v a x (a x d), d = x - centre (d = x for
// vectors), s = sin(A), v = 2 sin^2(A / 2), a coordinate whose change is zero
// kept as it is. The change is proportional to the angle, so an image of an
// image of ... composes with an error that does not grow with the count,
// and points on the axis (and a vector's axial part) stay exact.
#pragma once

#include <GeomUtil/PeriodicPair.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/Vector.h>

#include <complex>
#include <cstdint>

namespace geomutil::internal {

/// A pair's row: N passages with nodal diameter k.
struct SectorRow {
    int sectorCount = 0;  ///< 0: not a sector pair
    int phaseIndex = 0;   ///< in [0, N)
};

/// The row of a sector pair, recognised by the bits of its angle and phase
/// angle; sectorCount 0 for any other pair.
SectorRow sectorRowOf(const PeriodicPair& pair);

/// The turns that actually apply: reduced for a sector pair as above,
/// `turns` itself otherwise.
long long effectiveTurns(const PeriodicPair& pair, long long turns);

/// The numbers of the map `turns` passages on, formed once per array.
struct PeriodicTurn {
    bool identity = true;       ///< no change at all (0 effective turns)
    bool translation = false;   ///< a shift instead of a rotation
    Vector<double, 3> axis;     ///< unit axis (rotation)
    Vector<double, 3> centre;   ///< a point of the axis (rotation)
    double sine = 0.0;          ///< sin(A) (rotation)
    double versine = 0.0;       ///< 1 - cos(A) = 2 sin^2(A / 2) (rotation)
    Vector<double, 3> shift;    ///< turns * shift (translation)
};

/// The turn of the image `turns` passages on.
PeriodicTurn periodicTurn(const PeriodicPair& pair, long long turns);

/// target[i] = the point source[i] moved by the turn. `source` and `target`
/// may be the same storage.
void turnPositions(const PeriodicTurn& turn, const Vector<double, 3>* source, Vector<double, 3>* target,
                   std::uint64_t n);
/// target[i] = the vector source[i] turned (a translation copies it).
void turnVectors(const PeriodicTurn& turn, const Vector<double, 3>* source, Vector<double, 3>* target,
                 std::uint64_t n);
/// The same for the real and the imaginary parts apart, then every
/// component times `phase` as (re pr - im pi, re pi + im pr), skipped when
/// `phase` is exactly (1, 0).
void turnVectors(const PeriodicTurn& turn, const Vector<std::complex<double>, 3>* source,
                 Vector<std::complex<double>, 3>* target, std::uint64_t n, std::complex<double> phase);

/// The turn's rotation as a matrix, row by row: column j is the unit vector
/// e_j turned as turnVectors turns it (the identity for a translation or no
/// effective turn). Tensors cross the pair as R T R^T with it.
SquareTensor<double, 3> turnMatrix(const PeriodicTurn& turn);

/// Every component of every element times `phase`, one rounded complex
/// product each, as for vectors; nothing when `phase` is exactly (1, 0).
void multiplyByPhase(std::complex<double>* components, std::uint64_t count, std::complex<double> phase);

/// target[i] = source[i]: a scalar has no direction.
void copyScalars(const double* source, double* target, std::uint64_t n, std::complex<double> phase);
/// target[i] = source[i] times `phase`, one rounded complex product as for
/// vectors, a plain copy when `phase` is exactly (1, 0).
void copyScalars(const std::complex<double>* source, std::complex<double>* target, std::uint64_t n,
                 std::complex<double> phase);

/// e^{i n turns sigma}, the factor of harmonic n `turns` passages on: for a
/// sector pair sectorPhaseLag (exactly (1, 0) at whole turns), otherwise
/// (cos a, sin a) with a = n (turns sigma); exactly (1, 0) for n = 0 or no
/// effective turn.
std::complex<double> periodicTurnPhase(const PeriodicPair& pair, int harmonicIndex, long long turns);

}  // namespace geomutil::internal
