// A periodic pair's map applied a whole number of times. Built without
// floating-point contraction, like the pair's own map, whose arithmetic the
// loops repeat operation for operation (one compiled loop for every
// processor: the same bits everywhere).
#include "PeriodicTurns.h"

#include <cmath>

namespace geomutil::internal {
namespace {

using Real = Vector<double, 3>;

// x plus its change, a coordinate whose change is zero kept as it is.
inline Real moved(const Real& x, const Real& change) {
    Real r;
    // Decided for each coordinate apart, so a turn about z leaves z untouched while x and y move.
    // A NaN change is not equal to zero and so reaches the result.
    for (std::size_t i = 0; i < 3; ++i) r[i] = change[i] == 0.0 ? x[i] : x[i] + change[i];
    return r;
}

inline Real cross(const Real& a, const Real& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Takes the offset d, not the point, so positions can pass x - centre and vectors themselves. With
// axis z, sine 1, versine 1 and d = (1, 0, 0), ad is (0, 1, 0) and aad is (-1, 0, 0); the change
// (-1, 1, 0) moves d to (0, 1, 0).
inline Real change(const PeriodicTurn& t, const Real& d) {
    const Real ad = cross(t.axis, d);
    const Real aad = cross(t.axis, ad);
    return {t.sine * ad[0] + t.versine * aad[0], t.sine * ad[1] + t.versine * aad[1],
            t.sine * ad[2] + t.versine * aad[2]};
}

inline Real turnedVector(const PeriodicTurn& t, const Real& v) {
    if (t.identity || t.translation) return v;
    return moved(v, change(t, v));
}

}  // namespace

// Rounding only proposes N and k; the pair counts as a sector pair if rebuilding both angles from
// them gives the same doubles. A failed test returns the default row with sectorCount 0.
SectorRow sectorRowOf(const PeriodicPair& pair) {
    constexpr double twoPi = 6.283185307179586;  // the double nearest 2 pi, as sectorAngle takes it
    SectorRow row;
    // Written as a negation so that a NaN angle is refused along with zero and negative ones,
    // before the division.
    if (pair.kind != PeriodicKind::rotation || !(pair.angle > 0.0)) return row;
    const double count = std::round(twoPi / pair.angle);
    // Keeps the conversion to int in range: a tiny angle can give a huge or infinite quotient.
    if (!(count >= 1.0 && count <= 1e9)) return row;
    const int n = int(count);
    // An angle entered as 0.1745 rounds to N = 36 but differs from sectorAngle(36), so its turns
    // are not reduced.
    if (geomutil::sectorAngle(n) != pair.angle) return row;
    const double index = std::round(pair.phaseAngle / twoPi * double(n));
    if (!(index >= 0.0 && index < double(n))) return row;
    const int k = int(index);
    // The phase angle exactly as PeriodicPair::sector forms it.
    if (twoPi * (double(k) / double(n)) != pair.phaseAngle) return row;
    row.sectorCount = n;
    row.phaseIndex = k;
    return row;
}

// With N = 36, 35 turns become -1, 36 become 0, and both 18 and -18 become 18.
long long effectiveTurns(const PeriodicPair& pair, long long turns) {
    const SectorRow row = sectorRowOf(pair);
    if (row.sectorCount < 1) return turns;
    const long long n = row.sectorCount;
    // The remainder takes the sign of turns, so a negative one is lifted into [0, n) before the
    // nearest residue is chosen.
    long long r = turns % n;
    if (r < 0) r += n;
    if (2 * r > n) r -= n;
    return r;
}

PeriodicTurn periodicTurn(const PeriodicPair& pair, long long turns) {
    PeriodicTurn t;
    const long long k = effectiveTurns(pair, turns);
    // The default turn is already the identity, which the loops treat as a plain copy.
    if (k == 0) return t;
    t.identity = false;
    const double f = double(k);
    if (pair.kind == PeriodicKind::translation) {
        t.translation = true;
        t.shift = k == 1 ? pair.shift : Real(f * pair.shift[0], f * pair.shift[1], f * pair.shift[2]);
        return t;
    }
    // As PeriodicPair::mapToA forms them, for the angle of k turns.
    const double angle = k == 1 ? pair.angle : f * pair.angle;
    // For an angle of 1e-9 the cosine rounds to 1, so 1 - cos would be 0, while this form keeps
    // about 5e-19.
    const double half = std::sin(0.5 * angle);
    t.axis = pair.axis;
    t.centre = pair.centre;
    // A negative k flips the sign of the sine but not of the versine, which is what makes it the
    // inverse turn.
    t.sine = std::sin(angle);
    t.versine = 2.0 * (half * half);
    return t;
}

void turnPositions(const PeriodicTurn& t, const Real* source, Real* target, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        // Copied before the write, since target may be the same storage and the change mixes the
        // three coordinates.
        const Real x = source[i];
        if (t.identity) target[i] = x;
        else if (t.translation) target[i] = moved(x, t.shift);
        else target[i] = moved(x, change(t, x - t.centre));
    }
}

void turnVectors(const PeriodicTurn& t, const Real* source, Real* target, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) target[i] = turnedVector(t, source[i]);
}

void turnVectors(const PeriodicTurn& t, const Vector<std::complex<double>, 3>* source,
                 Vector<std::complex<double>, 3>* target, std::uint64_t n, std::complex<double> phase) {
    const double pr = phase.real();
    const double pi = phase.imag();
    // Multiplying by (1, 0) is not a bitwise no-op: an infinite imaginary part times 0 would put a
    // NaN into the real part.
    const bool shifted = !(pr == 1.0 && pi == 0.0);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Vector<std::complex<double>, 3> u = source[i];
        // The turn is real and linear, so the two parts can be turned separately; only the phase
        // mixes them.
        const Real re = turnedVector(t, Real(u[0].real(), u[1].real(), u[2].real()));
        const Real im = turnedVector(t, Real(u[0].imag(), u[1].imag(), u[2].imag()));
        for (std::size_t c = 0; c < 3; ++c)
            target[i][c] = shifted ? std::complex<double>(re[c] * pr - im[c] * pi, re[c] * pi + im[c] * pr)
                                   : std::complex<double>(re[c], im[c]);
    }
}

SquareTensor<double, 3> turnMatrix(const PeriodicTurn& t) {
    SquareTensor<double, 3> r;
    // Built through turnedVector, so the matrix carries the same rounding and the same identity
    // cases as the vector loops.
    for (std::size_t j = 0; j < 3; ++j) {
        Real e(0.0, 0.0, 0.0);
        e[j] = 1.0;
        const Real column = turnedVector(t, e);
        for (std::size_t i = 0; i < 3; ++i) r(i, j) = column[i];
    }
    return r;
}

// Works in place, and count is the number of complex components, not of elements: n full 3 by 3
// tensors need 9 n.
void multiplyByPhase(std::complex<double>* c, std::uint64_t count, std::complex<double> phase) {
    const double pr = phase.real();
    const double pi = phase.imag();
    if (pr == 1.0 && pi == 0.0) return;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double re = c[i].real();
        const double im = c[i].imag();
        c[i] = std::complex<double>(re * pr - im * pi, re * pi + im * pr);
    }
}

// The phase is ignored because a real value cannot carry one; the parameter keeps the call the
// same as for complex scalars.
void copyScalars(const double* source, double* target, std::uint64_t n, std::complex<double>) {
    for (std::uint64_t i = 0; i < n; ++i) target[i] = source[i];
}

void copyScalars(const std::complex<double>* source, std::complex<double>* target, std::uint64_t n,
                 std::complex<double> phase) {
    const double pr = phase.real();
    const double pi = phase.imag();
    const bool shifted = !(pr == 1.0 && pi == 0.0);
    for (std::uint64_t i = 0; i < n; ++i) {
        const double re = source[i].real();
        const double im = source[i].imag();
        target[i] = shifted ? std::complex<double>(re * pr - im * pi, re * pi + im * pr) : source[i];
    }
}

// Uses the same reduced count as periodicTurn, so the phase and the geometry of an image stay in
// step.
std::complex<double> periodicTurnPhase(const PeriodicPair& pair, int harmonicIndex, long long turns) {
    const long long k = effectiveTurns(pair, turns);
    if (harmonicIndex == 0 || k == 0) return {1.0, 0.0};
    const SectorRow row = sectorRowOf(pair);
    // For N = 36, phase index 5, harmonic 2 and 37 turns, k is 1 and the factor stands at 10/36 of
    // a full circle. The cast fits because k is at most half of N in size.
    if (row.sectorCount >= 1) return sectorPhaseLag(harmonicIndex, row.phaseIndex, row.sectorCount, int(k));
    return phaseLag(harmonicIndex, double(k) * pair.phaseAngle);
}

}  // namespace geomutil::internal
