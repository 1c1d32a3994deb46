// Periodic pairs: the map of side B onto side A, the registry frames that
// carry it, the phase factors of harmonics, and the check of two sides.
// Built without floating-point contraction, so every sum rounds as written.
#include <GeomUtil/PeriodicPair.h>

#include "DeclaredPeriodicPairs.h"
#include "GlobalFrameName.h"

#include <GeomUtil/Rotation.h>
#include <GeomUtil/Transform.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>

namespace geomutil {
namespace {

constexpr double twoPi = 6.283185307179586;   // the double nearest 2 pi
constexpr double halfPi = 1.5707963267948966;  // the double nearest pi / 2

bool finite(const Vector<double, 3>& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

std::string pairText(const std::string& name) { return "periodic pair \"" + name + "\": "; }

void requireName(const std::string& name) {
    if (name.find('/') != std::string::npos)
        throw std::invalid_argument(pairText(name) +
                                    "the name becomes part of array names in a zone, so it must not contain \"/\"");
}

void requireFinite(const std::string& name, const char* what, const Vector<double, 3>& v) {
    if (!finite(v)) throw std::invalid_argument(pairText(name) + "the " + what + " is not finite");
}

void requireFinite(const std::string& name, const char* what, double v) {
    if (!std::isfinite(v)) throw std::invalid_argument(pairText(name) + "the " + what + " is not finite");
}

Vector<double, 3> cross(const Vector<double, 3>& a, const Vector<double, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// x plus its change, keeping a coordinate whose change is zero as it is
// (x + 0 would turn -0 into +0): on-axis points come back bit for bit.
Vector<double, 3> moved(const Vector<double, 3>& x, const Vector<double, 3>& change) {
    Vector<double, 3> r;
    for (std::size_t i = 0; i < 3; ++i) r[i] = change[i] == 0.0 ? x[i] : x[i] + change[i];
    return r;
}

// The change of x under the turn by the angle whose sine is s and whose
// versine 1 - cos is v (v from the half angle, accurate for small angles):
// s a x d + v a x (a x d), d = x - centre.
Vector<double, 3> turnChange(const PeriodicPair& p, const Vector<double, 3>& x, double s, double v) {
    const Vector<double, 3> d = x - p.centre;
    const Vector<double, 3> ad = cross(p.axis, d);
    const Vector<double, 3> aad = cross(p.axis, ad);
    return {s * ad[0] + v * aad[0], s * ad[1] + v * aad[1], s * ad[2] + v * aad[2]};
}

Vector<double, 3> mapped(const PeriodicPair& p, const Vector<double, 3>& x, bool toA) {
    if (p.kind == PeriodicKind::translation) return moved(x, toA ? p.shift : -p.shift);
    const double half = std::sin(0.5 * p.angle);
    const double v = 2.0 * (half * half);
    const double s = std::sin(p.angle);
    return moved(x, turnChange(p, x, toA ? s : -s, v));
}

// (a mod m) for any sign of a, in [0, m).
std::int64_t residue(std::int64_t a, std::int64_t m) {
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

std::string numberText(double x) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(9);
    os << x;
    return os.str();
}

// Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict overlap
// for a literal prepended to a temporary string.
std::string vectorText(const Vector<double, 3>& v) {
    std::string text = "{";
    text.append(numberText(v[0])).append(", ").append(numberText(v[1])).append(", ").append(numberText(v[2]));
    return text.append("}");
}

std::string mismatchText(const std::string& pair, const PeriodicMismatch& m, double tolerance) {
    return "periodic pair \"" + pair + "\" does not match: B point " + std::to_string(m.indexB) +
           " mapped onto side A is " + vectorText(m.imageOfB) + ", but its partner, A point " +
           std::to_string(m.indexA) + ", is " + vectorText(m.pointA) + ": " + numberText(m.distance) +
           " apart, over the tolerance " + numberText(tolerance) +
           "; check the pair's axis, centre and angle (or shift), and which side is A";
}

}  // namespace

double sectorAngle(int sectorCount) {
    if (sectorCount < 1) throw std::invalid_argument("sector count " + std::to_string(sectorCount) + ": must be at least 1");
    return twoPi / double(sectorCount);
}

std::complex<double> phaseLag(int harmonicIndex, double phaseAngle) {
    if (harmonicIndex == 0) return {1.0, 0.0};
    const double a = double(harmonicIndex) * phaseAngle;
    return {std::cos(a), std::sin(a)};
}

std::complex<double> sectorPhaseLag(int harmonicIndex, int phaseIndex, int sectorCount, int sectors) {
    if (sectorCount < 1) throw std::invalid_argument("sector count " + std::to_string(sectorCount) + ": must be at least 1");
    const std::int64_t n = sectorCount;
    // Each factor reduced first: the product of three residues below 2^31 fits.
    const std::int64_t r =
        residue(residue(residue(harmonicIndex, n) * residue(phaseIndex, n), n) * residue(sectors, n), n);
    // The angle (q + rem / n) pi / 2, turned into its quadrant q and an angle
    // of at most pi / 4 (the complement where rem / n is over a half), so
    // that cos and sin see a small, accurate argument and the quarter turns
    // are exact.
    const std::int64_t r4 = 4 * r;
    const std::int64_t q = r4 / n;
    const std::int64_t rem = r4 % n;
    double c;
    double s;
    if (2 * rem <= n) {
        const double a = halfPi * (double(rem) / double(n));
        c = std::cos(a);
        s = std::sin(a);
    } else {
        const double b = halfPi * (double(n - rem) / double(n));
        c = std::sin(b);
        s = std::cos(b);
    }
    // Times i^q; 0 - x negates without making a negative zero.
    switch (q) {
    case 0: return {c, s};
    case 1: return {0.0 - s, c};
    case 2: return {0.0 - c, 0.0 - s};
    default: return {s, 0.0 - c};
    }
}

std::string periodicFrameBToA(const std::string& pair) { return pair + "-periodic-B-to-A"; }

std::string periodicFrameAToB(const std::string& pair) { return pair + "-periodic-A-to-B"; }

PeriodicPair PeriodicPair::rotation(const std::string& name, const Vector<double, 3>& axis,
                                    const Vector<double, 3>& centre, double angle, double phaseAngle) {
    requireName(name);
    requireFinite(name, "rotation axis", axis);
    requireFinite(name, "rotation centre", centre);
    requireFinite(name, "rotation angle", angle);
    requireFinite(name, "phase angle", phaseAngle);
    // Scaled by the largest component first, so that no square overflows or
    // underflows; an axis of length 1 along x, y or z is kept exactly.
    const double largest = std::max({std::abs(axis[0]), std::abs(axis[1]), std::abs(axis[2])});
    if (!(largest > 0.0))
        throw std::invalid_argument(pairText(name) + "the rotation axis " + vectorText(axis) + " has no direction");
    const Vector<double, 3> scaled(axis[0] / largest, axis[1] / largest, axis[2] / largest);
    const double length = std::sqrt((scaled[0] * scaled[0] + scaled[1] * scaled[1]) + scaled[2] * scaled[2]);
    PeriodicPair p;
    p.name = name;
    p.kind = PeriodicKind::rotation;
    p.axis = Vector<double, 3>(scaled[0] / length, scaled[1] / length, scaled[2] / length);
    p.centre = centre;
    p.angle = angle;
    p.phaseAngle = phaseAngle;
    return p;
}

PeriodicPair PeriodicPair::sector(const std::string& name, const Vector<double, 3>& axis,
                                  const Vector<double, 3>& centre, int sectorCount, int phaseIndex) {
    const double pitch = sectorAngle(sectorCount);
    const double sigma = twoPi * (double(residue(phaseIndex, sectorCount)) / double(sectorCount));
    return rotation(name, axis, centre, pitch, sigma);
}

PeriodicPair PeriodicPair::translation(const std::string& name, const Vector<double, 3>& shift, double phaseAngle) {
    requireName(name);
    requireFinite(name, "shift", shift);
    requireFinite(name, "phase angle", phaseAngle);
    PeriodicPair p;
    p.name = name;
    p.kind = PeriodicKind::translation;
    p.shift = shift;
    p.phaseAngle = phaseAngle;
    return p;
}

Vector<double, 3> PeriodicPair::mapToA(const Vector<double, 3>& xB) const { return mapped(*this, xB, true); }

Vector<double, 3> PeriodicPair::mapToB(const Vector<double, 3>& xA) const { return mapped(*this, xA, false); }

std::complex<double> PeriodicPair::phaseLag(int harmonicIndex) const {
    return geomutil::phaseLag(harmonicIndex, phaseAngle);
}

void declarePeriodicPair(const PeriodicPair& pair, ReferenceFrameDB<double>& frames) {
    requireName(pair.name);  // a pair made field by field has not been checked
    // The registry maps positions from a frame F to the global frame as
    // rotateVector(q_F, x) + origin_F: q is the turn itself and the origin
    // what the turn about the centre adds, centre - R centre, which is the
    // map of the global origin.
    Transform<double> bToA(1.0, 0.0, 0.0, 0.0);
    Transform<double> aToB(1.0, 0.0, 0.0, 0.0);
    if (pair.kind == PeriodicKind::rotation) {
        const double c = std::cos(0.5 * pair.angle);
        const double s = std::sin(0.5 * pair.angle);
        bToA = Transform<double>(c, s * pair.axis[0], s * pair.axis[1], s * pair.axis[2]);
        aToB = bToA.getInvertedTransform();
        bToA.frameOrigin = pair.mapToA(Vector<double, 3>());
        aToB.frameOrigin = pair.mapToB(Vector<double, 3>());
    } else {
        bToA.frameOrigin = pair.shift;
        aToB.frameOrigin = -pair.shift;
    }
    // Recorded first: setItem renews the images computed with the old pair,
    // and their next read must find the new one.
    if (&frames == getReferenceFrameDB<double>()) internal::recordPeriodicPair(pair);
    frames.setItem(periodicFrameBToA(pair.name), bToA);
    frames.setItem(periodicFrameAToB(pair.name), aToB);
}

void declarePeriodicPair(const PeriodicPair& pair) { declarePeriodicPair(pair, *getReferenceFrameDB<double>()); }

PeriodicMismatch measurePeriodicMismatch(const PeriodicPair& pair, const Vector<double, 3>* sideA,
                                         std::size_t countA, const Vector<double, 3>* sideB, std::size_t countB,
                                         const std::size_t* partnerInA) {
    if (partnerInA == nullptr && countA != countB)
        throw std::invalid_argument(pairText(pair.name) + "side A has " + std::to_string(countA) +
                                    " points and side B " + std::to_string(countB) +
                                    ": without a pairing, B point k is compared with A point k, so the counts must agree");
    PeriodicMismatch worst;
    for (std::size_t k = 0; k < countB; ++k) {
        const std::size_t a = partnerInA != nullptr ? partnerInA[k] : k;
        if (a >= countA)
            throw std::out_of_range(pairText(pair.name) + "B point " + std::to_string(k) + " is paired with A point " +
                                    std::to_string(a) + ", but side A has " + std::to_string(countA) + " points");
        const Vector<double, 3> image = pair.mapToA(sideB[k]);
        const Vector<double, 3> d = image - sideA[a];
        const double distance = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
        // The first NaN stays the worst; otherwise the first of the largest.
        const bool worse = std::isnan(distance) ? !std::isnan(worst.distance) : distance > worst.distance;
        if (worse) {
            worst.distance = distance;
            worst.indexA = a;
            worst.indexB = k;
            worst.pointA = sideA[a];
            worst.imageOfB = image;
        }
    }
    worst.pairsChecked = countB;
    return worst;
}

PeriodicMismatch checkPeriodicPair(const PeriodicPair& pair, const Vector<double, 3>* sideA, std::size_t countA,
                                   const Vector<double, 3>* sideB, std::size_t countB, double tolerance,
                                   const std::size_t* partnerInA) {
    const PeriodicMismatch m = measurePeriodicMismatch(pair, sideA, countA, sideB, countB, partnerInA);
    if (!(m.distance <= tolerance)) throw PeriodicPairMismatch(pair.name, m, tolerance);
    return m;
}

PeriodicPairMismatch::PeriodicPairMismatch(const std::string& pair, const PeriodicMismatch& mismatch, double tolerance)
    : std::runtime_error(mismatchText(pair, mismatch, tolerance)), _pair(pair), _mismatch(mismatch), _tolerance(tolerance) {}

PeriodicPairMismatch::~PeriodicPairMismatch() = default;

}  // namespace geomutil
