// The recipe loops against the transform's own members, bit for bit, on
// random elements mixed with signed zeros, subnormals, infinities and NaNs;
// and against the frame's matrix and origin, so that a loop that turns the
// wrong way or drops the offset cannot pass by agreeing with a transform
// asked for the same way. Set GEOMUTIL_TEST_SEED to repeat a run.
#include "MeshFixture.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>

namespace recipes_test {
namespace {

std::uint64_t testSeed() {
    if (const char* text = std::getenv("GEOMUTIL_TEST_SEED")) return std::strtoull(text, nullptr, 10);
    return std::random_device()();
}

class ArrayTransforms : public MeshFixture {
protected:
    static constexpr std::size_t n = 4096;

    void SetUp() override {
        MeshFixture::SetUp();
        const std::uint64_t seed = testSeed();
        std::cout << "GEOMUTIL_TEST_SEED=" << seed << "\n";
        RecordProperty("seed", std::to_string(seed));
        random.seed(seed);
        defineFrame("tilt", {rotationAbout(Real(0.48, -0.6, 0.64), 2.3), Real(-3.5, 0.25, 1e-3)});

        Database db;
        db.makeDirAndParents("/bits");
        db.get<std::uint64_t>("/bits/size") = n;
        putArray("/bits/centroid", reals());
        putArray("/bits/area", reals());
        putArray("/bits/velocity", reals());
        putArray("/bits/vback-frame-tilt", reals());
        putArray("/bits/harmonic", complexes());
        putArray("/bits/hback-frame-tilt", complexes());
        for (const char* real : {"velocity", "vback"}) catalogue("/bits", real, "Real", "Velocity", std::nullopt);
        for (const char* complex : {"harmonic", "hback"}) catalogue("/bits", complex, "Complex", "Pressure", 2);
        setFaceZoneTransformationRecipes<double>("/bits", {{"tilt", {"velocity", "harmonic"}}},
                                                           {{"tilt", {"vback", "hback"}}});
    }

    double scalar() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        constexpr double special[] = {0.0, -0.0, std::numeric_limits<double>::denorm_min(),
                                      -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min() / 3,
                                      -std::numeric_limits<double>::min() / 7, inf, -inf,
                                      std::numeric_limits<double>::quiet_NaN(), 1e300, -1e-300,
                                      std::numeric_limits<double>::max()};
        if (std::uniform_int_distribution<int>(0, 3)(random) == 0)
            return special[std::uniform_int_distribution<std::size_t>(0, std::size(special) - 1)(random)];
        return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(random),
                          std::uniform_int_distribution<int>(-80, 80)(random));
    }

    std::vector<Real> reals() {
        std::vector<Real> out(n);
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
    EXPECT_TRUE(sameBits(mappedPositions(toFrame("tilt", true), source), actual));
    EXPECT_TRUE(mappedAsDefined(definitionOf("tilt"), Mapping::positionsToFrame, source, actual));
}

TEST_F(ArrayTransforms, VectorsToFrameMatchTransformVariable) {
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
