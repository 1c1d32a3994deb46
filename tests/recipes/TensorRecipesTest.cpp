// Tensor variables between frames: the recipe a variable gets by its
// "TensorType", the variants as R T R^T bit for bit, the way back, trace and
// determinant kept, tracking, and the element type errors.
#include "MeshFixture.h"
#include "RandomScalars.h"

#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/TensorTransform.h>
#include <Kernel/Containers/TypeName.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace recipes_test {
namespace {

using RealTensor = SquareTensor<double, 3>;
using ComplexTensor = SquareTensor<std::complex<double>, 3>;
using RealSymm = SymmTensor<double, 3>;
using ComplexSymm = SymmTensor<std::complex<double>, 3>;

constexpr const char* zone = "/mesh/stator-interface";  // a face zone without a solver node zone
constexpr std::size_t count = 37;                        // odd: every path's partial group

// The components of an element as doubles, in storage order.
template <class E>
std::vector<double> doublesOf(const E& e) {
    // Works for element types made of doubles alone: a complex component counts as two, real part
    // first, so the comparisons below can run over plain doubles.
    std::vector<double> d(sizeof(E) / sizeof(double));
    std::memcpy(d.data(), static_cast<const void*>(&e), sizeof(E));
    return d;
}

template <class E>
E fromDoubles(const std::vector<double>& d) {
    E e;
    std::memcpy(static_cast<void*>(&e), d.data(), sizeof(E));
    return e;
}

template <class E>
std::vector<E> randomTensors(std::mt19937_64& rng, std::size_t n, bool specials) {
    // Without specials a component is a mantissa in [1, 2) times a power of two from 1/8 to 8,
    // with a random sign: 1.5 and exponent 3 give 12 or -12. Magnitudes thus stay between 0.125
    // and 16, so no norm is zero where the tests below divide by it.
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-3, 3);
    std::vector<E> out;
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<double> d(sizeof(E) / sizeof(double));
        for (double& x : d)
            x = specials ? randomScalar(rng) : std::ldexp(mantissa(rng), exponent(rng)) * (rng() % 2 ? 1 : -1);
        out.push_back(fromDoubles<E>(d));
    }
    return out;
}

// Bit for bit, or a NaN where `expected` holds one.
template <class E>
::testing::AssertionResult sameTensors(const std::vector<E>& expected, const std::vector<E>& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes " << expected.size() << " and " << actual.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::vector<double> e = doublesOf(expected[i]), a = doublesOf(actual[i]);
        for (std::size_t k = 0; k < e.size(); ++k) {
            // A NaN matches a NaN of whatever payload, but comparing bits otherwise keeps 0.0 and
            // -0.0 apart, which == would not; a NaN where a number was expected fails too.
            const bool same = std::isnan(e[k]) ? std::isnan(a[k])
                                               : std::bit_cast<std::uint64_t>(e[k]) == std::bit_cast<std::uint64_t>(a[k]);
            if (!same)
                return ::testing::AssertionFailure()
                       << "element " << i << " double " << k << ": expected " << e[k] << ", got " << a[k];
        }
    }
    return ::testing::AssertionSuccess();
}

template <class E>
std::vector<E> rotatedAll(const RealTensor& r, const std::vector<E>& values) {
    std::vector<E> out;
    for (const E& v : values) out.push_back(geomutil::rotateTensor(r, v));
    return out;
}

class TensorRecipes : public MeshFixture {
public:
    // For the helpers below, which run in the tests' bodies.
    using MeshFixture::computed;
    using MeshFixture::putArray;

    // A variable of the zone holding `values`, catalogued with `tensorType`.
    template <class E>
    static void putVariable(const std::string& name, const char* tensorType, const char* dataType,
                            const std::vector<E>& values) {
        // The recipe setters choose by the catalogue, so array and entry must agree on the element
        // type. The "TensorType" is written after catalogue(), so it replaces whatever that call
        // stored there.
        putArray(std::string(zone) + "/" + name, values);
        catalogue(zone, name, dataType, "Stress", std::nullopt);
        Database().get<std::string>(std::string("/Variables") + zone + "/" + name + "/TensorType") = tensorType;
    }

    static RealTensor matrixToFrame(const std::string& frame) {
        return geomutil::rotationMatrixOf(toFrame(frame, false));
    }
    static RealTensor matrixFromFrame(const std::string& frame) {
        return geomutil::rotationMatrixOf(fromFrame(frame));
    }

    // GoogleTest builds a new fixture object for each test, so each test starts its own generator
    // from testSeed(), whichever tests ran before.
    std::mt19937_64 rng{testSeed()};
};

// Each tensor kind, declared to every frame of the fixture: its variant is
// rotateTensor with the matrix of the frame's transform, element by element,
// special values included; and the variant's entry has the variable's type
// description.
template <class E>
void checkVariants(TensorRecipes& self, std::mt19937_64& rng, const char* tensorType, const char* dataType) {
    const std::string name = std::string("stress-") + tensorType + "-" + dataType;
    const std::vector<E> values = randomTensors<E>(rng, count, true);
    self.putVariable(name, tensorType, dataType, values);
    for (const char* frame : {"rotor", "spin", "quarter"}) {
        setFaceZoneTransformationRecipes<double>(zone, {{frame, {name}}}, {});
        const std::string variant = name + "-frame-" + frame;
        EXPECT_TRUE(sameTensors(rotatedAll(self.matrixToFrame(frame), values), self.computed<E>(zone, variant, count)))
            << variant;
        Database db;
        const std::string entry = std::string("/Variables") + zone + "/" + variant;
        EXPECT_EQ(db.find<std::string>(entry + "/TensorType"), tensorType);
        EXPECT_EQ(db.find<std::string>(entry + "/DataType"), dataType);
        EXPECT_EQ(db.find<std::string>(entry + "/ReferenceFrame"), frame);
        EXPECT_EQ(db.find<std::string>(entry + "/ReferenceSourceVariable"), name);
    }
}

TEST_F(TensorRecipes, VariantsAreRotateTensorOfTheFramesMatrixBitForBit) {
    checkVariants<RealTensor>(*this, rng, "Tensor", "Real");
    checkVariants<ComplexTensor>(*this, rng, "Tensor", "Complex");
    checkVariants<RealSymm>(*this, rng, "SymmTensor", "Real");
    checkVariants<ComplexSymm>(*this, rng, "SymmTensor", "Complex");
}

// Into a frame and back: the way back takes exactly the transpose of the way
// in, and the tensor returns within a few epsilon of its norm.
template <class E>
void checkRoundTrip(TensorRecipes& self, std::mt19937_64& rng, const char* tensorType, const char* dataType) {
    const std::string name = std::string("stress-") + tensorType + "-" + dataType;
    const std::string back = name + "-back";
    const std::vector<E> values = randomTensors<E>(rng, count, false);
    self.putVariable(name, tensorType, dataType, values);
    // A second variable is needed for the way back: with one, the variable and its variant would
    // each be computed from the other. Only its type and catalogue entry matter here, as the
    // recipe overwrites the contents.
    self.putVariable(back, tensorType, dataType, std::vector<E>(count));
    // "back" is computed from its own variant, which holds the way in of "name".
    setFaceZoneTransformationRecipes<double>(zone, {{"rotor", {name}}}, {{"rotor", {back}}});
    // Hands the result of the way in to the way back: the source, its variant, a copy of that as
    // the variant of `back`, then `back` itself. Reading through computed() also finishes the way
    // in before the return starts.
    self.putArray(std::string(zone) + "/" + back + "-frame-rotor", self.computed<E>(zone, name + "-frame-rotor", count));
    const std::vector<E> returned = self.computed<E>(zone, back, count);
    double worst = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<double> a = doublesOf(values[i]), b = doublesOf(returned[i]);
        double norm = 0;
        // The error is measured against the Frobenius norm of the whole stored element, not
        // against the single component, because a rotation mixes components: a small one may take
        // on the rounding error of a large one.
        for (double x : a) norm += x * x;
        for (std::size_t k = 0; k < a.size(); ++k)
            worst = std::max(worst, std::abs(a[k] - b[k]) / (DBL_EPSILON * std::sqrt(norm)));
    }
    // For a tensor of norm 10 the bound of 8 allows a deviation of 8 * 2.2e-16 * 10, about
    // 1.8e-14, in any component.
    EXPECT_LE(worst, 8.0) << name;
}

TEST_F(TensorRecipes, IntoAFrameAndBackReturnsTheTensor) {
    for (const char* frame : {"rotor", "spin", "quarter"}) {
        // If the two matrices were each built from the frame's definition with their own rounding,
        // one might not quite be the transpose of the other; comparing out(i, j) with in(j, i) by
        // bits rules that out, down to the sign of a zero.
        const RealTensor in = matrixToFrame(frame), out = matrixFromFrame(frame);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(out(i, j)), std::bit_cast<std::uint64_t>(in(j, i)))
                    << frame << " (" << i << ", " << j << ")";
    }
    checkRoundTrip<RealTensor>(*this, rng, "Tensor", "Real");
    checkRoundTrip<ComplexTensor>(*this, rng, "Tensor", "Complex");
    checkRoundTrip<RealSymm>(*this, rng, "SymmTensor", "Real");
    checkRoundTrip<ComplexSymm>(*this, rng, "SymmTensor", "Complex");
}

// Trace and determinant, in long double.
long double traceOf(const RealTensor& t) { return (long double)t(0, 0) + t(1, 1) + t(2, 2); }
// Expansion along the first row. Each factor is widened before the first product, so where long
// double is wider than double the check adds little rounding of its own to the changes it
// measures.
long double determinantOf(const RealTensor& t) {
    const auto e = [&](int i, int j) { return (long double)t(i, j); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}
RealTensor fullOf(const RealTensor& t) { return t; }
// Writes out both halves of the symmetric tensor, so trace, determinant and norm use the same
// nine-component formulas for either kind, and an off-diagonal component counts twice in the norm.
RealTensor fullOf(const RealSymm& s) {
    RealTensor t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t(i, j) = s(i, j);
    return t;
}

// A frame turned by a random unit quaternion, about a random origin.
FrameDefinition randomFrame(std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    // Three independent normal deviates, scaled to length one, give an axis with no preferred
    // direction, which three uniform ones would not.
    const Real axis(normal(rng), normal(rng), normal(rng));
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    std::uniform_real_distribution<double> angle(-3.14159, 3.14159);
    return {rotationAbout(Real(axis[0] / n, axis[1] / n, axis[2] / n), angle(rng)),
            Real(normal(rng), normal(rng), normal(rng))};
}

// The worst changes of trace and determinant of the variable's tensors in
// its variants for `frames`, measured as for rotateTensor: in units of
// DBL_EPSILON times the Frobenius norm (its cube for the determinant).
template <class E>
std::pair<double, double> worstInvariantChange(TensorRecipes& self, const std::string& name,
                                               const std::vector<E>& values, const std::vector<std::string>& frames) {
    double trace = 0, determinant = 0;
    for (const std::string& frame : frames) {
        setFaceZoneTransformationRecipes<double>(zone, {{frame, {name}}}, {});
        const std::vector<E> mapped = self.computed<E>(zone, name + "-frame-" + frame, values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const RealTensor t = fullOf(values[i]), u = fullOf(mapped[i]);
            double norm = 0;
            for (double x : t.m) norm += x * x;
            // `norm` is the sum of squares, so the root makes `eps` the unit of the trace, and eps
            // * norm is epsilon times the cube of the root. A sum of 4 gives units of 2 epsilon
            // for the trace and 8 epsilon for the determinant.
            const double eps = DBL_EPSILON * std::sqrt(norm);
            trace = std::max(trace, double(std::abs(traceOf(u) - traceOf(t))) / eps);
            determinant = std::max(determinant, double(std::abs(determinantOf(u) - determinantOf(t))) / (eps * norm));
        }
    }
    return {trace, determinant};
}

TEST_F(TensorRecipes, TraceAndDeterminantKeptWithinFourUlpOfTheNorm) {
    std::vector<std::string> frameNames = {"rotor", "spin", "quarter"};
    // Twenty random frames join the three of the fixture, so each kind is checked over 23 * 2000 =
    // 46000 mapped tensors and not just at special angles. Each frame is defined before a setter
    // names it.
    for (int k = 0; k < 20; ++k) {
        frameNames.push_back("random-" + std::to_string(k));
        defineFrame(frameNames.back(), randomFrame(rng));
    }
    const std::size_t n = 2000;
    const std::vector<RealTensor> full = randomTensors<RealTensor>(rng, n, false);
    const std::vector<RealSymm> symmetric = randomTensors<RealSymm>(rng, n, false);
    putVariable("full", "Tensor", "Real", full);
    putVariable("symmetric", "SymmTensor", "Real", symmetric);
    // Both measurements run while the list of pairs is built, before the first line is printed.
    // The worst values are printed even on success, so the distance to the bound of 4 can be seen.
    for (const auto& [name, worst] : {std::pair{"full", worstInvariantChange(*this, "full", full, frameNames)},
                                      std::pair{"symmetric", worstInvariantChange(*this, "symmetric", symmetric,
                                                                                  frameNames)}}) {
        std::printf("%s tensors: worst trace change %.3g, determinant change %.3g (epsilon times the norm)\n", name,
                    worst.first, worst.second);
        EXPECT_LE(worst.first, 4.0) << name;
        EXPECT_LE(worst.second, 4.0) << name;
    }
}

// The vocabulary is the host's: only "Tensor" and "SymmTensor", byte for
// byte, choose a tensor recipe; every other "TensorType" keeps the vector
// recipe of before.
TEST_F(TensorRecipes, EveryOtherTensorTypeKeepsTheVectorRecipe) {
    const std::vector<Real> values = realSamples(count, 7);
    for (const char* tensorType : {"Vector", "Scalar", "tensor", "Tensor ", "symmtensor", "SymmTensor3", ""}) {
        SCOPED_TRACE(std::string("TensorType \"") + tensorType + "\"");
        putVariable("flow", tensorType, "Real", values);
        // Drops the array that the pass before computed, so that the comparison below tests the
        // recipe declared in this pass and not an earlier result.
        Database().remove(std::string(zone) + "/flow-frame-rotor");
        setFaceZoneTransformationRecipes<double>(zone, {{"rotor", {"flow"}}}, {});
        EXPECT_TRUE(sameBits(mappedVectors(toFrame("rotor", false), values), computed<Real>(zone, "flow-frame-rotor", count)));
    }
}

// A tensor variant follows its frame and its source like every variant.
TEST_F(TensorRecipes, VariantFollowsItsFrameAndItsSource) {
    const std::vector<RealSymm> values = randomTensors<RealSymm>(rng, count, false);
    putVariable("stress", "SymmTensor", "Real", values);
    setFaceZoneTransformationRecipes<double>(zone, {{"spin", {"stress"}}}, {});
    const std::string variant = "stress-frame-spin";
    EXPECT_TRUE(sameTensors(rotatedAll(matrixToFrame("spin"), values), computed<RealSymm>(zone, variant, count)));

    // No setter is called again: the declaration made above must notice the new frame by itself.
    // The expected values use the matrix of the redefined frame, so a variant still holding its
    // old result fails.
    defineFrame("spin", {rotationAbout(Real(0.0, 1.0, 0.0), 1.1), Real(0.0, 0.0, 0.0)});
    EXPECT_TRUE(sameTensors(rotatedAll(matrixToFrame("spin"), values), computed<RealSymm>(zone, variant, count)))
        << "after the frame moved";

    const std::vector<RealSymm> renewed = randomTensors<RealSymm>(rng, count, false);
    {
        const ArrayHandle<Elements<RealSymm>> source =
            Database().find<Elements<RealSymm>>(std::string(zone) + "/stress", count, false);
        std::copy(renewed.begin(), renewed.end(), source->data);
        // The copy went straight to memory through `data`, which the store cannot see; touch()
        // marks the item as changed, and without it the variant would have no reason to be
        // computed again.
        source.item->touch();
    }
    EXPECT_TRUE(sameTensors(rotatedAll(matrixToFrame("spin"), renewed), computed<RealSymm>(zone, variant, count)))
        << "after the source was renewed";
}

// A variant read with another element type than its recipe computes: the
// text keeps the recipe's lookup, then says what the read did, which
// catalogue items tell the types apart, and the fix; the failed read leaves
// nothing behind.
struct ElementTypeCase {
    // Serves as the last part of the test's name, so it may hold only letters, digits and
    // underscores, and must differ from case to case.
    const char* label;
    const char* tensorType;
    const char* dataType;
    // Function pointers let one plain struct carry the element types: each points to a template
    // instance for the case's source or read type, so the test body needs no type parameter.
    void (*putSource)(const char* tensorType, const char* dataType);  // "stress", of the recipe's elements
    void (*readWrong)(const std::string& zone, const std::string& name);
    const char* (*readAs)();
    const char* (*computedAs)();
    const char* tellingItems;
    // Agrees in number with tellingItems, since both go into one sentence: says for one item, say
    // for two.
    const char* verb;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct's raw bytes.
void PrintTo(const ElementTypeCase& c, std::ostream* os) { *os << c.label; }

template <class E>
void readWith(const std::string& zone, const std::string& name) {
    (void)getComputedArray<E>(zone, name, count, false);
}

template <class E>
const char* elementName() {
    return TypeName<E>::name();
}

class ElementTypeMismatch : public TensorRecipes, public ::testing::WithParamInterface<ElementTypeCase> {
public:
    template <class E>
    static void putZeros(const char* tensorType, const char* dataType) {
        putVariable("stress", tensorType, dataType, std::vector<E>(count));
    }
};

TEST_P(ElementTypeMismatch, SaysWhatTheReadDidAndWhichItemsTellTheTypesApart) {
    const ElementTypeCase& c = GetParam();
    c.putSource(c.tensorType, c.dataType);
    setFaceZoneTransformationRecipes<double>(zone, {{"rotor", {"stress"}}}, {});
    const std::string variant = "stress-frame-rotor";
    const std::string readAs = c.readAs(), computedAs = c.computedAs();
    try {
        // The read creates the array with its own element type and then runs the recipe, whose
        // lookup of the same array with another type throws.
        c.readWrong(zone, variant);
        ADD_FAILURE() << "no exception";
    } catch (const Database::WrongType& caught) {
        const std::string advice = "the read of " + variant + " asked for " + readAs +
                                   " elements and so created the array with them, but its recipe computes " +
                                   computedAs + " elements, as " + c.tellingItems + " of /Variables" + zone + "/" +
                                   variant + " " + c.verb + "; read it with getComputedArray<" + computedAs + ">";
        // For TensorReadAsVector the recipe's tensor type stands inside find and the vector type
        // after found, because the array in the store is the reader's.
        const std::string text = "Exception: WrongType: find<Array<" + computedAs + ">>: " + variant +
                                 ", found: Array<" + readAs + "> at " + zone + "/: " + advice;
        EXPECT_EQ(std::string(caught.what()).substr(0, text.size()), text);
        // Caught by its base, so handlers of Database::WrongType still work, while the cast shows
        // that the derived type with its advice() arrived.
        const auto* e = dynamic_cast<const geomutil::VariantTypeMismatch*>(&caught);
        ASSERT_NE(e, nullptr) << "not a geomutil::VariantTypeMismatch";
        EXPECT_EQ(e->advice(), advice);
    }
    // If the array stayed, a later read with the right type would find the wrong one in its place.
    EXPECT_FALSE(Database().exists(std::string(zone) + "/" + variant)) << "the failed read left its array behind";
}

using M = ElementTypeMismatch;
// The telling items are those in which the two types differ: a complex tensor read as a real one
// differs in the "DataType" alone, a real symmetric tensor read as a complex vector in both. The
// last case shows that the vector recipes give the same error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementTypeMismatch,
    ::testing::Values(
        ElementTypeCase{"TensorReadAsVector", "Tensor", "Real", &M::putZeros<RealTensor>, &readWith<Real>,
                        &elementName<Real>, &elementName<RealTensor>, "the \"TensorType\"", "says"},
        ElementTypeCase{"ComplexTensorReadAsRealTensor", "Tensor", "Complex", &M::putZeros<ComplexTensor>,
                        &readWith<RealTensor>, &elementName<RealTensor>, &elementName<ComplexTensor>,
                        "the \"DataType\"", "says"},
        ElementTypeCase{"SymmTensorReadAsComplexVector", "SymmTensor", "Real", &M::putZeros<RealSymm>,
                        &readWith<Complex>, &elementName<Complex>, &elementName<RealSymm>,
                        "the \"TensorType\" and \"DataType\"", "say"},
        ElementTypeCase{"ComplexSymmTensorReadAsComplexTensor", "SymmTensor", "Complex", &M::putZeros<ComplexSymm>,
                        &readWith<ComplexTensor>, &elementName<ComplexTensor>, &elementName<ComplexSymm>,
                        "the \"TensorType\"", "says"},
        ElementTypeCase{"VectorReadAsSymmTensor", "Vector", "Real", &M::putZeros<Real>, &readWith<RealSymm>,
                        &elementName<RealSymm>, &elementName<Real>, "the \"TensorType\"", "says"}),
    [](const ::testing::TestParamInfo<ElementTypeCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace recipes_test
