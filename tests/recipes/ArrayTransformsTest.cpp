// The recipe loops against the transform's own members, bit for bit, on
// random elements mixed with signed zeros, subnormals, infinities and NaNs;
// and against the frame's matrix and origin, so that a loop that turns the
// wrong way or drops the offset cannot pass by agreeing with a transform
// asked for the same way. Set GEOMUTIL_TEST_SEED to repeat a run.
#include "MeshFixture.h"
#include "RandomScalars.h"

#include <random>

namespace recipes_test {
namespace {

// Fills one zone with random arrays and registers recipes in both directions for the frame "tilt".
// Each test reads a stored source, has the recipe compute its mapped variant, and checks that
// result in two independent ways.
class ArrayTransforms : public MeshFixture {
protected:
    // Shared by the stored arrays, the zone's size entry and the length asked of each computed
    // array; these have to agree.
    static constexpr std::size_t n = 4096;

    void SetUp() override {
        MeshFixture::SetUp();
        const std::uint64_t seed = testSeed();
        // Recorded with the test's result, so that a failing run can be repeated with the same
        // seed.
        RecordProperty("seed", std::to_string(seed));
        // Must come before the arrays are filled, as they draw from this engine. The draws are
        // consecutive, so adding or reordering an array changes the values of those after it.
        random.seed(seed);
        // The axis has unit length (0.2304 + 0.36 + 0.4096 = 1) and lies along no coordinate axis,
        // so the turn mixes all three components. The offset is nonzero in each component, so
        // dropping any part of it shows.
        defineFrame("tilt", {rotationAbout(Real(0.48, -0.6, 0.64), 2.3), Real(-3.5, 0.25, 1e-3)});

        Database db;
        db.makeDirAndParents("/bits");
        db.get<std::uint64_t>("/bits/size") = n;
        putArray("/bits/centroid", reals());
        putArray("/bits/area", reals());
        putArray("/bits/velocity", reals());
        // For the way back the input is the array carrying the frame's suffix, and the recipe
        // produces the one with the bare name.
        putArray("/bits/vback-frame-tilt", reals());
        putArray("/bits/harmonic", complexes());
        putArray("/bits/hback-frame-tilt", complexes());
        for (const char* real : {"velocity", "vback"}) catalogue("/bits", real, "Real", "Velocity", std::nullopt);
        for (const char* complex : {"harmonic", "hback"}) catalogue("/bits", complex, "Complex", "Pressure", 2);
        // The first list names the arrays mapped to the frame, the second those mapped back from
        // it. Centroid and area are in neither, yet the tests read their frame variants too.
        setFaceZoneTransformationRecipes<double>("/bits", {{"tilt", {"velocity", "harmonic"}}},
                                                           {{"tilt", {"vback", "hback"}}});
    }

    double scalar() { return randomScalar(random); }

    std::vector<Real> reals() {
        std::vector<Real> out(n);
        // Each component is drawn on its own, so special values can meet ordinary ones within one
        // vector.
        for (Real& v : out) v = Real(scalar(), scalar(), scalar());
        return out;
    }

    std::vector<Complex> complexes() {
        std::vector<Complex> out(n);
        for (Complex& c : out)
            for (int k = 0; k < 3; ++k) c[k] = std::complex<double>(scalar(), scalar());
        return out;
    }

    std::mt19937_64 random;
};

TEST_F(ArrayTransforms, PositionsMatchTransformPositionVector) {
    const std::vector<Real> source = stored<Real>("/bits/centroid");
    const std::vector<Real> actual = computed<Real>("/bits", "centroid-frame-tilt", n);
    // Compares bits because == would reject equal NaNs and accept a zero of the wrong sign. The
    // flag is true here for positions, which take the frame's origin into account, and false in
    // the vector tests.
    EXPECT_TRUE(sameBits(mappedPositions(toFrame("tilt", true), source), actual));
    // Checks against the frame's definition instead of a registered transform, so an error shared
    // by recipe and transform is still caught.
    EXPECT_TRUE(mappedAsDefined(definitionOf("tilt"), Mapping::positionsToFrame, source, actual));
}

TEST_F(ArrayTransforms, VectorsToFrameMatchTransformVariable) {
    // Covers an array the recipes map unasked and one that was listed by name.
    for (const char* name : {"area", "velocity"}) {
        SCOPED_TRACE(name);
        const std::vector<Real> source = stored<Real>(std::string("/bits/") + name);
        const std::vector<Real> actual = computed<Real>("/bits", std::string(name) + "-frame-tilt", n);
        EXPECT_TRUE(sameBits(mappedVectors(toFrame("tilt", false), source), actual));
        EXPECT_TRUE(mappedAsDefined(definitionOf("tilt"), Mapping::vectorsToFrame, source, actual));
    }
}

TEST_F(ArrayTransforms, ComplexVectorsToFrameMatchTransformVariable) {
    const std::vector<Complex> source = stored<Complex>("/bits/harmonic");
    const std::vector<Complex> actual = computed<Complex>("/bits", "harmonic-frame-tilt", n);
    EXPECT_TRUE(sameBits(mappedVectors(toFrame("tilt", false), source), actual));
    EXPECT_TRUE(mappedAsDefined(definitionOf("tilt"), Mapping::vectorsToFrame, source, actual));
}

// The reverse direction, for real and complex arrays alike; only vectors are mapped back, so no
// position flag is needed.
TEST_F(ArrayTransforms, VectorsFromFrameMatchTransformVariable) {
    const std::vector<Real> source = stored<Real>("/bits/vback-frame-tilt");
    const std::vector<Real> actual = computed<Real>("/bits", "vback", n);
    EXPECT_TRUE(sameBits(mappedVectors(fromFrame("tilt"), source), actual));
    EXPECT_TRUE(mappedAsDefined(definitionOf("tilt"), Mapping::vectorsFromFrame, source, actual));

    const std::vector<Complex> complexSource = stored<Complex>("/bits/hback-frame-tilt");
    const std::vector<Complex> complexActual = computed<Complex>("/bits", "hback", n);
    EXPECT_TRUE(sameBits(mappedVectors(fromFrame("tilt"), complexSource), complexActual));
    EXPECT_TRUE(mappedAsDefined(definitionOf("tilt"), Mapping::vectorsFromFrame, complexSource, complexActual));
}

}  // namespace
}  // namespace recipes_test
