// Periodic images as computed arrays: what they hold (against matrices made
// apart from the library), exactness over whole turns, tracking of sources
// and pairs, their catalogue entries, the errors, and the check of a pair on
// two zones in the store.
#include "MeshFixture.h"

#include <GeomUtil/PeriodicImages.h>
#include <GeomUtil/PeriodicPair.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/TensorTransform.h>
#include <Kernel/Containers/RecipeFunction.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace recipes_test {
namespace {

using geomutil::PeriodicPair;
using geomutil::periodicImageName;
using geomutil::setPeriodicImageRecipes;

// The squares give 4 + 9 + 36 = 49, hence the unit length. None of the components is zero, so a
// turn about this axis mixes x, y and z, and an expectation cannot pass by accident because one
// coordinate stays put.
const Real skewAxis(2.0 / 7, 3.0 / 7, 6.0 / 7);  // of length 1 exactly in real numbers
// Not the origin, so positions and vectors must be treated differently: a position turns about
// this point, while a vector does not depend on it.
const Real offCentre(0.5, -1.0, 2.0);

// Multiplies matrix by column vector, so row i of m gives component i. The expectations that use
// it rest on a matrix made from axis and angle, apart from the pair's own map.
Real rotated(const SquareTensor<double, 3>& m, const Real& v) {
    Real r;
    for (std::size_t i = 0; i < 3; ++i) r[i] = (m(i, 0) * v[0] + m(i, 1) * v[1]) + m(i, 2) * v[2];
    return r;
}

// The largest absolute component, but at least 1, so the tolerance does not shrink to nothing for
// tiny or zero vectors. For example (0.5, -1, 2) gives 2, and (0.1, 0, 0) gives 1.
double scaleOf(const Real& v) { return std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2]), 1.0}); }

::testing::AssertionResult near(const Real& expected, const Real& actual, double scale, double tolerance) {
    // The comparison is written as a negated <= so that a NaN on either side fails; a plain >
    // would be false for NaN and let it through. The first component out of tolerance ends the
    // check and is the one reported.
    for (std::size_t i = 0; i < 3; ++i)
        if (!(std::abs(expected[i] - actual[i]) <= tolerance * scale))
            return ::testing::AssertionFailure() << "component " << i << ": expected " << expected[i] << ", got "
                                                 << actual[i] << " (scale " << scale << ")";
    return ::testing::AssertionSuccess();
}

// GoogleTest builds a new fixture object and runs SetUp for each test, so arrays, catalogue
// entries and recipes that a test needs beyond the fixture's mesh are put in place within that
// test.
class PeriodicImages : public MeshFixture {
protected:
    // Arrays of bits compared one by one.
    template <class E>
    static ::testing::AssertionResult same(const std::vector<E>& a, const std::vector<E>& b) {
        return sameBits(a, b);
    }
};

// One case: a pair, a number of turns, and the matrix and centre that k
// turns must amount to (made from the axis and k * angle, not by the library).
struct TurnCase {
    // Shown through SCOPED_TRACE, so a failure deep in the loops names the case it belongs to.
    const char* what;
    PeriodicPair pair;
    int turns;
    double angle;  // of k turns; 0 for a translation
    Real shift;    // of k turns, translation only
};

// Each row pairs a declaration and a number of turns with the total motion worked out by hand. The
// rows cover forward, backward and repeated turns, a sector that wraps round, and a translation,
// which turns nothing but still carries a phase.
std::vector<TurnCase> turnCases() {
    // The last two arguments are the angle of one turn, 0.4, and the phase angle of one turn, 0.3.
    // Three turns therefore stand in the table as 3 * 0.4 = 1.2.
    const PeriodicPair skew = PeriodicPair::rotation("skew", skewAxis, offCentre, 0.4, 0.3);
    const PeriodicPair row = PeriodicPair::sector("row", Real(0.0, 0.0, 1.0), Real(), 7, 2);
    const PeriodicPair cascade = PeriodicPair::translation("cascade", Real(0.0, 0.25, 0.0), 0.9);
    // One passage of the seven. Six passages on are 6 * pitch = 2 pi - pitch, the same rotation as
    // -pitch, which is why that row expects the angle of one passage back.
    const double pitch = 2.0 * std::numbers::pi / 7.0;
    return {
        {"one turn about a skew axis", skew, 1, 0.4, Real()},
        {"one turn back", skew, -1, -0.4, Real()},
        {"three turns", skew, 3, 1.2, Real()},
        {"sector, two passages on", row, 2, 2.0 * pitch, Real()},
        {"sector, six on is one back", row, 6, -pitch, Real()},
        {"sector, one back", row, -1, -pitch, Real()},
        {"cascade, two on", cascade, 2, 0.0, Real(0.0, 0.5, 0.0)},
        {"cascade, one back", cascade, -1, 0.0, Real(0.0, -0.25, 0.0)},
    };
}

// Positions, real vectors and a complex harmonic of a cell zone, a face zone
// and a node zone, each image against the matrix of its total angle.
TEST_F(PeriodicImages, HoldTheSourceTurnedByTheWholeAngleAndHarmonicsShiftedByTheirPhase) {
    for (const TurnCase& c : turnCases()) {
        SCOPED_TRACE(c.what);
        // The recipes refer to the pair by name and the image is computed when it is read, so the
        // declaration has to be in place before the first read below. Cases that share a pair
        // simply declare it again.
        geomutil::declarePeriodicPair(c.pair);
        setPeriodicImageRecipes(c.pair.name, "/mesh/rotor", {"centroid", "velocity", "harmonic"}, {c.turns});
        setPeriodicImageRecipes(c.pair.name, "/mesh/rotor-interface", {"centroid", "area"}, {c.turns});
        setPeriodicImageRecipes(c.pair.name, "/mesh/nodes", {"node-coord"}, {c.turns});
        const bool rotation = c.pair.kind == geomutil::PeriodicKind::rotation;
        // For a translation this matrix is the identity about an arbitrary axis and is not
        // applied; the lambda and the checks below test the kind first.
        const SquareTensor<double, 3> m = rotationAbout(rotation ? c.pair.axis : Real(0.0, 0.0, 1.0), c.angle);
        // Moves the centre to the origin, turns, and moves back. The angle and the shift are
        // already those of all the turns together, so this is applied once, whatever c.turns is.
        const auto position = [&](const Real& x) {
            return rotation ? rotated(m, x - c.pair.centre) + c.pair.centre : x + c.shift;
        };
        struct Positions {
            const char* zone;
            const char* array;
        };
        for (const Positions& p : {Positions{"/mesh/rotor", "centroid"}, Positions{"/mesh/rotor-interface", "centroid"},
                                   Positions{"/mesh/nodes", "node-coord"}}) {
            const std::vector<Real> source = stored<Real>(std::string(p.zone) + "/" + p.array);
            // The image is requested with the length of its source, and the recipe fills it during
            // this read. periodicImageName must be given the same pair name and turns as the
            // registration above, or no recipe is found under that name.
            const std::vector<Real> image =
                computed<Real>(p.zone, periodicImageName(p.array, c.pair.name, c.turns), source.size());
            // Stops the test on a wrong length, because the loop below indexes the image with the
            // indices of the source.
            ASSERT_EQ(image.size(), source.size()) << p.zone;
            // Subtracting and adding back the centre rounds in proportion to the centre as well as
            // to the point, so both scales count. With offCentre, of scale 2, and a point of scale
            // 1, the allowance is 3e-14 per component.
            for (std::size_t i = 0; i < source.size(); ++i)
                EXPECT_TRUE(near(position(source[i]), image[i], scaleOf(source[i]) + scaleOf(c.pair.centre), 1e-14))
                    << p.zone << " " << p.array << " " << i;
        }
        // Vectors ignore the centre: a rotation turns them about the origin, and a translation
        // leaves them as they are. One array on cells and one on faces are checked this way.
        for (const char* zone : {"/mesh/rotor", "/mesh/rotor-interface"}) {
            // The conversion to std::string makes this compare text; comparing the two const char*
            // values would compare addresses.
            const char* array = std::string(zone) == "/mesh/rotor" ? "velocity" : "area";
            const std::vector<Real> source = stored<Real>(std::string(zone) + "/" + array);
            const std::vector<Real> image = computed<Real>(zone, periodicImageName(array, c.pair.name, c.turns), source.size());
            for (std::size_t i = 0; i < source.size(); ++i)
                EXPECT_TRUE(near(rotation ? rotated(m, source[i]) : source[i], image[i], scaleOf(source[i]), 1e-14))
                    << zone << " " << i;
        }
        // "harmonic" has "HarmonicIndex" 1: e^{i k sigma} R^k u.
        const std::vector<Complex> source = stored<Complex>("/mesh/rotor/harmonic");
        const std::vector<Complex> image =
            computed<Complex>("/mesh/rotor", periodicImageName("harmonic", c.pair.name, c.turns), source.size());
        // The phase grows with the number of turns: three turns of "skew" give 3 * 0.3 = 0.9 and
        // one turn back of "cascade" gives -0.9. The fixture's harmonic index of 1 leaves no
        // further factor.
        const std::complex<double> phase = std::polar(1.0, double(c.turns) * c.pair.phaseAngle);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // The rotation matrix is real, so it acts on the real and imaginary parts as on two
            // independent real vectors.
            Real re;
            Real im;
            for (std::size_t k = 0; k < 3; ++k) {
                re[k] = source[i][k].real();
                im[k] = source[i][k].imag();
            }
            // Turning before multiplying by the phase is free in exact arithmetic, since a scalar
            // factor commutes with the matrix; the order only affects rounding, which the
            // tolerance absorbs.
            if (rotation) {
                re = rotated(m, re);
                im = rotated(m, im);
            }
            Real expectedRe;
            Real expectedIm;
            Real actualRe;
            Real actualIm;
            for (std::size_t k = 0; k < 3; ++k) {
                const std::complex<double> e = std::complex<double>(re[k], im[k]) * phase;
                expectedRe[k] = e.real();
                expectedIm[k] = e.imag();
                actualRe[k] = image[i][k].real();
                actualIm[k] = image[i][k].imag();
            }
            // Each part of the product mixes both inputs, as in re * cos - im * sin, so the error
            // of either part follows the larger of the two. Scaling by one part alone could be too
            // strict when that part is small.
            const double scale = std::max(scaleOf(re), scaleOf(im));
            EXPECT_TRUE(near(expectedRe, actualRe, scale, 1e-14)) << "harmonic " << i;
            EXPECT_TRUE(near(expectedIm, actualIm, scale, 1e-14)) << "harmonic " << i;
        }
    }
}

// One turn on maps each point exactly as the pair's own map does, and each
// vector as that map about the origin; the phase factor is one rounded
// complex product a component after the turn: pinned bit for bit, so the
// same bits on every processor.
TEST_F(PeriodicImages, OneTurnOnIsThePairsOwnMapBitForBit) {
    const PeriodicPair pair = PeriodicPair::rotation("skew", skewAxis, offCentre, 0.4, 0.3);
    // With the centre at the origin the pair's map becomes the bare rotation, which is what
    // vectors need. Everything else is copied from the pair, so the rotation itself is the same
    // one.
    PeriodicPair aboutOrigin = pair;
    aboutOrigin.centre = Real();
    geomutil::declarePeriodicPair(pair);
    setPeriodicImageRecipes("skew", "/mesh/rotor", {"centroid", "velocity", "harmonic"}, {1});
    std::vector<Real> points;
    for (const Real& x : stored<Real>("/mesh/rotor/centroid")) points.push_back(pair.mapToA(x));
    // The name is spelled out here instead of being built with periodicImageName, so this also
    // pins the pattern: source, "-periodic-", pair, "-", turns.
    EXPECT_TRUE(same(points, computed<Real>("/mesh/rotor", "centroid-periodic-skew-1", 3)));
    std::vector<Real> vectors;
    for (const Real& v : stored<Real>("/mesh/rotor/velocity")) vectors.push_back(aboutOrigin.mapToA(v));
    EXPECT_TRUE(same(vectors, computed<Real>("/mesh/rotor", "velocity-periodic-skew-1", 3)));

    // Harmonic index 1 and the pair's phase angle of 0.3 for one turn.
    const std::complex<double> p = geomutil::phaseLag(1, 0.3);
    std::vector<Complex> harmonics;
    for (const Complex& u : stored<Complex>("/mesh/rotor/harmonic")) {
        const Real re = aboutOrigin.mapToA(Real(u[0].real(), u[1].real(), u[2].real()));
        const Real im = aboutOrigin.mapToA(Real(u[0].imag(), u[1].imag(), u[2].imag()));
        Complex e;
        // The complex product is written out in real arithmetic to fix which products are formed
        // and in which order they are combined. The comparison is by bits, so a rearranged formula
        // that is equal on paper could still fail.
        for (std::size_t k = 0; k < 3; ++k)
            e[k] = {re[k] * p.real() - im[k] * p.imag(), re[k] * p.imag() + im[k] * p.real()};
        harmonics.push_back(e);
    }
    EXPECT_TRUE(same(harmonics, computed<Complex>("/mesh/rotor", "harmonic-periodic-skew-1", 3)));
}

// A sector pair: N passages on is the array itself bit for bit, phase
// included (integer nodal diameter), and N + k passages on is k on.
TEST_F(PeriodicImages, SectorImagesAreExactlyPeriodicOverAWholeTurn) {
    // With n = 1 one passage is already a whole turn, so the images for 1, -1 and 2 passages must
    // all be the source.
    for (const int n : {1, 2, 3, 7, 36}) {
        SCOPED_TRACE(n);
        const std::string name = "row" + std::to_string(n);
        // The nodal diameter of 3 makes the phase over n passages three full cycles, so the
        // harmonic returns to itself together with the geometry.
        geomutil::declarePeriodicPair(PeriodicPair::sector(name, skewAxis, offCentre, n, 3));
        // For n = 1 this list is {1, -1, 2, 1}: the same turn may be given twice in one call.
        setPeriodicImageRecipes(name, "/mesh/rotor", {"centroid", "velocity", "harmonic"}, {n, -n, n + 1, 1});
        for (const char* array : {"centroid", "velocity"}) {
            const std::vector<Real> source = stored<Real>(std::string("/mesh/rotor/") + array);
            EXPECT_TRUE(same(source, computed<Real>("/mesh/rotor", periodicImageName(array, name, n), 3)));
            EXPECT_TRUE(same(source, computed<Real>("/mesh/rotor", periodicImageName(array, name, -n), 3)));
            // Compares two images with each other, not with a matrix: n + 1 passages must reduce
            // to one passage before any rounding, or the last bits would differ.
            EXPECT_TRUE(same(computed<Real>("/mesh/rotor", periodicImageName(array, name, 1), 3),
                             computed<Real>("/mesh/rotor", periodicImageName(array, name, n + 1), 3)));
        }
        EXPECT_TRUE(same(stored<Complex>("/mesh/rotor/harmonic"),
                         computed<Complex>("/mesh/rotor", periodicImageName("harmonic", name, n), 3)));
        EXPECT_TRUE(same(computed<Complex>("/mesh/rotor", periodicImageName("harmonic", name, 1), 3),
                         computed<Complex>("/mesh/rotor", periodicImageName("harmonic", name, n + 1), 3)));
    }
}

// N successive one-passage images (each the image of the one before, read
// through the store) come back to the source: within 8 ulp of each point's
// distance from the axis, and the axial coordinate exactly.
TEST_F(PeriodicImages, NSuccessiveImagesComposeToTheIdentity) {
    // Kept over all values of n, so the figure printed at the end is the worst of the whole test.
    double worst = 0.0;
    for (const int n : {2, 3, 4, 5, 6, 8, 12, 16, 24, 36}) {
        SCOPED_TRACE(n);
        const std::string name = "chain" + std::to_string(n);
        geomutil::declarePeriodicPair(PeriodicPair::sector(name, Real(0.0, 0.0, 1.0), Real(), n));
        std::string array = "node-coord";
        // Every round registers an image whose source is the image of the round before, so the
        // name grows by one suffix each time: "node-coord-periodic-chain2-1", then
        // "node-coord-periodic-chain2-1-periodic-chain2-1". The order matters, because a source
        // must be catalogued before an image of it can be set up, and the previous call has just
        // catalogued it.
        for (int step = 0; step < n; ++step) {
            setPeriodicImageRecipes(name, "/mesh/nodes", {array}, {1});
            array = periodicImageName(array, name, 1);
        }
        const std::vector<Real> source = stored<Real>("/mesh/nodes/node-coord");
        // Only the last image is requested; computing it pulls in the whole chain of n images
        // through their recipes.
        const std::vector<Real> back = computed<Real>("/mesh/nodes", array, source.size());
        ASSERT_EQ(back.size(), source.size());
        for (std::size_t i = 0; i < source.size(); ++i) {
            // The distance from the z axis, about which these sectors turn. It is a divisor below,
            // so the fixture's nodes must lie off the axis: a node on it would give 0 / 0, and a
            // NaN fails the bound.
            const double radius = std::sqrt(source[i][0] * source[i][0] + source[i][1] * source[i][1]);
            for (std::size_t k = 0; k < 3; ++k) {
                const double ulps = std::abs(back[i][k] - source[i][k]) / (DBL_EPSILON * radius);
                worst = std::max(worst, ulps);
                // The turn is about z, so z must not pick up even a rounding error; equality is
                // asked for here in addition to the bound.
                if (k == 2) {
                    EXPECT_EQ(back[i][k], source[i][k]) << "node " << i;
                }
                EXPECT_LE(ulps, 8.0) << "node " << i << " component " << k;
            }
        }
    }
    std::cout << "worst error after N one-passage images: " << worst << " ulp of the radius\n";
}

// Scalars ("TensorType" "Scalar") have no direction: a real one is copied,
// a complex harmonic multiplied by its phase factor (one rounded product),
// and a whole turn of a sector gives the source back bit for bit.
TEST_F(PeriodicImages, ScalarsAreCopiedAndComplexOnesShiftedByTheirPhase) {
    // The -0.0 makes the bit comparison count: == treats it as equal to 0.0, so only the bits show
    // whether the sign survived the copy.
    const std::vector<double> pressure = {1.5, -0.0, 3.25};
    const std::vector<std::complex<double>> wave = {{1.0, -2.0}, {0.5, 0.25}, {-3.0, 0.0}};
    putArray("/mesh/rotor/pressure", pressure);
    putArray("/mesh/rotor/pressure-h2", wave);
    // The catalogue entries must exist before setPeriodicImageRecipes is called, which throws for
    // a variable that has none. The entry also says whether the array is a scalar and whether it
    // is real or complex.
    Database db;
    for (const char* name : {"pressure", "pressure-h2"}) {
        const std::string entry = std::string("/Variables/mesh/rotor/") + name;
        db.makeDirAndParents(entry);
        db.get<std::string>(entry + "/TensorType") = "Scalar";
        db.get<std::string>(entry + "/DataType") = std::string(name) == "pressure" ? "Real" : "Complex";
        db.get<std::string>(entry + "/QuantityType") = "Pressure";
    }
    // Index 2 doubles the phase of each passage. It is set on the complex array only; the real one
    // has no harmonic index and gets no phase.
    db.get<int>("/Variables/mesh/rotor/pressure-h2/HarmonicIndex") = 2;
    geomutil::declarePeriodicPair(PeriodicPair::sector("scalars", skewAxis, offCentre, 5, 2));
    setPeriodicImageRecipes("scalars", "/mesh/rotor", {"pressure", "pressure-h2"}, {1, 3, 5});

    for (const int k : {1, 3, 5}) {
        SCOPED_TRACE(k);
        const std::vector<double> image = computed<double>("/mesh/rotor", periodicImageName("pressure", "scalars", k), 3);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(image[i]), std::bit_cast<std::uint64_t>(pressure[i])) << i;
        // The arguments are harmonic index 2, nodal diameter 2, 5 passages and k passages on. At k
        // = 5 the phase has gone through 2 * 2 = 4 full cycles.
        const std::complex<double> p = geomutil::sectorPhaseLag(2, 2, 5, k);
        const std::vector<std::complex<double>> shifted =
            computed<std::complex<double>>("/mesh/rotor", periodicImageName("pressure-h2", "scalars", k), 3);
        for (std::size_t i = 0; i < 3; ++i) {
            // For the whole turn the expected value is the source itself and not a product with
            // the factor, so an image that is merely very close is refused.
            const std::complex<double> e =
                k == 5 ? wave[i]
                       : std::complex<double>(wave[i].real() * p.real() - wave[i].imag() * p.imag(),
                                              wave[i].real() * p.imag() + wave[i].imag() * p.real());
            EXPECT_EQ(std::bit_cast<std::uint64_t>(shifted[i].real()), std::bit_cast<std::uint64_t>(e.real())) << i;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(shifted[i].imag()), std::bit_cast<std::uint64_t>(e.imag())) << i;
        }
    }
}

// Tensors cross the pair as R T R^T: against the matrix of the whole angle,
// and bit for bit rotateTensor with R's columns the basis vectors turned by
// the pair's own map; complex ones times their phase factor; a whole turn of
// a sector gives the source back bit for bit.
TEST_F(PeriodicImages, TensorsAreTurnedOnBothSidesAndHarmonicOnesShifted) {
    using Tensor = SquareTensor<double, 3>;
    using ComplexTensor = SquareTensor<std::complex<double>, 3>;
    using Symm = SymmTensor<double, 3>;
    using ComplexSymm = SymmTensor<std::complex<double>, 3>;
    std::vector<Tensor> stress;
    std::vector<ComplexTensor> wave;
    std::vector<Symm> strain;
    std::vector<ComplexSymm> symmWave;
    for (int e = 0; e < 3; ++e) {
        Tensor t;
        ComplexTensor c;
        Symm s;
        ComplexSymm cs;
        for (std::size_t k = 0; k < 9; ++k) {
            // Unsymmetric on purpose of the check: in element 0, component 1 is -0.8 and component
            // 3 is -0.2. Swapped indices, or a rotation transposed on one side, therefore change
            // the result.
            t[k] = 0.3 * double(k) - 1.1 + e;
            c[k] = {t[k], 0.7 - 0.2 * double(k) * e};
        }
        // A symmetric tensor stores six components, not nine. In element 0 they run 1, 1/2, 1/3
        // down to 1/6, all different, so a mix-up in the packed order shows.
        for (std::size_t k = 0; k < 6; ++k) {
            s[k] = 1.0 / (1.0 + double(k) + e);
            cs[k] = {s[k], -0.5 * s[k] + 0.1 * e};
        }
        stress.push_back(t);
        wave.push_back(c);
        strain.push_back(s);
        symmWave.push_back(cs);
    }
    putArray("/mesh/rotor/stress", stress);
    putArray("/mesh/rotor/stress-h1", wave);
    putArray("/mesh/rotor/strain", strain);
    putArray("/mesh/rotor/strain-h1", symmWave);
    Database db;
    struct Entry {
        const char* name;
        const char* tensorType;
        const char* dataType;
    };
    for (const Entry& e : {Entry{"stress", "Tensor", "Real"}, Entry{"stress-h1", "Tensor", "Complex"},
                           Entry{"strain", "SymmTensor", "Real"}, Entry{"strain-h1", "SymmTensor", "Complex"}}) {
        const std::string entry = std::string("/Variables/mesh/rotor/") + e.name;
        db.makeDirAndParents(entry);
        db.get<std::string>(entry + "/TensorType") = e.tensorType;
        db.get<std::string>(entry + "/DataType") = e.dataType;
        db.get<std::string>(entry + "/QuantityType") = "Stress";
        if (std::string(e.dataType) == "Complex") db.get<int>(entry + "/HarmonicIndex") = 1;
    }
    const PeriodicPair pair = PeriodicPair::sector("tensors", skewAxis, offCentre, 9, 4);
    geomutil::declarePeriodicPair(pair);
    setPeriodicImageRecipes("tensors", "/mesh/rotor", {"stress", "stress-h1", "strain", "strain-h1"}, {1, 2, 9});

    // The image of basis vector j under the bare rotation is column j of its matrix. Building r
    // from the pair's own map, and not with rotationAbout, gives the rounded entries that the bit
    // comparison depends on.
    PeriodicPair aboutOrigin = pair;
    aboutOrigin.centre = Real();
    SquareTensor<double, 3> r;
    for (std::size_t j = 0; j < 3; ++j) {
        Real e(0.0, 0.0, 0.0);
        e[j] = 1.0;
        const Real column = aboutOrigin.mapToA(e);
        for (std::size_t i = 0; i < 3; ++i) r(i, j) = column[i];
    }
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    const std::complex<double> p = geomutil::sectorPhaseLag(1, 4, 9, 1);
    // Applied to one component after the tensor has been turned on both sides. The order is part
    // of what is checked, since doing the phase first would round differently.
    const auto shifted = [&](std::complex<double> u) {
        return std::complex<double>(u.real() * p.real() - u.imag() * p.imag(), u.real() * p.imag() + u.imag() * p.real());
    };
    // Reads the four images with literal names, one for each combination of full or symmetric
    // storage with real or complex elements.
    const std::vector<Tensor> one = computed<Tensor>("/mesh/rotor", "stress-periodic-tensors-1", 3);
    const std::vector<ComplexTensor> oneWave = computed<ComplexTensor>("/mesh/rotor", "stress-h1-periodic-tensors-1", 3);
    const std::vector<Symm> oneStrain = computed<Symm>("/mesh/rotor", "strain-periodic-tensors-1", 3);
    const std::vector<ComplexSymm> oneSymmWave = computed<ComplexSymm>("/mesh/rotor", "strain-h1-periodic-tensors-1", 3);
    for (std::size_t e = 0; e < 3; ++e) {
        const Tensor t = geomutil::rotateTensor(r, stress[e]);
        const ComplexTensor c = geomutil::rotateTensor(r, wave[e]);
        const Symm s = geomutil::rotateTensor(r, strain[e]);
        const ComplexSymm cs = geomutil::rotateTensor(r, symmWave[e]);
        for (std::size_t k = 0; k < 9; ++k) {
            EXPECT_EQ(bits(one[e][k]), bits(t[k])) << e << " " << k;
            EXPECT_EQ(bits(oneWave[e][k].real()), bits(shifted(c[k]).real())) << e << " " << k;
            EXPECT_EQ(bits(oneWave[e][k].imag()), bits(shifted(c[k]).imag())) << e << " " << k;
        }
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(bits(oneStrain[e][k]), bits(s[k])) << e << " " << k;
            EXPECT_EQ(bits(oneSymmWave[e][k].real()), bits(shifted(cs[k]).real())) << e << " " << k;
            EXPECT_EQ(bits(oneSymmWave[e][k].imag()), bits(shifted(cs[k]).imag())) << e << " " << k;
        }
    }

    // Two passages on against M T M^T, M made from the axis and twice the pitch.
    const SquareTensor<double, 3> m = rotationAbout(skewAxis, 2.0 * (2.0 * std::numbers::pi / 9.0));
    const std::vector<Tensor> two = computed<Tensor>("/mesh/rotor", "stress-periodic-tensors-2", 3);
    const std::vector<Symm> twoStrain = computed<Symm>("/mesh/rotor", "strain-periodic-tensors-2", 3);
    for (std::size_t e = 0; e < 3; ++e)
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) {
                // Component (i, j) is the sum of m(i, a) T(a, b) m(j, b) over a and b. The second
                // matrix is read by row j, which is the transpose at work. The symmetric tensor
                // goes through the same full sum, using its (a, b) access.
                double expected = 0.0;
                double expectedSymm = 0.0;
                for (std::size_t a = 0; a < 3; ++a)
                    for (std::size_t b = 0; b < 3; ++b) {
                        expected += m(i, a) * stress[e](a, b) * m(j, b);
                        expectedSymm += m(i, a) * strain[e](a, b) * m(j, b);
                    }
                // The largest stress entry is 0.3 * 8 - 1.1 + 2 = 3.3, so the factor 4 scales the
                // allowance to the data. The strains are at most 1 and need no factor.
                EXPECT_NEAR(two[e](i, j), expected, 1e-14 * 4.0) << e << " " << i << j;
                EXPECT_NEAR(twoStrain[e](i, j), expectedSymm, 1e-14) << e << " " << i << j;
            }

    // Nine passages on: the source itself.
    const std::vector<Tensor> whole = computed<Tensor>("/mesh/rotor", "stress-periodic-tensors-9", 3);
    const std::vector<ComplexSymm> wholeWave = computed<ComplexSymm>("/mesh/rotor", "strain-h1-periodic-tensors-9", 3);
    for (std::size_t e = 0; e < 3; ++e) {
        for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(bits(whole[e][k]), bits(stress[e][k]));
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(bits(wholeWave[e][k].real()), bits(symmWave[e][k].real()));
            EXPECT_EQ(bits(wholeWave[e][k].imag()), bits(symmWave[e][k].imag()));
        }
    }
}

// Tracking: a changed source, and the pair declared again, compute the image
// again; a read with nothing changed does not.
TEST_F(PeriodicImages, FollowTheirSourceAndThePairsDeclaration) {
    geomutil::declarePeriodicPair(PeriodicPair::rotation("moving", skewAxis, offCentre, 0.4));
    setPeriodicImageRecipes("moving", "/mesh/rotor", {"velocity"}, {1});
    const std::string image = "velocity-periodic-moving-1";
    const std::vector<Real> first = computed<Real>("/mesh/rotor", image, 3);
    Database db;
    // This lookup does not compute anything, so it shows the stamp the previous read left behind.
    // An equal stamp after the next read means that the recipe did not run again.
    const std::uint64_t stamp = db.find<Elements<Real>>("/mesh/rotor/" + image, 0, false).item->stamp;
    computed<Real>("/mesh/rotor", image, 3);
    EXPECT_EQ(db.find<Elements<Real>>("/mesh/rotor/" + image, 0, false).item->stamp, stamp) << "computed again for nothing";

    // Declaring the same name with the opposite angle replaces the pair. The recipe is not set
    // again: it finds the pair by name, so the next read must turn the other way.
    geomutil::declarePeriodicPair(PeriodicPair::rotation("moving", skewAxis, offCentre, -0.4));
    const std::vector<Real> back = computed<Real>("/mesh/rotor", image, 3);
    const std::vector<Real> source = stored<Real>("/mesh/rotor/velocity");
    const SquareTensor<double, 3> m = rotationAbout(skewAxis, -0.4);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(near(rotated(m, source[i]), back[i], scaleOf(source[i]), 1e-14));

    {
        // The block ends the handle's life before the array is marked as changed and read again.
        const ArrayHandle<Elements<Real>> velocity = db.find<Elements<Real>>("/mesh/rotor/velocity", 0, false);
        velocity->data[0] = Real(1.0, 0.0, 0.0);
    }
    // The write above went straight into the elements, so touch is what tells the store that the
    // source is newer than the image. Without it the next read could return the old values.
    db.touch("/mesh/rotor/velocity");
    EXPECT_TRUE(near(rotated(m, Real(1.0, 0.0, 0.0)), computed<Real>("/mesh/rotor", image, 3)[0], 1.0, 1e-14));
}

TEST_F(PeriodicImages, CatalogueEntryDescribesTheImage) {
    // No image is read in this test, so everything checked below is written by the call itself,
    // for each variable combined with each number of turns.
    setPeriodicImageRecipes("row", "/mesh/rotor", {"harmonic", "centroid"}, {2, -1});
    Database db;
    struct Expected {
        const char* entry;
        const char* dataType;
        const char* quantity;
        const char* frame;
        const char* source;
        int turns;
        bool harmonic;
    };
    // A negative count follows the separating dash, hence the double dash in "row--1". The sign
    // picks the frame, B-to-A for turns on and A-to-B for turns back, while the size of the count
    // appears only in the name and in "PeriodicTurns".
    const Expected expected[] = {
        {"harmonic-periodic-row-2", "Complex", "Pressure", "row-periodic-B-to-A", "harmonic", 2, true},
        {"harmonic-periodic-row--1", "Complex", "Pressure", "row-periodic-A-to-B", "harmonic", -1, true},
        {"centroid-periodic-row-2", "Real", "Unspecified", "row-periodic-B-to-A", "centroid", 2, false},
        {"centroid-periodic-row--1", "Real", "Unspecified", "row-periodic-A-to-B", "centroid", -1, false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.entry);
        const std::string entry = std::string("/Variables/mesh/rotor/") + e.entry;
        EXPECT_EQ(db.find<std::string>(entry + "/TensorType"), "Vector");
        EXPECT_EQ(db.find<std::string>(entry + "/DataType"), e.dataType);
        EXPECT_EQ(db.find<std::string>(entry + "/QuantityType"), e.quantity);
        EXPECT_EQ(db.find<std::string>(entry + "/ReferenceFrame"), e.frame);
        EXPECT_EQ(db.find<std::string>(entry + "/ReferenceSourceVariable"), e.source);
        EXPECT_EQ(db.find<std::string>(entry + "/PeriodicPair"), "row");
        EXPECT_EQ(db.find<int>(entry + "/PeriodicTurns"), e.turns);
        // Checks absence as well as presence: an image of a real array must not gain a harmonic
        // index.
        EXPECT_EQ(db.exists(entry + "/HarmonicIndex"), e.harmonic);
        EXPECT_TRUE(db.exists(std::string("/mesh/rotor/recipe/") + e.entry));
    }
}

// E is named by the caller and F is deduced. An exception of another type is not caught here and
// reaches GoogleTest, which fails the test.
template <class E, class F>
void expectMessage(F f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "nothing thrown; expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.what(), message);
    }
}

// The slash is refused at each entry point tried here: setting recipes, the sector and translation
// factories, and the declaration of a pair filled in by hand.
TEST_F(PeriodicImages, RefuseWhatCannotBeAnImage) {
    expectMessage<std::invalid_argument>(
        [] { setPeriodicImageRecipes("a/b", "/mesh/rotor", {"velocity"}, {1}); },
        "periodic pair \"a/b\": the name becomes part of array names in a zone, so it must not contain \"/\"");
    expectMessage<std::invalid_argument>(
        [] { PeriodicPair::sector("a/b", Real(0.0, 0.0, 1.0), Real(), 4); },
        "periodic pair \"a/b\": the name becomes part of array names in a zone, so it must not contain \"/\"");
    expectMessage<std::invalid_argument>(
        [] { PeriodicPair::translation("x/", Real(1.0, 0.0, 0.0)); },
        "periodic pair \"x/\": the name becomes part of array names in a zone, so it must not contain \"/\"");
    expectMessage<std::invalid_argument>(
        [] {
            // Built field by field, so no factory has seen the name and declarePeriodicPair has to
            // check it itself.
            PeriodicPair p;
            p.name = "/hand-made";
            geomutil::declarePeriodicPair(p);
        },
        "periodic pair \"/hand-made\": the name becomes part of array names in a zone, so it must not contain \"/\"");
    // The valid 1 comes before the refused 0, so a call that wrote as it went would leave the
    // first image behind. The lookup below shows that all the turns are checked before anything is
    // written.
    expectMessage<std::invalid_argument>(
        [] { setPeriodicImageRecipes("row", "/mesh/rotor", {"velocity"}, {1, 0}); },
        "periodic pair \"row\": 0 turns would be the array itself; give turns other than 0");
    Database db;
    EXPECT_FALSE(db.exists("/mesh/rotor/recipe/velocity-periodic-row-1")) << "a refused call wrote something";

    // Setting up recipes for an undeclared pair is accepted; the error comes when the image is
    // read, because the pair is looked up only then.
    setPeriodicImageRecipes("never-declared", "/mesh/rotor", {"velocity"}, {1});
    expectMessage<std::out_of_range>(
        [] { computed<Real>("/mesh/rotor", "velocity-periodic-never-declared-1", 3); },
        "periodic pair \"never-declared\" is not declared: the image /mesh/rotor/velocity-periodic-never-declared-1 "
        "is computed with it; declare the pair with declarePeriodicPair");
    EXPECT_THROW(setPeriodicImageRecipes("row", "/mesh/rotor", {"uncatalogued"}, {1}), Database::NotFound);
}

// The check on two zones' points in the store: a matching pair passes and
// nodes on the axis map onto themselves exactly; a wrong angle is reported
// with the worst point.
TEST_F(PeriodicImages, CheckRunsOnTheZonesPointsStraightFromTheStore) {
    const PeriodicPair pair = PeriodicPair::sector("blade", Real(0.0, 0.0, 1.0), Real(), 8);
    // The first two points lie on the axis, one with a negative zero in x, and the other two at
    // radius 1 and 2. Index 3 is thus the farthest out, which the wrong-angle check relies on.
    std::vector<Real> sideB = {{0.0, 0.0, 0.5}, {-0.0, 0.0, -2.0}, {1.0, 0.0, 0.25}, {2.0, 0.0, 1.0}};
    std::vector<Real> sideA;
    // Side A is made with the pair's own map, so the check repeats the same arithmetic and even a
    // tolerance of 0.0 must pass.
    for (const Real& x : sideB) sideA.push_back(pair.mapToA(x));
    Database db;
    db.makeDirAndParents("/mesh/side-a");
    db.makeDirAndParents("/mesh/side-b");
    putArray("/mesh/side-a/node-coord", sideA);
    putArray("/mesh/side-b/node-coord", sideB);
    const geomutil::PeriodicMismatch m =
        geomutil::checkPeriodicPair(pair, "/mesh/side-a", "/mesh/side-b", "node-coord", 0.0);
    EXPECT_EQ(m.pairsChecked, 4u);
    EXPECT_EQ(m.distance, 0.0);
    // A distance of 0.0 cannot tell 0.0 from -0.0, so the signs of the on-axis points are compared
    // separately.
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(std::signbit(sideA[i][k]), std::signbit(sideB[i][k])) << "on-axis node " << i;
    EXPECT_TRUE(same(std::vector<Real>(sideB.begin(), sideB.begin() + 2), std::vector<Real>(sideA.begin(), sideA.begin() + 2)));

    // Nine passages give a pitch of 40 degrees where the points are 45 apart. The error is a chord
    // of 2 r sin(2.5 degrees), about 0.087 at radius 1 and 0.174 at radius 2, so index 3 is the
    // worst.
    const PeriodicPair wrong = PeriodicPair::sector("blade", Real(0.0, 0.0, 1.0), Real(), 9);
    try {
        geomutil::checkPeriodicPair(wrong, "/mesh/side-a", "/mesh/side-b", "node-coord", 1e-9);
        ADD_FAILURE() << "a wrong angle passed";
    } catch (const geomutil::PeriodicPairMismatch& e) {
        EXPECT_EQ(e.mismatch().indexB, 3u) << "the point farthest from the axis is the worst";
    }
    // Pairs points that do not belong together, for instance an on-axis point with the one at
    // radius 2, so the distance is far above 0.5. The measuring function reports this as a result
    // and does not throw, unlike checkPeriodicPair.
    const std::vector<std::size_t> reversed = {3, 2, 1, 0};
    EXPECT_GT(geomutil::measurePeriodicMismatch(pair, "/mesh/side-a", "/mesh/side-b", "node-coord", reversed).distance, 0.5);
    expectMessage<std::invalid_argument>(
        [&] { geomutil::measurePeriodicMismatch(pair, "/mesh/side-a", "/mesh/side-b", "node-coord", {0, 1}); },
        "periodic pair \"blade\": the pairing has 2 entries, but side B (/mesh/side-b/node-coord) has 4 points");
    EXPECT_THROW(geomutil::measurePeriodicMismatch(pair, "/mesh/side-a", "/mesh/nowhere", "node-coord"), Database::NotFound);
}

}  // namespace
}  // namespace recipes_test
