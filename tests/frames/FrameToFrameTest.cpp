// Frame-to-frame operations of ReferenceFrameDB<T>: getVectorTransform,
// transformPositionVector and transformVariable between registered frames.
#include "FrameTestSupport.h"

#include <stdexcept>
#include <vector>

namespace frames_test {
namespace {

using geomutil::ReferenceFrameDB;
using geomutil::Transform;

// Maps positions and directions between named frames and inspects the transform behind each
// mapping. Every typed test starts with one frame, "F", beside the global one; mapping a position
// from "F" to global applies its quarter turn and then adds its origin, and the opposite order of
// names undoes that. Directions are only turned. The tests go from the identity and a table of
// single mappings to the offset rule, equal and unknown names, and finally two registered frames
// joined through global.
const std::string kGlobal = "GlobalReferenceFrame";

template <class T>
class FrameToFrame : public ::testing::Test {
protected:
    // F: a quarter turn about z with origin (10, 0, 0).
    FrameToFrame() { db.updateOrAddItem("F", matrix<T>(kQuarterTurnZ), Vector<T, 3>(T(10.0), T(0.0), T(0.0))); }
    static Vector<T, 3> vec(double x, double y, double z) { return {T(x), T(y), T(z)}; }
    // GoogleTest builds a new fixture for each test, so replacing "F" or adding an alias in one
    // does not reach the next.
    ReferenceFrameDB<T> db;
};
TYPED_TEST_SUITE(FrameToFrame, ScalarKinds);

TYPED_TEST(FrameToFrame, GlobalToItselfIsTheIdentity) {
    // The flag must make no difference here, as the global frame's origin is zero.
    for (bool position : {false, true}) {
        const auto t = this->db.getVectorTransform(kGlobal, kGlobal, position);
        expectQuaternion(t.quaternion, 1, 0, 0, 0);
        expectNear(t.origin(), 0, 0, 0, 0.0);
        expectNear(t.offset, 0, 0, 0, 0.0);
    }
}

TYPED_TEST(FrameToFrame, MappingTable) {
    struct Case {
        bool position;
        double v[3];
        std::string from, to;
        double expected[3];
    };
    // In the first row the quarter turn takes (1, 0, 0) to (0, 1, 0), and adding the origin gives
    // (10, 1, 0). The second row subtracts the origin first and then turns (0, 1, 0) back to (1,
    // 0, 0).
    const Case cases[] = {
        {true, {1, 0, 0}, "F", kGlobal, {10, 1, 0}},   // F's own map
        {true, {10, 1, 0}, kGlobal, "F", {1, 0, 0}},   // its inverse
        {true, {0, 0, 2}, "F", kGlobal, {10, 0, 2}},
        {false, {1, 0, 0}, "F", kGlobal, {0, 1, 0}},   // no translation
        {false, {0, 1, 0}, kGlobal, "F", {1, 0, 0}},
        {false, {0, 0, 3}, "F", "F", {0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to + (c.position ? " position" : " variable"));
        const auto v = this->vec(c.v[0], c.v[1], c.v[2]);
        const auto r = c.position ? this->db.transformPositionVector(v, c.from, c.to)
                                  : this->db.transformVariable(v, c.from, c.to);
        // The rotation is held as a quaternion with rounded components near 0.7071, so exact
        // equality cannot be expected.
        expectNear(r, c.expected[0], c.expected[1], c.expected[2], 1e-14);
    }
}

TYPED_TEST(FrameToFrame, PositionFlagDecidesTheOffset) {
    const auto rotation = this->db.getVectorTransform("F", kGlobal, false);
    // origin() reports the stored origin in both forms; the flag affects the offset.
    expectNear(rotation.origin(), 10, 0, 0, 0.0);
    expectNear(rotation.offset, 0, 0, 0, 0.0);
    const auto position = this->db.getVectorTransform("F", kGlobal, true);
    expectNear(position.origin(), 10, 0, 0, 0.0);
    expectNear(position.offset, 10, 0, 0, 0.0);

    // A stored offset survives the rotation-only form and is replaced otherwise.
    Transform<TypeParam> withOffset = this->db.getItem("F");
    // Chosen to differ from the origin (10, 0, 0), so the checks can tell a kept offset from one
    // overwritten with the origin.
    withOffset.setOffset(this->vec(0, 0, 7));
    this->db.setItem("F", withOffset);
    expectNear(this->db.getVectorTransform("F", kGlobal, false).offset, 0, 0, 7, 0.0);
    expectNear(this->db.getVectorTransform("F", kGlobal, true).offset, 10, 0, 0, 0.0);
}

TYPED_TEST(FrameToFrame, EqualNamesNeedNoLookup) {
    const auto v = this->vec(1, 2, 3);
    expectNear(this->db.transformPositionVector(v, "nowhere", "nowhere"), 1, 2, 3, 0.0);
    expectNear(this->db.transformVariable(v, "nowhere", "nowhere"), 1, 2, 3, 0.0);
}

TYPED_TEST(FrameToFrame, MissingNamesAndAliasesThrowWithoutStandardError) {
    this->db.setAlias("rotor", "F");
    const auto v = this->vec(1, 2, 3);
    // Holds std::cerr until the test ends, to show that the failing calls report by exception
    // alone.
    StreamCapture err(std::cerr);
    for (const std::string& missing : std::vector<std::string>{"nowhere", "rotor"}) {
        // Tries each name as source and as target, so both lookups have to fail properly.
        for (const auto& [a, b] : {std::pair{missing, kGlobal}, std::pair{kGlobal, missing}}) {
            SCOPED_TRACE(a + " -> " + b);
            for (bool position : {false, true}) {
                try {
                    this->db.getVectorTransform(a, b, position);
                    ADD_FAILURE() << "getVectorTransform did not throw";
                } catch (const std::out_of_range& e) {
                    // The text names no frame and is the same for all eight combinations of name,
                    // order and flag.
                    EXPECT_STREQ(e.what(), "invalid map<K, T> key");
                }
            }
            EXPECT_THROW(this->db.transformPositionVector(v, a, b), std::out_of_range);
            EXPECT_THROW(this->db.transformVariable(v, a, b), std::out_of_range);
        }
    }
    EXPECT_EQ(err.text(), "");
    // getItem does resolve the alias, unlike the frame-to-frame calls above.
    expectNear(this->db.getItem("rotor").origin(), 10, 0, 0, 0.0);
}

TYPED_TEST(FrameToFrame, TwoRegisteredFramesComposeAsMapThenInverseMap) {
    using T = TypeParam;
    // Turns about another axis than "F", so the two rotations do not commute and a wrong order
    // would show.
    const double aboutX[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    this->db.updateOrAddItem("G", matrix<T>(aboutX), this->vec(-1, 2, 0.5));
    const auto v = this->vec(0.3, -0.7, 1.9);
    // Into global with F's map, then out of global with G's inverse map.
    const auto inGlobal = this->db.transformPositionVector(v, "F", kGlobal);
    // Traced: (0.3, -0.7, 1.9) goes to (10.7, 0.3, 1.9) in global; subtracting the second origin
    // gives (11.7, -1.7, 1.4), and turning back about x gives (11.7, 1.4, 1.7).
    const auto direct = this->db.transformPositionVector(v, "F", "G");
    const auto viaGlobal = this->db.transformPositionVector(inGlobal, kGlobal, "G");
    expectNear(direct, valueOf(viaGlobal[0]), valueOf(viaGlobal[1]), valueOf(viaGlobal[2]), 1e-14);
    const auto back = this->db.transformPositionVector(direct, "G", "F");
    expectNear(back, 0.3, -0.7, 1.9, 1e-14);
}

}  // namespace
}  // namespace frames_test
