// The frame calls of the C interface give what the C++ registry gives, bit
// for bit: mapping n vectors at once (positions, real and complex vectors,
// the tangent kind) equals the registry's one-vector calls element by
// element, in place too; a frame's transform, the names, aliases and
// motions read back as the registry holds them.
#include <GeomUtil/GeomUtil.h>
#include <GeomUtil/geomutil_c.h>

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Vec3 = Vector<double, 3>;
using TVec3 = Vector<Tangent<double, 2>, 3>;

// Compares the stored bytes, not the values: 0.0 and -0.0 count as different, and a NaN equals a
// NaN with the same bits, where == would say the opposite in both cases.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// "turned" turned about an oblique axis and moved, "other" about z; the
// inputs are awkward values so that every rounding shows.
class CFrames : public ::testing::Test {
protected:
    // Registers both frames through the C calls, while the tests compare against `db`, so each
    // comparison also relies on the two interfaces sharing one registry. The oblique axis has unit
    // length (0.36 + 0.64 = 1).
    void SetUp() override {
        const double axis[3] = {0.6, 0.0, 0.8};
        double rotation[9];
        ASSERT_EQ(gu_rotation_matrix(axis, 0.7, rotation), GU_OK);
        const double origin[3] = {10.0, -2.5, 1.0 / 3.0};
        ASSERT_EQ(gu_frame_set("turned", rotation, origin), GU_OK);
        const double z[3] = {0.0, 0.0, 1.0};
        ASSERT_EQ(gu_rotation_matrix(z, -1.1, rotation), GU_OK);
        const double otherOrigin[3] = {0.1, 0.2, 0.3};
        ASSERT_EQ(gu_frame_set("other", rotation, otherOrigin), GU_OK);
    }
    // The registry outlives the fixture, so frames left in it would reach the next test. Only the
    // two frames of SetUp and the aliases are cleared here; a test that registers a frame under
    // another name removes it itself.
    void TearDown() override {
        gu_frame_remove("turned");
        gu_frame_remove("other");
        gu_alias_clear();
    }

    // Gives element i the value (i + 0.1) / 7 - 1: about -0.986 for i = 0, -0.129 for i = 6 and
    // 0.014 for i = 7. Signs are therefore mixed once more than seven doubles are asked for.
    static std::vector<double> inputs(std::size_t doubles) {
        std::vector<double> v(doubles);
        for (std::size_t i = 0; i < doubles; ++i) v[i] = (double(i) + 0.1) / 7.0 - 1.0;
        return v;
    }

    geomutil::ReferenceFrameDB<double>& db = *geomutil::getReferenceFrameDB<double>();
};

struct Route {
    const char* from;
    const char* to;
};
// One route out of a registered frame, one into it, and one between two registered frames, where
// both of their transforms matter.
const Route routes[] = {{"turned", "GlobalReferenceFrame"}, {"GlobalReferenceFrame", "turned"}, {"turned", "other"}};

TEST_F(CFrames, MappingNAtOnceEqualsTheRegistryElementByElement) {
    constexpr std::size_t n = 5;
    for (const Route& r : routes) {
        const std::vector<double> in = inputs(3 * n);
        // `inPlace` starts as a copy of the input because the call below overwrites it; `in` must
        // stay unchanged for the element-by-element comparison.
        std::vector<double> positions(3 * n), vectors(3 * n), inPlace = in;
        ASSERT_EQ(gu_map_positions(r.from, r.to, in.data(), positions.data(), n), GU_OK);
        ASSERT_EQ(gu_map_vectors(r.from, r.to, in.data(), vectors.data(), n), GU_OK);
        // Source and destination are the same buffer. A mapping that stored x before it had read y
        // and z of the same vector would give other bits than `positions`.
        ASSERT_EQ(gu_map_positions(r.from, r.to, inPlace.data(), inPlace.data(), n), GU_OK);
        for (std::size_t i = 0; i < n; ++i) {
            // Vectors are packed without gaps: vector i takes doubles 3i to 3i + 2, so the last
            // one (i = 4) takes 12, 13 and 14.
            const Vec3 v(in[3 * i], in[3 * i + 1], in[3 * i + 2]);
            const Vec3 p = db.transformPositionVector(v, r.from, r.to);
            const Vec3 w = db.transformVariable(v, r.from, r.to);
            for (int c = 0; c < 3; ++c) {
                EXPECT_TRUE(sameBits(positions[3 * i + c], p[c])) << r.from << " -> " << r.to << " " << i;
                EXPECT_TRUE(sameBits(inPlace[3 * i + c], p[c])) << r.from << " -> " << r.to << " in place " << i;
                EXPECT_TRUE(sameBits(vectors[3 * i + c], w[c])) << r.from << " -> " << r.to << " " << i;
            }
        }
    }
}

TEST_F(CFrames, ComplexVectorsRotateBothParts) {
    constexpr std::size_t n = 3;
    for (const Route& r : routes) {
        const std::vector<double> in = inputs(6 * n);
        std::vector<double> out(6 * n);
        ASSERT_EQ(gu_map_complex_vectors(r.from, r.to, in.data(), out.data(), n), GU_OK);
        // The transform is fetched once per route and applied to each complex vector, unlike the
        // real test, which goes through the registry's one-vector calls.
        const geomutil::Transform<double> t = db.getVectorTransform(r.from, r.to, false);
        for (std::size_t i = 0; i < n; ++i) {
            const double* e = &in[6 * i];
            // Each complex vector is six doubles, real and imaginary parts interleaved. Component
            // c of vector i has its real part at 6i + 2c and its imaginary part right after: for i
            // = 2, c = 1 these are 14 and 15.
            const Vector<std::complex<double>, 3> v({e[0], e[1]}, {e[2], e[3]}, {e[4], e[5]});
            const Vector<std::complex<double>, 3> w = t.transformVariable(v);
            for (int c = 0; c < 3; ++c) {
                EXPECT_TRUE(sameBits(out[6 * i + 2 * c], w[c].real())) << r.from << " -> " << r.to;
                EXPECT_TRUE(sameBits(out[6 * i + 2 * c + 1], w[c].imag())) << r.from << " -> " << r.to;
            }
        }
    }
}

TEST_F(CFrames, EqualNamesCopyWithoutLookingUp) {
    const std::vector<double> in = inputs(6);
    std::vector<double> out(6);
    // "nowhere" is not registered, so GU_OK here shows that equal names are accepted before either
    // is looked up.
    ASSERT_EQ(gu_map_positions("nowhere", "nowhere", in.data(), out.data(), 2), GU_OK);
    EXPECT_EQ(out, in);
    // The same six doubles that were two real vectors above are one complex vector here, hence the
    // count of 1.
    ASSERT_EQ(gu_map_complex_vectors("nowhere", "nowhere", in.data(), out.data(), 1), GU_OK);
    EXPECT_EQ(out, in);
    // With differing names the lookup does take place, and the unregistered one is reported.
    EXPECT_EQ(gu_map_vectors("nowhere", "turned", in.data(), out.data(), 2), GU_OUT_OF_RANGE);
}

TEST_F(CFrames, TangentMappingEqualsTheTangentRegistry) {
    auto& tdb = *geomutil::getReferenceFrameDB<Tangent<double, 2>>();
    const gu_tangent axis[3] = {{0.0, 0.0}, {0.0, 0.0}, {1.0, 0.0}};
    // The angle's derivative is 1 and the axis is constant, so the rotation's derivatives are
    // those with respect to the angle itself. The origin's x carries its own derivative of 0.5.
    const gu_tangent angle = {0.4, 1.0};
    gu_tangent rotation[9];
    ASSERT_EQ(gu_tangent_rotation_matrix(axis, &angle, rotation), GU_OK);
    const gu_tangent origin[3] = {{1.0, 0.5}, {2.0, 0.0}, {0.0, 0.0}};
    ASSERT_EQ(gu_tangent_frame_set("spun", rotation, origin), GU_OK);
    const std::vector<double> raw = inputs(12);
    std::vector<gu_tangent> in(6), positions(6), vectors(6);
    // Twelve doubles pair up into six tangents, value first, which make two vectors of three
    // components.
    for (std::size_t i = 0; i < 6; ++i) in[i] = {raw[2 * i], raw[2 * i + 1]};
    ASSERT_EQ(gu_tangent_map_positions("spun", "GlobalReferenceFrame", in.data(), positions.data(), 2), GU_OK);
    ASSERT_EQ(gu_tangent_map_vectors("spun", "GlobalReferenceFrame", in.data(), vectors.data(), 2), GU_OK);
    for (std::size_t i = 0; i < 2; ++i) {
        const TVec3 v({in[3 * i].value, in[3 * i].derivative}, {in[3 * i + 1].value, in[3 * i + 1].derivative},
                      {in[3 * i + 2].value, in[3 * i + 2].derivative});
        const TVec3 p = tdb.transformPositionVector(v, "spun", "GlobalReferenceFrame");
        const TVec3 w = tdb.transformVariable(v, "spun", "GlobalReferenceFrame");
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(sameBits(positions[3 * i + c].value, p[c].value));
            EXPECT_TRUE(sameBits(positions[3 * i + c].derivative, p[c].derivative));
            EXPECT_TRUE(sameBits(vectors[3 * i + c].value, w[c].value));
            EXPECT_TRUE(sameBits(vectors[3 * i + c].derivative, w[c].derivative));
        }
    }
    // The double registry does not see the tangent registry's frame.
    double q[4], o[3], f[3];
    EXPECT_EQ(gu_frame_get("spun", q, o, f), GU_OUT_OF_RANGE);
    // TearDown does not know this frame, so it is removed here, through the tangent call because
    // it lives in the tangent registry.
    EXPECT_EQ(gu_tangent_frame_remove("spun"), GU_OK);
}

TEST_F(CFrames, TransformsNamesAndAliasesReadBackAsStored) {
    const double quaternion[4] = {0.5, 0.5, -0.5, 0.5};
    const double origin[3] = {1, 2, 3}, offset[3] = {4, 5, 6};
    ASSERT_EQ(gu_frame_set_transform("set", quaternion, origin, offset), GU_OK);
    ASSERT_EQ(gu_alias_set("nickname", "set"), GU_OK);
    double q[4], o[3], f[3];
    ASSERT_EQ(gu_frame_get("nickname", q, o, f), GU_OK);
    const geomutil::Transform<double> t = db.getItem("set");
    // The C call returns the quaternion in the order w, x, y, z. It is compared with what the
    // registry stores, whereas origin and offset are compared with the numbers passed in.
    EXPECT_EQ(std::vector<double>(q, q + 4), (std::vector<double>{t.quaternion.w, t.quaternion.x, t.quaternion.y, t.quaternion.z}));
    EXPECT_EQ(std::vector<double>(o, o + 3), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{4, 5, 6}));

    gu_strings* names = nullptr;
    ASSERT_EQ(gu_frame_names(&names), GU_OK);
    std::vector<std::string> listed;
    // Each name is copied into a std::string, so `listed` stays usable after the list is released.
    for (std::size_t i = 0; i < gu_strings_count(names); ++i) listed.emplace_back(gu_strings_at(names, i));
    // An index equal to the count, one past the last name, gives null.
    EXPECT_EQ(gu_strings_at(names, gu_strings_count(names)), nullptr);
    gu_strings_release(names);
    EXPECT_EQ(listed, db.keys());

    // Removing the alias leaves its frame in place: the nickname no longer resolves, yet "set" can
    // still be removed with GU_OK.
    ASSERT_EQ(gu_alias_remove("nickname"), GU_OK);
    EXPECT_EQ(gu_frame_get("nickname", q, o, f), GU_OUT_OF_RANGE);
    EXPECT_EQ(gu_frame_remove("set"), GU_OK);
}

TEST_F(CFrames, MotionsAndRevisionsReadBackAsTheRegistryHoldsThem) {
    const double omega[3] = {0.0, 0.0, 2.0}, centre[3] = {1.0, 0.0, 0.0}, velocity[3] = {0.5, 0.0, 0.0};
    std::uint64_t pose = 0, motion = 0;
    ASSERT_EQ(gu_frame_revisions("turned", &pose, &motion), GU_OK);
    EXPECT_EQ(pose, db.poseRevision("turned"));
    // A frame that has never been given a motion reports motion revision 0; setting one below must
    // make it nonzero.
    EXPECT_EQ(motion, 0u);

    // The null last argument means no acceleration. It reads back as three zeros with its flag at
    // 0, so the flag is what tells an absent acceleration from a zero one.
    ASSERT_EQ(gu_frame_set_motion("turned", omega, centre, velocity, nullptr), GU_OK);
    double w[3], c[3], v[3], a[3];
    // Starting from -1, which is neither answer, shows up a call that returns GU_OK without
    // writing its flag.
    int hasVelocity = -1, hasAcceleration = -1, has = -1;
    ASSERT_EQ(gu_frame_get_motion("turned", w, c, v, &hasVelocity, a, &hasAcceleration), GU_OK);
    EXPECT_EQ(std::vector<double>(w, w + 3), std::vector<double>(omega, omega + 3));
    EXPECT_EQ(std::vector<double>(c, c + 3), std::vector<double>(centre, centre + 3));
    EXPECT_EQ(std::vector<double>(v, v + 3), std::vector<double>(velocity, velocity + 3));
    EXPECT_EQ(std::vector<double>(a, a + 3), std::vector<double>(3, 0.0));
    EXPECT_EQ(hasVelocity, 1);
    EXPECT_EQ(hasAcceleration, 0);
    ASSERT_EQ(gu_frame_has_motion("turned", &has), GU_OK);
    EXPECT_EQ(has, 1);
    ASSERT_EQ(gu_frame_revisions("turned", &pose, &motion), GU_OK);
    EXPECT_EQ(motion, db.motionRevision("turned"));
    EXPECT_NE(motion, 0u);

    ASSERT_EQ(gu_frame_remove_motion("turned"), GU_OK);
    ASSERT_EQ(gu_frame_has_motion("turned", &has), GU_OK);
    EXPECT_EQ(has, 0);
    // A motion can only be attached to a registered frame, and the last error names both the
    // registry's method and the frame asked for.
    EXPECT_EQ(gu_frame_set_motion("nowhere", omega, centre, nullptr, nullptr), GU_OUT_OF_RANGE);
    EXPECT_STREQ(gu_last_error(), "ReferenceFrameDB::setMotion: frame \"nowhere\" is not registered");
}

}  // namespace
