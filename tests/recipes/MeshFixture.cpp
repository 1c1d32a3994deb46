/*
 * Fills a database with a small synthetic mesh before each test and gives the tests two ways to
 * judge arrays. One demands identical bits, the other recomputes a frame mapping from its matrix
 * and origin and allows for rounding. Frames are stored both in the reference frame database and
 * as plain definitions, so a transform obtained from the database can be checked against
 * arithmetic done here. SetUp must run first, because it obtains the frame database that
 * defineFrame writes to.
 */
#include "MeshFixture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace recipes_test {

// Builds the matrix by Rodrigues' formula, which gives a rotation only when k has unit length;
// nothing here normalises it. With k = (0, 0, 1) it reduces to the rows (c, -s, 0), (s, c, 0), (0,
// 0, 1).
SquareTensor<double, 3> rotationAbout(const Real& k, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    return SquareTensor<double, 3>(c + t * k[0] * k[0], t * k[0] * k[1] - s * k[2], t * k[0] * k[2] + s * k[1],
                                   t * k[1] * k[0] + s * k[2], c + t * k[1] * k[1], t * k[1] * k[2] - s * k[0],
                                   t * k[2] * k[0] - s * k[1], t * k[2] * k[1] + s * k[0], c + t * k[2] * k[2]);
}

namespace {

bool sameBits(double expected, double actual) {
    // Any NaN matches any other NaN, whatever its sign or payload. Other values need equal bit
    // patterns, so 0.0 and -0.0 differ although == calls them equal.
    if (std::isnan(expected)) return std::isnan(actual);
    return std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual);
}

template <class E, class Scalars>
::testing::AssertionResult compareBits(const std::vector<E>& expected, const std::vector<E>& actual, Scalars scalars) {
    // The size test comes first because the loop indexes both vectors by the length of the
    // expected one.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes " << expected.size() << " and " << actual.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto e = scalars(expected[i]);
        const auto a = scalars(actual[i]);
        for (std::size_t k = 0; k < e.size(); ++k)
            if (!sameBits(e[k], a[k]))
                return ::testing::AssertionFailure() << "element " << i << " scalar " << k << ": expected "
                                                     << e[k] << ", got " << a[k];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult sameBits(const std::vector<Real>& expected, const std::vector<Real>& actual) {
    return compareBits(expected, actual, [](const Real& v) { return std::array<double, 3>{v[0], v[1], v[2]}; });
}

::testing::AssertionResult sameBits(const std::vector<Complex>& expected, const std::vector<Complex>& actual) {
    return compareBits(expected, actual, [](const Complex& v) {
        // This order decodes the scalar number in a failure message: scalar 3 is the imaginary
        // part of component 1.
        return std::array<double, 6>{v[0].real(), v[0].imag(), v[1].real(), v[1].imag(), v[2].real(), v[2].imag()};
    });
}

namespace {

/// The part of `mapping` done by the matrix: R v, or R^T v for the inverse turn.
Real turned(const FrameDefinition& frame, Mapping mapping, const Real& v) {
    // Swapping the indices reads the transpose, which undoes the turn only while the rotation
    // matrix is orthonormal. The origin is left to the caller.
    const bool inverse = mapping == Mapping::vectorsFromFrame;
    Real out;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            out[i] += (inverse ? frame.rotation(j, i) : frame.rotation(i, j)) * v[j];
    return out;
}

double largestMagnitude(const Real& v) { return std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2])}); }

/// The real and the imaginary parts of each element, as real vectors.
std::vector<Real> parts(const Real& v) { return {v}; }
std::vector<Real> parts(const Complex& c) {
    return {Real(c[0].real(), c[1].real(), c[2].real()), Real(c[0].imag(), c[1].imag(), c[2].imag())};
}

// Recomputes each mapped element from the frame definition. Real and complex input share this code
// because parts() yields one or two real vectors, each of which is turned separately.
template <class E>
::testing::AssertionResult compareMapped(const FrameDefinition& frame, Mapping mapping, const std::vector<E>& source,
                                         const std::vector<E>& actual) {
    if (source.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes " << source.size() << " and " << actual.size();
    const bool positions = mapping == Mapping::positionsToFrame;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::vector<Real> from = parts(source[i]);
        const std::vector<Real> to = parts(actual[i]);
        // The origin counts towards the scale for positions: a tiny source added to a large origin
        // is rounded at the size of the origin.
        double scale = positions ? largestMagnitude(frame.origin) : 0.0;
        bool skipped = false;
        for (const Real& v : from) {
            // Written as a negated <= so that NaN is caught along with infinities and magnitudes
            // above 1e300. One such component in either part excludes the whole element from the
            // comparison.
            for (std::size_t k = 0; k < 3; ++k) skipped = skipped || !(std::abs(v[k]) <= 1e300);
            scale = std::max(scale, largestMagnitude(v));
        }
        if (skipped) continue;
        // The floor keeps the subnormal elements' rounding inside the bound.
        const double tolerance = 1e-14 * scale + 1e-300;
        // The bound is relative to the largest magnitude in the element, shared by both parts: a
        // scale of 2 allows an error of about 2e-14. The negated test below makes a NaN result
        // fail.
        for (std::size_t part = 0; part < from.size(); ++part) {
            Real expected = turned(frame, mapping, from[part]);
            if (positions) expected = expected + frame.origin;
            for (std::size_t k = 0; k < 3; ++k)
                if (!(std::abs(to[part][k] - expected[k]) <= tolerance))
                    return ::testing::AssertionFailure() << "element " << i << " part " << part << " component " << k
                                                         << ": expected " << expected[k] << ", got " << to[part][k];
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult mappedAsDefined(const FrameDefinition& frame, Mapping mapping,
                                           const std::vector<Real>& source, const std::vector<Real>& actual) {
    return compareMapped(frame, mapping, source, actual);
}

::testing::AssertionResult mappedAsDefined(const FrameDefinition& frame, Mapping mapping,
                                           const std::vector<Complex>& source, const std::vector<Complex>& actual) {
    return compareMapped(frame, mapping, source, actual);
}

std::vector<Real> mappedPositions(const geomutil::Transform<double>& t, const std::vector<Real>& values) {
    std::vector<Real> out;
    for (const Real& v : values) out.push_back(t.transformPositionVector(v));
    return out;
}

// Describes a variable under a path that mirrors its zone, such as /Variables/mesh/rotor/velocity.
// The zone must begin with a slash, and HarmonicIndex is written only when a value is given.
void MeshFixture::catalogue(const std::string& zone, const std::string& variable, const std::string& dataType,
                            const std::string& quantity, std::optional<int> harmonicIndex) {
    Database db;
    const std::string entry = "/Variables" + zone + "/" + variable;
    db.makeDirAndParents(entry);
    db.get<std::string>(entry + "/TensorType") = "Vector";
    db.get<std::string>(entry + "/DataType") = dataType;
    db.get<std::string>(entry + "/QuantityType") = quantity;
    if (harmonicIndex) db.get<int>(entry + "/HarmonicIndex") = *harmonicIndex;
}

// Both stores are written together, and a repeated name replaces the earlier entry. Updating just
// one would make mappedAsDefined check against a different frame than the transform uses.
void MeshFixture::defineFrame(const std::string& name, const FrameDefinition& definition) {
    frames->updateOrAddItem(name, definition.rotation, definition.origin);
    definitions.insert_or_assign(name, definition);
}

geomutil::Transform<double> MeshFixture::toFrame(const std::string& frame, bool positions) {
    return geomutil::getReferenceFrameDB<double>()->getVectorTransform(frame, "GlobalReferenceFrame", positions);
}

// Swaps the two frame names relative to toFrame and always passes false for positions, in line
// with the inverse mapping above, which adds no origin.
geomutil::Transform<double> MeshFixture::fromFrame(const std::string& frame) {
    return geomutil::getReferenceFrameDB<double>()->getVectorTransform("GlobalReferenceFrame", frame, false);
}

std::vector<Real> MeshFixture::realSamples(std::size_t n, int seed) {
    std::vector<Real> out;
    for (std::size_t i = 0; i < n; ++i) {
        // Seeds are ten apart in k, so arrays of up to ten elements with different seeds share no
        // k. Seed 2, element 1 gives k = 21 and about (6.67, -2.41, 21.35).
        const double k = static_cast<double>(i) + 10.0 * seed;
        out.emplace_back(0.37 * k - 1.1, 2.0 - 0.21 * k, 0.05 * k * k - 0.7);
    }
    return out;
}

std::vector<Complex> MeshFixture::complexSamples(std::size_t n, int seed) {
    const std::vector<Real> re = realSamples(n, seed);
    // The offset keeps imaginary parts distinct from real ones. SetUp uses seeds up to 33, so
    // these shifted seeds never meet a seed used directly there.
    const std::vector<Real> im = realSamples(n, seed + 50);
    std::vector<Complex> out;
    for (std::size_t i = 0; i < n; ++i)
        out.emplace_back(std::complex<double>(re[i][0], im[i][0]), std::complex<double>(re[i][1], im[i][1]),
                         std::complex<double>(re[i][2], im[i][2]));
    return out;
}

void MeshFixture::SetUp() {
    Database::clear();
    frames = geomutil::getReferenceFrameDB<double>();
    // The frame database is emptied separately, since clearing Database is not relied on to remove
    // frames or aliases left by an earlier test.
    for (const std::string& name : frames->keys()) frames->removeItem(name);
    frames->clearAliases();
    frames->Initialize();
    definitions.clear();
    // The axis has unit length, as 1/9 + 4/9 + 4/9 = 1, and no zero component, so every matrix
    // entry takes part.
    defineFrame("rotor", {rotationAbout(Real(1.0 / 3, 2.0 / 3, 2.0 / 3), 0.7), Real(0.5, -1.0, 2.0)});
    defineFrame("spin", {rotationAbout(Real(0.0, 0.0, 1.0), 0.3), Real(0.0, 0.0, 1.0)});
    // Written out with exact entries, because cos(pi/2) is not exactly zero in doubles. A position
    // (2, 3, 4) turns to (-3, 2, 4) and, with the origin added, becomes (-2, 2, 4).
    defineFrame("quarter",
                {SquareTensor<double, 3>(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0), Real(1.0, 0.0, 0.0)});

    struct Zone {
        const char* path;
        std::uint64_t size;
        std::vector<const char*> geometry;
        const char* neighbor0;       // face zones only
        const char* solverNodeZone;  // null: none
        bool variables;
    };
    // The rows differ on purpose-relevant points: the wall names its neighbour with a trailing
    // slash, two face zones lack a solver node zone, and /mesh/nodes carries no variables.
    const std::vector<Zone> zones = {
        {"/mesh/rotor", 3, {"centroid"}, nullptr, "/mesh/rotor-nodes", true},
        {"/mesh/stator", 2, {"centroid"}, nullptr, "/mesh/stator-nodes", true},
        {"/mesh/rotor-interface", 2, {"centroid", "area", "nVector", "fe-area"}, "/mesh/rotor", "/mesh/rotor-nodes", true},
        {"/mesh/stator-interface", 2, {"centroid", "area", "nVector", "fe-area"}, "/mesh/stator", nullptr, true},
        {"/mesh/rotor-wall", 1, {"centroid", "area", "nVector", "fe-area"}, "/mesh/rotor/", nullptr, true},
        {"/mesh/nodes", 4, {"node-coord"}, nullptr, nullptr, false},
        {"/mesh/rotor-nodes", 4, {"node-coord"}, nullptr, nullptr, true},
        {"/mesh/stator-nodes", 4, {"node-coord"}, nullptr, nullptr, true},
    };
    Database db;
    int seed = 0;
    for (const Zone& zone : zones) {
        const std::string path = zone.path;
        db.makeDirAndParents(path);
        db.get<std::uint64_t>(path + "/size") = zone.size;
        // The seed advances for each array, so no two hold the same values. Inserting a zone or an
        // array shifts the data of all that follow.
        for (const char* geometric : zone.geometry) putArray(path + "/" + geometric, realSamples(zone.size, ++seed));
        if (zone.neighbor0) db.get<std::string>(path + "/neighbor0") = zone.neighbor0;
        if (zone.solverNodeZone) db.get<std::string>(path + "/solver-node-zone") = zone.solverNodeZone;
        if (!zone.variables) continue;
        putArray(path + "/velocity", realSamples(zone.size, ++seed));
        putArray(path + "/harmonic", complexSamples(zone.size, ++seed));
        catalogue(path, "velocity", "Real", "Velocity", std::nullopt);
        catalogue(path, "harmonic", "Complex", "Pressure", 1);
    }
    // Two elements match the size of /mesh/stator. The values are fresh samples, not the turned
    // velocity, so reading these arrays can be told apart from computing the mapping. They get no
    // catalogue entry.
    putArray("/mesh/stator/velocity-frame-rotor", realSamples(2, ++seed));
    putArray("/mesh/stator/harmonic-frame-rotor", complexSamples(2, ++seed));
    db.get<std::vector<std::string>>("/face-zones") = {"/mesh/rotor-interface", "/mesh/stator-interface",
                                                        "/mesh/rotor-wall"};
    db.get<std::vector<std::string>>("/node-zones") = {"/mesh/nodes"};
}

void MeshFixture::TearDown() {
    Database::clear();
}

}  // namespace recipes_test
