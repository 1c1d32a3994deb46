// Periodic pairs: the map of side B onto side A against sides built
// independently, on-axis nodes kept bit for bit, N sector turns composing to
// the identity, the registry frames, the phase factors of harmonics, and
// the check's reports of wrongly declared pairs.
#include "FrameTestSupport.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace frames_test {
namespace {

using geomutil::checkPeriodicPair;
using geomutil::declarePeriodicPair;
using geomutil::measurePeriodicMismatch;
using geomutil::PeriodicMismatch;
using geomutil::PeriodicPair;
using geomutil::PeriodicPairMismatch;
using geomutil::ReferenceFrameDB;
using geomutil::Transform;
using V = Vector<double, 3>;
using Wide = long double;

constexpr Wide widePi = 3.141592653589793238462643383279502884L;

const V zAxis(0.0, 0.0, 1.0);
const V origin(0.0, 0.0, 0.0);

bool sameBits(const V& a, const V& b) { return std::memcmp(&a, &b, sizeof(V)) == 0; }

// One passage of an N-blade row about z: side B in the plane of angle 0,
// side A at 2 pi / N, each point placed from its radius and height in long
// double (an oracle that shares nothing with the library's map). The first
// two nodes are on the axis.
struct Sector {
    std::vector<V> sideA;
    std::vector<V> sideB;
};

Sector sector(int n) {
    Sector s;
    const Wide theta = 2 * widePi / n;
    const double radius[] = {0.0, 0.0, 0.25, 0.5, 1.0, 1.75, 2.5};
    const double height[] = {-1.0, 3.0, 0.5, -0.25, 1.5, 0.0, 2.0};
    for (int k = 0; k < 7; ++k) {
        s.sideB.push_back(V(radius[k], 0.0, height[k]));
        s.sideA.push_back(V(double(radius[k] * std::cos(theta)), double(radius[k] * std::sin(theta)), height[k]));
    }
    return s;
}

double distance(const V& a, const V& b) {
    const V d = a - b;
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

const int blades[] = {1, 2, 3, 4, 5, 7, 12, 19, 36, 53, 100};

TEST(PeriodicPair, SectorMatchesSidesBuiltIndependently) {
    for (int n : blades) {
        const PeriodicPair pair = PeriodicPair::sector("row", zAxis, origin, n);
        const Sector s = sector(n);
        const PeriodicMismatch m = checkPeriodicPair(pair, s.sideA.data(), s.sideA.size(), s.sideB.data(),
                                                     s.sideB.size(), 4 * DBL_EPSILON * 2.5);
        EXPECT_EQ(m.pairsChecked, 7u) << n << " blades";
        // And back: side A mapped onto side B.
        for (std::size_t k = 0; k < s.sideA.size(); ++k)
            EXPECT_LE(distance(pair.mapToB(s.sideA[k]), s.sideB[k]), 4 * DBL_EPSILON * 2.5) << n << " blades, point " << k;
    }
}

struct OnAxis {
    const char* what;
    V axis;
    V centre;
    V point;
};

void PrintTo(const OnAxis& c, std::ostream* os) { *os << c.what; }

class OnAxisNodes : public ::testing::TestWithParam<OnAxis> {};

TEST_P(OnAxisNodes, MapToThemselvesBitForBit) {
    const OnAxis& c = GetParam();
    for (double angle : {std::numbers::pi / 3.0, 2.0 * std::numbers::pi / 7.0, -0.1, 1e-9}) {
        const PeriodicPair pair = PeriodicPair::rotation("row", c.axis, c.centre, angle);
        V x = c.point;
        for (int k = 0; k < 7; ++k) {
            x = pair.mapToA(x);
            ASSERT_TRUE(sameBits(x, c.point)) << "angle " << angle << ", turn " << k << ": " << x;
            ASSERT_TRUE(sameBits(pair.mapToB(x), c.point)) << "angle " << angle << ", turn " << k;
        }
        const PeriodicMismatch m = checkPeriodicPair(pair, &c.point, 1, &c.point, 1, 0.0);
        EXPECT_EQ(m.distance, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PeriodicPair, OnAxisNodes,
    ::testing::Values(OnAxis{"z axis through the origin", zAxis, origin, V(0.0, 0.0, 2.5)},
                      OnAxis{"negative zeros kept", zAxis, origin, V(-0.0, -0.0, -0.0)},
                      OnAxis{"the centre itself, off the origin", V(1.0, 0.0, 0.0), V(0.3, -2.0, 7.0),
                             V(0.3, -2.0, 7.0)},
                      OnAxis{"x axis through (0, 2, -3)", V(1.0, 0.0, 0.0), V(0.0, 2.0, -3.0), V(-4.75, 2.0, -3.0)},
                      OnAxis{"y axis given reversed and long", V(0.0, -5.0, 0.0), V(1.0, 0.0, 1.0), V(1.0, 1e300, 1.0)},
                      OnAxis{"diagonal axis in the xy plane", V(1.0, 1.0, 0.0), origin, V(0.375, 0.375, 0.0)}));

// N turns by 2 pi / N are a whole turn. Measures, in units of
// DBL_EPSILON: for the registry's quaternion composed N times, its vector
// part over its norm (the rotation left over) within 8, and its norm's
// departure from 1 within half a unit per turn (a unit quaternion of
// doubles misses norm 1 by up to that much, and composing multiplies the
// norms); for a point turned N times by the pair's own map, each coordinate
// against the point, relative to its distance from the axis, within 8.
TEST(PeriodicPair, SuccessiveSectorTurnsComposeToTheIdentityWithinEightUlp) {
    const V axes[] = {zAxis, V(0.48, 0.6, 0.64), V(-1.0, 2.0, 0.5)};
    for (int n : blades) {
        for (const V& axis : axes) {
            const PeriodicPair pair = PeriodicPair::sector("row", axis, V(0.5, -0.25, 1.0), n);
            ReferenceFrameDB<double> frames;
            declarePeriodicPair(pair, frames);
            const Transform<double> step = frames.getItem(geomutil::periodicFrameBToA("row"));
            Transform<double> total(1.0, 0.0, 0.0, 0.0);
            for (int k = 0; k < n; ++k) total += step;
            const Quaternion<double>& q = total.quaternion;
            const Wide norm = std::sqrt(Wide(q.w) * q.w + Wide(q.x) * q.x + Wide(q.y) * q.y + Wide(q.z) * q.z);
            const double left = double(std::max({std::abs(q.x), std::abs(q.y), std::abs(q.z)}) / norm);
            EXPECT_LE(left / DBL_EPSILON, 8.0) << n << " blades, axis " << axis;
            EXPECT_LE(double(std::abs(norm - 1)) / DBL_EPSILON, 0.5 * n + 1.0) << n << " blades, axis " << axis;
            // A whole turn is the quaternion -1 (the same rotation as +1),
            // an even number of half turns +1.
            EXPECT_LT(q.w, 0.0) << n << " blades";

            const V x0(2.0, -1.5, 0.75);
            V x = x0;
            for (int k = 0; k < n; ++k) x = pair.mapToA(x);
            const V d = x0 - pair.centre;
            const double along = (d[0] * pair.axis[0] + d[1] * pair.axis[1]) + d[2] * pair.axis[2];
            const double radius = distance(d, V(along * pair.axis[0], along * pair.axis[1], along * pair.axis[2]));
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(x[i] - x0[i]) / (DBL_EPSILON * radius), 8.0) << n << " blades, coordinate " << i;
        }
    }
}

TEST(PeriodicPair, RegistryFramesMapSideBOntoSideAAndBack) {
    const PeriodicPair pairs[] = {PeriodicPair::sector("row", V(0.0, 0.0, 2.0), V(1.0, -2.0, 0.5), 7),
                                  PeriodicPair::rotation("tilted", V(0.48, 0.6, 0.64), V(0.0, 0.0, 0.0), 0.3),
                                  PeriodicPair::translation("cascade", V(0.0, 0.125, 0.0))};
    const std::string global = "GlobalReferenceFrame";
    for (const PeriodicPair& pair : pairs) {
        ReferenceFrameDB<double> frames;
        declarePeriodicPair(pair, frames);
        const std::string bToA = pair.name + "-periodic-B-to-A";
        const std::string aToB = pair.name + "-periodic-A-to-B";
        EXPECT_EQ(geomutil::periodicFrameBToA(pair.name), bToA);
        EXPECT_EQ(geomutil::periodicFrameAToB(pair.name), aToB);
        EXPECT_EQ(frames.keys(), (std::vector<std::string>{global, aToB, bToA}));
        for (const V& x : {V(2.0, 0.5, -1.0), V(-0.3, 1.7, 2.9), V(1.0, -2.0, 4.0)}) {
            expectNear(frames.transformPositionVector(x, bToA, global), pair.mapToA(x)[0], pair.mapToA(x)[1],
                       pair.mapToA(x)[2], 1e-14);
            expectNear(frames.transformPositionVector(x, aToB, global), pair.mapToB(x)[0], pair.mapToB(x)[1],
                       pair.mapToB(x)[2], 1e-14);
            // Directions turn without the shift.
            const V v = frames.transformVariable(x, bToA, global);
            const V expected = pair.mapToA(x) - pair.mapToA(V(0.0, 0.0, 0.0));
            expectNear(v, expected[0], expected[1], expected[2], 1e-14);
        }
    }
}

TEST(PeriodicPair, DeclaredInTheProcessRegistryByDefault) {
    ReferenceFrameDB<double>& frames = *geomutil::getReferenceFrameDB<double>();
    declarePeriodicPair(PeriodicPair::sector("process-row", zAxis, origin, 4));
    const Transform<double> t = frames.getItem("process-row-periodic-B-to-A");
    EXPECT_NEAR(t.quaternion.w, std::sqrt(0.5), 2e-16);
    EXPECT_NEAR(t.quaternion.z, std::sqrt(0.5), 2e-16);
    frames.removeItem("process-row-periodic-B-to-A");
    frames.removeItem("process-row-periodic-A-to-B");
}

struct Phase {
    int harmonic;
    int phaseIndex;
    int sectorCount;
};

void PrintTo(const Phase& c, std::ostream* os) {
    *os << "n " << c.harmonic << ", k " << c.phaseIndex << ", N " << c.sectorCount;
}

class SectorPhase : public ::testing::TestWithParam<Phase> {};

TEST_P(SectorPhase, WrapsToTheIdentityAfterNSectorsAndMatchesTheExponential) {
    const Phase& c = GetParam();
    const int n = c.sectorCount;
    EXPECT_EQ(geomutil::sectorPhaseLag(c.harmonic, c.phaseIndex, n, n), std::complex<double>(1.0, 0.0));
    EXPECT_EQ(geomutil::sectorPhaseLag(c.harmonic, c.phaseIndex, n, 0), std::complex<double>(1.0, 0.0));
    const PeriodicPair pair = PeriodicPair::sector("row", zAxis, origin, n, c.phaseIndex);
    for (int m = -n; m <= 2 * n; ++m) {
        const std::complex<double> f = geomutil::sectorPhaseLag(c.harmonic, c.phaseIndex, n, m);
        // Periodic bit for bit.
        EXPECT_EQ(f, geomutil::sectorPhaseLag(c.harmonic, c.phaseIndex, n, m + n)) << "m " << m;
        // e^{i n k m 2 pi / N}, in long double from n k m modulo N.
        const long long r = ((c.harmonic % n) * (long long)(c.phaseIndex % n) % n) * (m % n) % n;
        const Wide a = 2 * widePi * Wide(r) / Wide(n);
        EXPECT_NEAR(f.real(), double(std::cos(a)), 2 * DBL_EPSILON) << "m " << m;
        EXPECT_NEAR(f.imag(), double(std::sin(a)), 2 * DBL_EPSILON) << "m " << m;
    }
    // The pair's sigma is 2 pi k / N: one passage on is sectorPhaseLag(n, k, N, 1),
    // up to the rounding of n sigma, which grows with n.
    const std::complex<double> one = pair.phaseLag(c.harmonic);
    const std::complex<double> exact = geomutil::sectorPhaseLag(c.harmonic, c.phaseIndex, n, 1);
    const double tolerance = 8 * DBL_EPSILON * (1.0 + std::abs(double(c.harmonic)) * 2 * std::numbers::pi);
    EXPECT_NEAR(one.real(), exact.real(), tolerance);
    EXPECT_NEAR(one.imag(), exact.imag(), tolerance);
}

INSTANTIATE_TEST_SUITE_P(PeriodicPair, SectorPhase,
                         ::testing::Values(Phase{1, 1, 7}, Phase{2, 3, 12}, Phase{-3, 5, 36}, Phase{4, -2, 53},
                                           Phase{0, 9, 19}, Phase{1, 0, 5}, Phase{7, 13, 100},
                                           Phase{2147483647, 2147483646, 97}));

TEST(PeriodicPair, PhaseFactorsAtTheQuarterTurnsAreExact) {
    using C = std::complex<double>;
    EXPECT_EQ(geomutil::sectorPhaseLag(1, 1, 4, 1), C(0.0, 1.0));
    EXPECT_EQ(geomutil::sectorPhaseLag(1, 1, 4, 2), C(-1.0, 0.0));
    EXPECT_EQ(geomutil::sectorPhaseLag(1, 1, 4, 3), C(0.0, -1.0));
    EXPECT_EQ(geomutil::sectorPhaseLag(3, 2, 8, -1), C(0.0, 1.0));  // -6 = 2 modulo 8
    EXPECT_EQ(geomutil::sectorPhaseLag(1, 1, 2, 1), C(-1.0, 0.0));
    // The sign convention: one passage on in the sense of the turn leads by n sigma.
    const C f = geomutil::phaseLag(2, 0.25);
    EXPECT_NEAR(f.real(), std::cos(0.5), 1e-16);
    EXPECT_NEAR(f.imag(), std::sin(0.5), 1e-16);
    EXPECT_EQ(geomutil::phaseLag(0, 1.0), C(1.0, 0.0));
}

TEST(PeriodicPair, MismatchMessageNamesTheWorstPointWhole) {
    // A cascade shifted by y = 1, whose side A has one point off by 0.5.
    const PeriodicPair pair = PeriodicPair::translation("cascade", V(0.0, 1.0, 0.0));
    const V sideB[] = {V(0.0, 0.0, 0.0), V(1.0, 0.0, 0.0), V(2.0, 0.0, 0.0)};
    const V sideA[] = {V(0.0, 1.0, 0.0), V(1.0, 1.5, 0.0), V(2.0, 1.25, 0.0)};
    try {
        checkPeriodicPair(pair, sideA, 3, sideB, 3, 1e-9);
        FAIL() << "no mismatch reported";
    } catch (const PeriodicPairMismatch& e) {
        EXPECT_STREQ(e.what(),
                     "periodic pair \"cascade\" does not match: B point 1 mapped onto side A is {1, 1, 0}, but its "
                     "partner, A point 1, is {1, 1.5, 0}: 0.5 apart, over the tolerance 1e-09; check the pair's "
                     "axis, centre and angle (or shift), and which side is A");
        EXPECT_EQ(e.pair(), "cascade");
        EXPECT_EQ(e.tolerance(), 1e-9);
        EXPECT_EQ(e.mismatch().distance, 0.5);
        EXPECT_EQ(e.mismatch().indexB, 1u);
        EXPECT_EQ(e.mismatch().pairsChecked, 3u);
    }
    // Within the tolerance the same measure is returned, not thrown.
    EXPECT_EQ(checkPeriodicPair(pair, sideA, 3, sideB, 3, 0.5).indexA, 1u);
}

struct WrongPair {
    const char* what;
    PeriodicPair pair;
};

void PrintTo(const WrongPair& c, std::ostream* os) { *os << c.what; }

class WronglyDeclared : public ::testing::TestWithParam<WrongPair> {};

// The sector of 7 blades declared wrongly. The worst point is found by
// comparing every point of the oracle's side A with its partner mapped by
// the wrongly declared pair.
TEST_P(WronglyDeclared, IsReportedWithItsWorstPoint) {
    const Sector s = sector(7);
    const PeriodicPair& pair = GetParam().pair;
    std::size_t worst = 0;
    for (std::size_t k = 1; k < 7; ++k)
        if (distance(pair.mapToA(s.sideB[k]), s.sideA[k]) > distance(pair.mapToA(s.sideB[worst]), s.sideA[worst])) worst = k;
    try {
        checkPeriodicPair(pair, s.sideA.data(), 7, s.sideB.data(), 7, 1e-9);
        FAIL() << "no mismatch reported";
    } catch (const PeriodicPairMismatch& e) {
        EXPECT_EQ(e.mismatch().indexB, worst);
        EXPECT_EQ(e.mismatch().indexA, worst);
        EXPECT_GT(e.mismatch().distance, 0.1);
        EXPECT_EQ(e.mismatch().distance, distance(pair.mapToA(s.sideB[worst]), s.sideA[worst]));
        EXPECT_TRUE(sameBits(e.mismatch().pointA, s.sideA[worst]));
        const std::string where = "B point " + std::to_string(worst) + " mapped onto side A";
        EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    PeriodicPair, WronglyDeclared,
    ::testing::Values(WrongPair{"angle of 8 blades", PeriodicPair::sector("row", zAxis, origin, 8)},
                      WrongPair{"sides swapped", PeriodicPair::rotation("row", zAxis, origin, -2 * std::numbers::pi / 7)},
                      WrongPair{"axis reversed", PeriodicPair::sector("row", V(0.0, 0.0, -1.0), origin, 7)},
                      WrongPair{"axis tilted", PeriodicPair::sector("row", V(0.0, 0.1, 1.0), origin, 7)},
                      WrongPair{"translation instead", PeriodicPair::translation("row", V(0.0, 0.5, 0.0))}));

TEST(PeriodicPair, PairingAndNotANumber) {
    const Sector s = sector(5);
    const PeriodicPair pair = PeriodicPair::sector("row", zAxis, origin, 5);
    // Side A in reverse order, with the pairing that says so.
    const std::vector<V> reversed(s.sideA.rbegin(), s.sideA.rend());
    std::vector<std::size_t> partner;
    for (std::size_t k = 0; k < 7; ++k) partner.push_back(6 - k);
    EXPECT_LE(checkPeriodicPair(pair, reversed.data(), 7, s.sideB.data(), 7, 1e-14, partner.data()).distance, 1e-14);
    // Two partners swapped: one of the two is reported (they are equally
    // far apart), with the partner it was given.
    std::swap(partner[4], partner[6]);
    try {
        checkPeriodicPair(pair, reversed.data(), 7, s.sideB.data(), 7, 1e-9, partner.data());
        FAIL() << "no mismatch reported";
    } catch (const PeriodicPairMismatch& e) {
        const std::size_t b = e.mismatch().indexB;
        EXPECT_TRUE(b == 4 || b == 6) << b;
        EXPECT_EQ(e.mismatch().indexA, partner[b]);
    }
    // A NaN coordinate is a mismatch, whatever the tolerance.
    std::vector<V> broken = s.sideA;
    broken[3][1] = std::nan("");
    const PeriodicMismatch m = measurePeriodicMismatch(pair, broken.data(), 7, s.sideB.data(), 7);
    EXPECT_TRUE(std::isnan(m.distance));
    EXPECT_EQ(m.indexB, 3u);
    EXPECT_THROW(checkPeriodicPair(pair, broken.data(), 7, s.sideB.data(), 7, 1e300), PeriodicPairMismatch);
}

template <class Error, class F>
void expectMessage(F f, const std::string& text) {
    try {
        f();
        ADD_FAILURE() << "nothing thrown; expected " << text;
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST(PeriodicPair, InvalidInputIsRefusedWithItsReason) {
    const double inf = std::numeric_limits<double>::infinity();
    using std::invalid_argument;
    expectMessage<invalid_argument>([] { PeriodicPair::rotation("row", V(0.0, 0.0, 0.0), origin, 1.0); },
                                    "periodic pair \"row\": the rotation axis {0, 0, 0} has no direction");
    expectMessage<invalid_argument>([&] { PeriodicPair::rotation("row", zAxis, origin, std::nan("")); },
                                    "periodic pair \"row\": the rotation angle is not finite");
    expectMessage<invalid_argument>([&] { PeriodicPair::rotation("row", zAxis, V(inf, 0.0, 0.0), 1.0); },
                                    "periodic pair \"row\": the rotation centre is not finite");
    // A long axis is normalised without overflow.
    const V huge = PeriodicPair::rotation("row", V(1e300, 1e300, 0.0), origin, 1.0).axis;
    expectNear(huge, std::sqrt(0.5), std::sqrt(0.5), 0.0, 2e-16);
    expectMessage<invalid_argument>([&] { PeriodicPair::translation("cascade", V(0.0, 1.0, 0.0), inf); },
                                    "periodic pair \"cascade\": the phase angle is not finite");
    expectMessage<invalid_argument>([] { PeriodicPair::sector("row", zAxis, origin, 0); },
                                    "sector count 0: must be at least 1");
    expectMessage<invalid_argument>([] { geomutil::sectorPhaseLag(1, 1, -3, 1); },
                                    "sector count -3: must be at least 1");
    const PeriodicPair pair = PeriodicPair::translation("cascade", V(0.0, 1.0, 0.0));
    const V points[2];
    expectMessage<invalid_argument>([&] { measurePeriodicMismatch(pair, points, 2, points, 1); },
                                    "periodic pair \"cascade\": side A has 2 points and side B 1: without a pairing, "
                                    "B point k is compared with A point k, so the counts must agree");
    const std::size_t partner[] = {0, 2};
    expectMessage<std::out_of_range>([&] { measurePeriodicMismatch(pair, points, 2, points, 2, partner); },
                                     "periodic pair \"cascade\": B point 1 is paired with A point 2, but side A has 2 "
                                     "points");
}

}  // namespace
}  // namespace frames_test
