/// @file
/// geomutil::PeriodicPair: the two periodic sides of one passage of a blade
/// row (or of a linear cascade) and the map that lays one onto the other.
///
/// Convention: side B maps onto side A.
/// - Rotation by `angle` (radians, right-handed about the unit `axis`, as
///   rotationMatrix) about the line through `centre`:
///   x_A = centre + R (x_B - centre). For an N-blade row the angle is
///   typically sectorAngle(N) = 2 pi / N, and side A is side B of the next
///   passage in the sense of the rotation.
/// - Translation by `shift`: x_A = x_B + shift.
/// Directions map as v_A = R v_B and tensors as R T R^T (rotateTensor); a
/// translation leaves both unchanged.
///
/// Registry frames. declarePeriodicPair stores two items in the `double`
/// frame registry, named after the pair:
/// - periodicFrameBToA(name) = name + "-periodic-B-to-A": maps side B onto
///   side A, so that transformPositionVector(x_B, that frame,
///   "GlobalReferenceFrame") is x_A up to rounding, and the "-frame-"
///   variants of side B's arrays for that frame are side B placed on side A;
/// - periodicFrameAToB(name) = name + "-periodic-A-to-B": the inverse map.
///
/// Phase lag. A complex variable with "HarmonicIndex" n is a harmonic
/// u(x) e^{i n omega t}. With the inter-blade phase angle sigma, passage j
/// (passage 0 turned by j angle) carries the harmonic of passage 0
/// multiplied by e^{+i n j sigma}: the periodic image of side B's value, seen
/// on side A, is phaseLag(n, sigma) R u_B.
///
/// On-axis points. mapToA and mapToB add to each coordinate its change,
/// sin(angle) a x d + 2 sin^2(angle / 2) a x (a x d) with d = x - centre,
/// and keep the coordinate as it is where that change is zero. A point for
/// which a x (x - centre) evaluates to zero (such as (0, 0, z) on the z axis
/// through the origin) therefore maps to itself bit for bit.
#pragma once

#include <GeomUtil/Export.h>
#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Vector.h>

#include <complex>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace geomutil {

/// How side B of a periodic pair is laid onto side A.
enum class PeriodicKind {
    rotation,    ///< x_A = centre + R(axis, angle) (x_B - centre)
    translation  ///< x_A = x_B + shift
};

/// 2 pi / sectorCount, the pitch of a row of sectorCount blades, correctly
/// rounded from the double nearest 2 pi. Throws std::invalid_argument when
/// sectorCount is below 1.
GEOMUTIL_API double sectorAngle(int sectorCount);

/// e^{i n sigma} = (cos(n sigma), sin(n sigma)) for the harmonic index n and
/// the inter-blade phase angle sigma (radians), n sigma formed as
/// double(n) * sigma. n = 0 gives exactly (1, 0).
GEOMUTIL_API std::complex<double> phaseLag(int harmonicIndex, double phaseAngle);

/// The phase factor of harmonic n, `sectors` passages on, in a row of
/// sectorCount passages whose inter-blade phase angle is
/// sigma = 2 pi phaseIndex / sectorCount (phaseIndex is the nodal diameter):
/// e^{i n phaseIndex sectors 2 pi / sectorCount}. The product
/// n phaseIndex sectors is reduced modulo sectorCount in integers first, so
/// the factor is periodic bit for bit, exactly (1, 0) after a whole turn
/// (sectors = sectorCount) and exactly (-1, 0), (0, 1) or (0, -1) at the
/// half and quarter turns. Any sign of the arguments; throws
/// std::invalid_argument when sectorCount is below 1.
GEOMUTIL_API std::complex<double> sectorPhaseLag(int harmonicIndex, int phaseIndex, int sectorCount, int sectors);

/// The registry name of the frame that maps side B of the pair `pair` onto
/// side A: pair + "-periodic-B-to-A".
GEOMUTIL_API std::string periodicFrameBToA(const std::string& pair);
/// The registry name of the frame that maps side A of the pair `pair` onto
/// side B: pair + "-periodic-A-to-B".
GEOMUTIL_API std::string periodicFrameAToB(const std::string& pair);

/// A periodic pair: its name, how side B is laid onto side A, and the
/// inter-blade phase angle. A plain value; build it with rotation, sector or
/// translation, which check the input.
struct PeriodicPair {
    std::string name;                                ///< the pair's name, prefix of its frames' names
    PeriodicKind kind = PeriodicKind::translation;   ///< rotation or translation
    Vector<double, 3> axis;                          ///< unit rotation axis (rotation only)
    Vector<double, 3> centre;                        ///< a point of the axis (rotation only)
    double angle = 0.0;                              ///< rotation angle in radians (rotation only)
    Vector<double, 3> shift;                         ///< x_A - x_B (translation only)
    double phaseAngle = 0.0;                         ///< sigma, the inter-blade phase angle, radians

    /// Side B turned by `angle` about the line through `centre` along `axis`
    /// lands on side A. The axis is normalised (an axis of length 1, such as
    /// (0, 0, 1), is kept exactly). Throws std::invalid_argument for an axis
    /// of zero length, any value that is not finite, or a name containing
    /// "/" (the name becomes part of array names, PeriodicImages.h).
    GEOMUTIL_API static PeriodicPair rotation(const std::string& name, const Vector<double, 3>& axis,
                                              const Vector<double, 3>& centre, double angle,
                                              double phaseAngle = 0.0);
    /// One passage of a row of sectorCount: rotation by sectorAngle(sectorCount)
    /// with sigma = 2 pi phaseIndex / sectorCount (see sectorPhaseLag).
    GEOMUTIL_API static PeriodicPair sector(const std::string& name, const Vector<double, 3>& axis,
                                            const Vector<double, 3>& centre, int sectorCount, int phaseIndex = 0);
    /// Side B moved by `shift` lands on side A (a linear cascade). Throws
    /// std::invalid_argument for a value that is not finite or a name
    /// containing "/".
    GEOMUTIL_API static PeriodicPair translation(const std::string& name, const Vector<double, 3>& shift,
                                                 double phaseAngle = 0.0);

    /// The point of side A that the point xB of side B maps to.
    GEOMUTIL_API Vector<double, 3> mapToA(const Vector<double, 3>& xB) const;
    /// The point of side B that the point xA of side A maps to (the inverse).
    GEOMUTIL_API Vector<double, 3> mapToB(const Vector<double, 3>& xA) const;
    /// e^{i n sigma} with this pair's sigma: phaseLag(harmonicIndex, phaseAngle).
    GEOMUTIL_API std::complex<double> phaseLag(int harmonicIndex) const;
};

/// Registers the pair's two frames (periodicFrameBToA, periodicFrameAToB) in
/// `frames`, replacing items of the same names. When `frames` is the
/// process-wide registry, the pair is also recorded under its name for the
/// periodic images of PeriodicImages.h, replacing a pair of the same name;
/// the images computed with it are then computed again on their next read. The B-to-A item has the
/// quaternion (cos(angle/2), sin(angle/2) axis) and the origin
/// centre - R centre (a translation: the identity quaternion and the origin
/// shift), so that the registry maps positions from that frame to
/// "GlobalReferenceFrame" as x_B -> x_A; the A-to-B item is its inverse.
GEOMUTIL_API void declarePeriodicPair(const PeriodicPair& pair, ReferenceFrameDB<double>& frames);
/// The same in the process-wide registry getReferenceFrameDB<double>().
GEOMUTIL_API void declarePeriodicPair(const PeriodicPair& pair);

/// The worst mismatch between side A's points and side B's points mapped
/// onto side A.
struct PeriodicMismatch {
    double distance = 0.0;         ///< the largest |mapToA(x_B) - x_A| (NaN if any is NaN)
    std::size_t indexA = 0;        ///< where: the index of that point of side A
    std::size_t indexB = 0;        ///< and of its partner on side B
    Vector<double, 3> pointA;      ///< that point of side A
    Vector<double, 3> imageOfB;    ///< its partner mapped onto side A
    std::size_t pairsChecked = 0;  ///< how many pairs of points were compared
};

/// Compares countB pairs of points: point k of side B (sideB[k]) is paired
/// with sideA[partnerInA[k]], or with sideA[k] when partnerInA is null (then
/// countA must equal countB). Points are face centres or nodes in global
/// coordinates. The first NaN distance, if any, is the worst. Throws
/// std::invalid_argument when the counts differ without a pairing and
/// std::out_of_range for a partner index not below countA.
GEOMUTIL_API PeriodicMismatch measurePeriodicMismatch(const PeriodicPair& pair, const Vector<double, 3>* sideA,
                                                      std::size_t countA, const Vector<double, 3>* sideB,
                                                      std::size_t countB, const std::size_t* partnerInA = nullptr);

/// A declared periodic pair whose sides do not match within the tolerance.
/// what() is "periodic pair \"" name "\" does not match: B point " indexB
/// " mapped onto side A is " imageOfB ", but its partner, A point " indexA
/// ", is " pointA ": " distance " apart, over the tolerance " tolerance
/// "; check the pair's axis, centre and angle (or shift), and which side
/// is A", numbers with 9 significant digits, vectors as {x, y, z}.
class GEOMUTIL_API PeriodicPairMismatch : public std::runtime_error {
public:
    /// The pair `pair` measured `mismatch`, over `tolerance`.
    PeriodicPairMismatch(const std::string& pair, const PeriodicMismatch& mismatch, double tolerance);
    /// Out of line: one type identity for every module that catches it.
    ~PeriodicPairMismatch() override;

    /// The pair's name.
    const std::string& pair() const noexcept { return _pair; }
    /// The worst mismatch and where it is.
    const PeriodicMismatch& mismatch() const noexcept { return _mismatch; }
    /// The tolerance it exceeded.
    double tolerance() const noexcept { return _tolerance; }

private:
    std::string _pair;
    PeriodicMismatch _mismatch;
    double _tolerance;
};

/// measurePeriodicMismatch, then throws PeriodicPairMismatch when the worst
/// distance is over `tolerance` or NaN; otherwise returns the measure.
GEOMUTIL_API PeriodicMismatch checkPeriodicPair(const PeriodicPair& pair, const Vector<double, 3>* sideA,
                                                std::size_t countA, const Vector<double, 3>* sideB,
                                                std::size_t countB, double tolerance,
                                                const std::size_t* partnerInA = nullptr);

}  // namespace geomutil
