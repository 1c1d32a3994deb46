// The motion kept beside each frame and the revisions that tell a changed
// transform or motion: what each operation does to them, for both kinds.
#include "FrameTestSupport.h"

#include <GeomUtil/FrameMotion.h>

#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace frames_test {
namespace {

// Checks that a registry can keep an optional motion beside each frame, and that it numbers pose
// changes and motion changes separately. Typed tests run for both scalar kinds, starting from a
// fresh registry() in which "rotor" moves and "stator" rests. A table applies one operation at a
// time to such a registry and compares the revisions before and after, with "stator" as the
// control. Later tests cover removal, copies and moves, and two plain tests check that revisions
// stay distinct across registries and that the class is no larger than two maps. Revision 0 means
// that the name has no such pose or motion.
template <class T>
class FrameMotionRegistry : public ::testing::Test {
protected:
    using DB = geomutil::ReferenceFrameDB<T>;
    using Motion = geomutil::FrameMotion<T>;

    // Static, like spinning(), so that the lambdas in the revision table can call it through
    // TestFixture without a fixture object.
    static Vector<T, 3> vec(double x, double y, double z) { return {T(x), T(y), T(z)}; }

    /// A registry with "rotor" (turned about z, moving) and "stator" (at rest).
    static DB registry() {
        DB db;
        db.updateOrAddItem("rotor", matrix<T>({0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}), vec(1.0, 2.0, 3.0));
        db.updateOrAddItem("stator", matrix<T>({1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}), vec(0.0, 0.0, 0.0));
        // The frame has to be registered first, because setMotion throws for a name that is no
        // item. "stator" is given no motion, so its motion revision reads 0.
        db.setMotion("rotor", spinning());
        return db;
    }

    /// 10 rad/s about z through (1, 2, 0), drifting along x, spinning up.
    static Motion spinning() {
        Motion m;
        m.angularVelocity = vec(0.0, 0.0, 10.0);
        m.centre = vec(1.0, 2.0, 0.0);
        // This part and the next are optional; setting both makes the round trip cover the whole
        // motion.
        m.translationalVelocity = vec(0.5, 0.0, 0.0);
        m.angularAcceleration = vec(0.0, 0.0, 0.25);
        return m;
    }

    // Compares with zero tolerance, since a stored motion must come back unchanged and not
    // recomputed.
    static void expectMotion(const Motion& actual, const Motion& expected) {
        expectNear(actual.angularVelocity, valueOf(expected.angularVelocity[0]), valueOf(expected.angularVelocity[1]),
                   valueOf(expected.angularVelocity[2]), 0.0);
        expectNear(actual.centre, valueOf(expected.centre[0]), valueOf(expected.centre[1]), valueOf(expected.centre[2]),
                   0.0);
        // Presence has to agree before anything is dereferenced: on a mismatch ASSERT_EQ leaves
        // this helper, so the code below does not read an empty optional. It leaves the helper
        // alone; the calling test carries on.
        ASSERT_EQ(actual.translationalVelocity.has_value(), expected.translationalVelocity.has_value());
        if (expected.translationalVelocity)
            expectNear(*actual.translationalVelocity, valueOf((*expected.translationalVelocity)[0]),
                       valueOf((*expected.translationalVelocity)[1]), valueOf((*expected.translationalVelocity)[2]), 0.0);
        ASSERT_EQ(actual.angularAcceleration.has_value(), expected.angularAcceleration.has_value());
        if (expected.angularAcceleration)
            expectNear(*actual.angularAcceleration, valueOf((*expected.angularAcceleration)[0]),
                       valueOf((*expected.angularAcceleration)[1]), valueOf((*expected.angularAcceleration)[2]), 0.0);
    }
};

// Each TYPED_TEST is instantiated for double and for Td. The fixture is then a dependent base
// class, which is why its members are reached through this-> or TestFixture.
TYPED_TEST_SUITE(FrameMotionRegistry, ScalarKinds);

TYPED_TEST(FrameMotionRegistry, MotionIsStoredWholeAndAFrameWithoutOneIsAtRest) {
    const auto db = this->registry();
    EXPECT_TRUE(db.hasMotion("rotor"));
    this->expectMotion(db.getMotion("rotor"), this->spinning());
    EXPECT_FALSE(db.hasMotion("stator"));
    // For a registered frame without a motion, getMotion returns the equal of a default Motion and
    // does not throw; hasMotion tells that apart from a motion that was set.
    this->expectMotion(db.getMotion("stator"), {});
    EXPECT_FALSE(db.hasMotion("GlobalReferenceFrame"));

    // Only Omega and c: the optional parts stay absent, not zero.
    auto partial = this->registry();
    typename TestFixture::Motion turning;
    turning.angularVelocity = this->vec(0.0, 3.0, 0.0);
    // registry() already gave "rotor" a motion with both optional parts, so finding them absent
    // afterwards shows that setMotion replaces the stored motion and does not merge into it.
    partial.setMotion("rotor", turning);
    this->expectMotion(partial.getMotion("rotor"), turning);
}

TYPED_TEST(FrameMotionRegistry, MotionOfANameThatIsNoItemIsRefusedWithTheName) {
    auto db = this->registry();
    db.setAlias("impeller", "rotor");
    // Taken before the refused calls and compared after them, to show that a failed setMotion
    // leaves the existing frame alone.
    const std::uint64_t revision = db.motionRevision("rotor");
    // An alias is no frame of its own here, as for getVectorTransform.
    for (const char* name : {"missing", "impeller", ""}) {
        SCOPED_TRACE(name);
        try {
            db.setMotion(name, this->spinning());
            // Reached only if the call above returned, so a missing exception counts as a failure.
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            // The message quotes the name as it was passed: the alias is reported as "impeller",
            // not as "rotor", and the empty name as "".
            EXPECT_EQ(std::string(e.what()), "ReferenceFrameDB::setMotion: frame \"" + std::string(name) + "\" is not registered");
        }
        try {
            (void)db.getMotion(name);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), "ReferenceFrameDB::getMotion: frame \"" + std::string(name) + "\" is not registered");
        }
        // The queries do not throw for an unknown name as setMotion and getMotion do; they answer
        // false or 0.
        EXPECT_FALSE(db.hasMotion(name));
        EXPECT_EQ(db.motionRevision(name), 0u);
        EXPECT_EQ(db.poseRevision(name), 0u);
        db.removeMotion(name);  // nothing to do, no error
    }
    EXPECT_EQ(db.motionRevision("rotor"), revision);
    // None of the refused names may have been inserted on the way, and the alias is not listed as
    // a key.
    EXPECT_EQ(db.keys(), (std::vector<std::string>{"GlobalReferenceFrame", "rotor", "stator"}));
}

// What each operation on "rotor" does to its revisions and to those of
// "stator": a new pose revision for a change of the transform, a new motion
// revision for a change of the motion, and nothing else.
template <class T>
struct RevisionCase {
    const char* what;
    // Receives the case's own fresh registry, so it may change or remove frames freely.
    std::function<void(geomutil::ReferenceFrameDB<T>&)> apply;
    bool newPose;     // "rotor" gets a new, non-zero pose revision
    bool newMotion;   // "rotor" gets a new, non-zero motion revision
    bool keepsMotion; // "rotor" still moves afterwards
    bool removed;     // "rotor" is gone: both revisions 0
};

TYPED_TEST(FrameMotionRegistry, EachOperationRenewsOnlyWhatItChanges) {
    using T = TypeParam;
    using DB = geomutil::ReferenceFrameDB<T>;
    const auto identity = matrix<T>({1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0});
    // The flags follow the field order newPose, newMotion, keepsMotion, removed. Writing counts as
    // a change even when the value is the same: setting the stored transform again renews the pose
    // revision, and setting the same spinning() motion renews the motion revision. Replacing a
    // transform leaves the motion and its revision in place.
    const std::vector<RevisionCase<T>> cases = {
        {"setItem", [](DB& db) { db.setItem("rotor", geomutil::Transform<T>(T(1.0), T(0.0), T(0.0), T(0.0))); }, true,
         false, true, false},
        {"setItem, the same transform again", [](DB& db) { db.setItem("rotor", db.getItem("rotor")); }, true, false, true,
         false},
        {"updateOrAddItem", [&](DB& db) { db.updateOrAddItem("rotor", identity, TestFixture::vec(4.0, 0.0, 0.0)); },
         true, false, true, false},
        {"updateOrAddItem, nested rows",
         [](DB& db) {
             db.updateOrAddItem("rotor", {{T(1.0), T(0.0), T(0.0)}, {T(0.0), T(1.0), T(0.0)}, {T(0.0), T(0.0), T(1.0)}},
                                {T(0.0), T(0.0), T(1.0)});
         },
         true, false, true, false},
        {"addDefaultItem", [](DB& db) { db.addDefaultItem("rotor"); }, true, false, true, false},
        {"removeItem", [](DB& db) { db.removeItem("rotor"); }, false, false, false, true},
        {"setMotion", [](DB& db) { db.setMotion("rotor", TestFixture::spinning()); }, false, true, true, false},
        {"removeMotion", [](DB& db) { db.removeMotion("rotor"); }, false, false, false, false},
        {"setAlias over the item's name", [](DB& db) { db.setAlias("rotor", "stator"); }, false, false, true, false},
        {"removeAlias, clearAliases", [](DB& db) { db.removeAlias("rotor"); db.clearAliases(); }, false, false, true,
         false},
        {"removeItem of another name", [](DB& db) { db.removeItem("absent"); }, false, false, true, false},
        {"Initialize", [](DB& db) { db.Initialize(); }, false, false, true, false},
    };
    for (const RevisionCase<T>& c : cases) {
        SCOPED_TRACE(c.what);
        DB db = this->registry();
        const std::uint64_t pose = db.poseRevision("rotor");
        const std::uint64_t motion = db.motionRevision("rotor");
        const std::uint64_t statorPose = db.poseRevision("stator");
        // Both must start non-zero; otherwise a later 0 could not be told from a revision that was
        // never there.
        ASSERT_NE(pose, 0u);
        ASSERT_NE(motion, 0u);
        c.apply(db);
        if (c.removed) {
            EXPECT_EQ(db.poseRevision("rotor"), 0u);
            EXPECT_EQ(db.motionRevision("rotor"), 0u);
        } else {
            // Comparing "has grown" with the flag tests both outcomes in one line. When no new
            // pose is expected, the equality below also rules out a smaller number.
            EXPECT_EQ(db.poseRevision("rotor") > pose, c.newPose) << db.poseRevision("rotor") << " after " << pose;
            if (!c.newPose) {
                EXPECT_EQ(db.poseRevision("rotor"), pose);
            }
            if (c.newMotion) {
                EXPECT_GT(db.motionRevision("rotor"), motion);
            } else {
                // Without a new motion there are two outcomes: an untouched motion keeps its
                // number, as after addDefaultItem, and a removed one reads 0, as after
                // removeMotion.
                EXPECT_EQ(db.motionRevision("rotor"), c.keepsMotion ? motion : 0u);
            }
        }
        EXPECT_EQ(db.hasMotion("rotor"), c.keepsMotion);
        // An operation on one frame must not disturb another, even when "rotor" is removed or
        // "stator" is the target of an alias.
        EXPECT_EQ(db.poseRevision("stator"), statorPose);
        EXPECT_EQ(db.motionRevision("stator"), 0u);
    }
}

TYPED_TEST(FrameMotionRegistry, InitializeRenewsTheGlobalFramesPoseRevision) {
    auto db = this->registry();
    const std::uint64_t before = db.poseRevision("GlobalReferenceFrame");
    ASSERT_NE(before, 0u);
    // The table above shows the same call leaving the pose and motion of "rotor" as they were.
    db.Initialize();
    EXPECT_GT(db.poseRevision("GlobalReferenceFrame"), before);
}

TYPED_TEST(FrameMotionRegistry, RemovedAndAddedAgainAFrameHasNewRevisionsAndNoMotion) {
    auto db = this->registry();
    const std::uint64_t pose = db.poseRevision("rotor");
    db.removeItem("rotor");
    db.addDefaultItem("rotor");
    // The number read 0 while the frame was gone, yet it resumes above the old one, so a revision
    // remembered from before the removal cannot match the new frame.
    EXPECT_GT(db.poseRevision("rotor"), pose);
    EXPECT_FALSE(db.hasMotion("rotor"));
    EXPECT_EQ(db.motionRevision("rotor"), 0u);
}

TYPED_TEST(FrameMotionRegistry, CopiesKeepMotionsAndRevisionsMovesTakeThem) {
    using DB = typename TestFixture::DB;
    DB original = this->registry();
    const std::uint64_t pose = original.poseRevision("rotor");
    const std::uint64_t motion = original.motionRevision("rotor");

    // A copy holds the same transforms and motions, so it takes over their numbers and draws no
    // new ones.
    DB copy(original);
    EXPECT_EQ(copy.poseRevision("rotor"), pose);
    EXPECT_EQ(copy.motionRevision("rotor"), motion);
    this->expectMotion(copy.getMotion("rotor"), this->spinning());
    copy.removeMotion("rotor");  // the copies are independent
    EXPECT_TRUE(original.hasMotion("rotor"));

    DB assigned;
    assigned = original;
    EXPECT_EQ(assigned.poseRevision("rotor"), pose);
    EXPECT_TRUE(assigned.hasMotion("rotor"));

    DB moved(std::move(original));
    EXPECT_EQ(moved.poseRevision("rotor"), pose);
    EXPECT_EQ(moved.motionRevision("rotor"), motion);
    EXPECT_TRUE(moved.hasMotion("rotor"));
    EXPECT_EQ(original.poseRevision("rotor"), 0u);  // NOLINT(bugprone-use-after-move): left empty
    // The source loses even the global frame, which a newly built registry has.
    EXPECT_EQ(original.poseRevision("GlobalReferenceFrame"), 0u);
    EXPECT_FALSE(original.hasMotion("rotor"));

    DB target;
    // Gives the target a frame of its own, to show that move assignment replaces the contents and
    // does not merge them.
    target.setItem("old", geomutil::Transform<TypeParam>());
    target = std::move(moved);
    EXPECT_EQ(target.poseRevision("rotor"), pose);
    EXPECT_TRUE(target.hasMotion("rotor"));
    EXPECT_EQ(target.poseRevision("old"), 0u);
    EXPECT_EQ(moved.poseRevision("rotor"), 0u);  // NOLINT(bugprone-use-after-move)

    // A moved-from registry takes frames again like a new one.
    original.updateOrAddItem("rotor", matrix<TypeParam>({1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}),
                             this->vec(0.0, 0.0, 0.0));
    original.setMotion("rotor", this->spinning());
    // Emptying a registry does not restart the numbering: the new revision lies above the one that
    // moved on to target.
    EXPECT_GT(original.poseRevision("rotor"), pose);
    EXPECT_TRUE(original.hasMotion("rotor"));
}

TEST(FrameRevisions, AreNeverSharedByTwoChangesInAnyRegistryOfEitherKind) {
    geomutil::ReferenceFrameDB<double> a;
    geomutil::ReferenceFrameDB<double> b;
    geomutil::ReferenceFrameDB<Td> c;
    // One set collects pose and motion revisions of both scalar kinds, so they must all come from
    // ranges that do not overlap.
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 3; ++i) {
        a.addDefaultItem("f");
        b.addDefaultItem("f");
        c.addDefaultItem("f");
        // A default motion still counts as set and gets a revision of its own.
        c.setMotion("f", {});
        // Three passes with four numbers each must give 12 distinct values; insert() reports false
        // in second for a number already seen.
        for (std::uint64_t r : {a.poseRevision("f"), b.poseRevision("f"), c.poseRevision("f"), c.motionRevision("f")})
            EXPECT_TRUE(seen.insert(r).second) << r;
    }
}

TEST(FrameMotionLayout, RegistryHoldsItsTwoTablesAndNothingElse) {
    // Stands in for the expected members. A further data member, such as a separate table of
    // motions, would make the registry larger than this pair and fail the check.
    struct TwoTables {
        std::map<std::string, geomutil::Transform<double>> items;
        std::map<std::string, std::string> aliases;
    };
    EXPECT_EQ(sizeof(geomutil::ReferenceFrameDB<double>), sizeof(TwoTables));
}

}  // namespace
}  // namespace frames_test
