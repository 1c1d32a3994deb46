// geomutil::ReferenceFrameDB<T>: items, aliases, listing, copying and moving,
// the process-wide registries, and the mended faults.
#include "FrameTestSupport.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace frames_test {
namespace {

using geomutil::ReferenceFrameDB;
using geomutil::Transform;

const std::string kGlobal = "GlobalReferenceFrame";
// The line on standard error is this text, the key, a full stop and a space, then kInvalidKey.
// Tests compare it whole, so a change of wording in the library must be made here too.
const std::string kMissingLine = "Out of Range error for key ";
const std::string kInvalidKey = "invalid map<K, T> key";

/// Runs getItem(name), expecting the missing-key failure; returns what was
/// written to standard error.
template <class T>
std::string missingKeyOutput(const ReferenceFrameDB<T>& db, const std::string& name) {
    // Must be in place before the lookup, because the line is written while getItem fails.
    StreamCapture err(std::cerr);
    try {
        db.getItem(name);
        ADD_FAILURE() << "getItem(\"" << name << "\") did not throw";
    } catch (const std::out_of_range& e) {
        // The exception carries only the fixed text; which key was missing can be learned from the
        // printed line alone.
        EXPECT_EQ(std::string(e.what()), kInvalidKey);
    }
    return err.text();
}

// A frame with no rotation whose origin lies at x on the first axis. Tests give their frames
// different x values and tell from origin() which one a lookup returned.
template <class T>
Transform<T> translated(double x) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return Transform<T>(matrix<T>(identity), Vector<T, 3>(T(x), T(0.0), T(0.0)));
}

// GoogleTest builds a new fixture for each test, so db starts fresh every time. The base class
// depends on the type parameter, which is why the tests must write this->db.
template <class T>
class Registry : public ::testing::Test {
protected:
    ReferenceFrameDB<T> db;
};
TYPED_TEST_SUITE(Registry, ScalarKinds);

TYPED_TEST(Registry, StartsWithTheIdentityGlobalFrame) {
    EXPECT_EQ(this->db.keys(), std::vector<std::string>{kGlobal});
    const auto global = this->db.getItem(kGlobal);
    // The identity has w = 1, unlike a default quaternion, which is all zeros.
    expectQuaternion(global.quaternion, 1, 0, 0, 0);
    expectNear(global.origin(), 0, 0, 0, 0.0);
    expectNear(global.offset, 0, 0, 0, 0.0);
}

TYPED_TEST(Registry, NamesAreExact) {
    // A trailing space, a change of case and the empty name: lookup neither trims nor folds. The
    // empty name leaves nothing between "key " and the full stop in the printed line.
    for (const std::string& name : {kGlobal + " ", std::string("globalreferenceframe"), std::string()}) {
        EXPECT_EQ(missingKeyOutput(this->db, name), kMissingLine + name + ". " + kInvalidKey + "\n");
    }
}

TYPED_TEST(Registry, AliasChainsAreFollowedToTheEnd) {
    this->db.setItem("rotor", translated<TypeParam>(4.0));
    // B does not exist yet at this point; an alias may be set before its source.
    this->db.setAlias("A", "B");
    this->db.setAlias("B", "rotor");
    expectNear(this->db.getItem("A").origin(), 4, 0, 0, 0.0);
    // Only B is pointed elsewhere, yet A follows it. Aliases are therefore resolved at each
    // lookup, not when they are set.
    this->db.setAlias("B", kGlobal);  // overwrite
    expectNear(this->db.getItem("A").origin(), 0, 0, 0, 0.0);
}

TYPED_TEST(Registry, AliasToMissingSourceNamesTheSourceOnce) {
    this->db.setAlias("X", "Y");
    this->db.setAlias("Y", "M");
    // The walk goes X, Y, M, and M is neither alias nor item. The whole output is compared, so a
    // further line for X or Y on the way back would fail the test.
    EXPECT_EQ(missingKeyOutput(this->db, "X"), kMissingLine + "M. " + kInvalidKey + "\n");
}

// Regression: an alias chain that looped back on itself made getItem recurse
// without end.
TYPED_TEST(Registry, AliasCycleIsReportedAsMissingKey) {
    this->db.setItem("A", translated<TypeParam>(1.0));  // the alias wins over the item
    this->db.setAlias("A", "B");
    this->db.setAlias("B", "C");
    this->db.setAlias("C", "A");
    this->db.setAlias("self", "self");
    // The walk from A goes B, C and back to A, and the name reported is the one asked for: A here,
    // B when the lookup starts at B. The item stored under A is not used as a fallback.
    EXPECT_EQ(missingKeyOutput(this->db, "A"), kMissingLine + "A. " + kInvalidKey + "\n");
    EXPECT_EQ(missingKeyOutput(this->db, "B"), kMissingLine + "B. " + kInvalidKey + "\n");
    EXPECT_EQ(missingKeyOutput(this->db, "self"), kMissingLine + "self. " + kInvalidKey + "\n");
    // With the cycle cut, the walk from A ends at C, which has no item, so the report names C and
    // no longer A.
    this->db.removeAlias("C");  // C is now only missing
    EXPECT_EQ(missingKeyOutput(this->db, "A"), kMissingLine + "C. " + kInvalidKey + "\n");
}

TYPED_TEST(Registry, AliasWinsOverItemOfTheSameName) {
    this->db.setItem("rotor", translated<TypeParam>(2.0));
    this->db.setAlias("rotor", kGlobal);
    expectNear(this->db.getItem("rotor").origin(), 0, 0, 0, 0.0);
    // The item hidden by the alias is still stored and listed, and it comes back as soon as the
    // alias is removed.
    EXPECT_EQ(this->db.keys(), (std::vector<std::string>{kGlobal, "rotor"}));
    this->db.removeAlias("rotor");
    // Removing an alias that does not exist does nothing and does not throw.
    this->db.removeAlias("never there");
    expectNear(this->db.getItem("rotor").origin(), 2, 0, 0, 0.0);
    this->db.setAlias("a", kGlobal);
    this->db.setAlias("b", kGlobal);
    this->db.clearAliases();
    // The capture inside the statement keeps the expected missing-key line out of the test's own
    // output.
    EXPECT_THROW(
        {
            StreamCapture err(std::cerr);
            this->db.getItem("a");
        },
        std::out_of_range);
    // Clearing the aliases leaves the items alone: the global frame and rotor remain.
    EXPECT_EQ(this->db.keys().size(), 2u);
}

TYPED_TEST(Registry, RemoveAndInitialize) {
    this->db.setItem("rotor", translated<TypeParam>(3.0));
    this->db.setAlias("fluid", "rotor");
    // The global frame has no protection and can be removed like another item.
    this->db.removeItem(kGlobal);
    this->db.removeItem("never there");
    EXPECT_EQ(this->db.keys(), std::vector<std::string>{"rotor"});
    // Initialize puts the global frame back but is not a full reset: rotor and the alias fluid
    // survive it.
    this->db.Initialize();
    EXPECT_EQ(this->db.keys(), (std::vector<std::string>{kGlobal, "rotor"}));
    expectQuaternion(this->db.getItem(kGlobal).quaternion, 1, 0, 0, 0);
    expectNear(this->db.getItem("fluid").origin(), 3, 0, 0, 0.0);
    // Initialize resets a changed global frame.
    this->db.setItem(kGlobal, translated<TypeParam>(5.0));
    this->db.Initialize();
    expectNear(this->db.getItem(kGlobal).origin(), 0, 0, 0, 0.0);
}

TYPED_TEST(Registry, AddDefaultItemStoresTheAllZeroTransform) {
    using T = TypeParam;
    // The key already holds the identity, so this also shows that addDefaultItem overwrites an
    // existing item. What it stores is not the identity: w is 0.
    this->db.addDefaultItem(kGlobal);
    const Transform<T> t = this->db.getItem(kGlobal);
    expectQuaternion(t.quaternion, 0, 0, 0, 0);
    expectNear(t.origin(), 0, 0, 0, 0.0);
}

TYPED_TEST(Registry, UpdateOrAddItemFromNestedRows) {
    using T = TypeParam;
    const std::vector<std::vector<T>> rows = {{T(0.0), T(-1.0), T(0.0)}, {T(1.0), T(0.0), T(0.0)},
                                              {T(0.0), T(0.0), T(1.0)}};
    // Same rotation as rows, with a fourth entry in each row and a fourth row. The surplus is
    // ignored, so no 9 may reach the result.
    const std::vector<std::vector<T>> longRows = {{T(0.0), T(-1.0), T(0.0), T(9.0)},
                                                  {T(1.0), T(0.0), T(0.0), T(9.0)},
                                                  {T(0.0), T(0.0), T(1.0), T(9.0)},
                                                  {T(9.0)}};
    this->db.updateOrAddItem("F", rows, std::vector<T>{T(1.0), T(2.0), T(3.0)});
    this->db.updateOrAddItem("G", longRows, std::vector<T>{T(1.0), T(2.0), T(3.0), T(4.0)});
    for (const char* name : {"F", "G"}) {
        SCOPED_TRACE(name);
        const Transform<T> t = this->db.getItem(name);
        // A quarter turn about z: the trace is 1, so w = sqrt(1 + 1) / 2 = 0.7071, and z = (1 -
        // (-1)) / (4w) gives the same.
        expectQuaternion(t.quaternion, 0.7071067811865476, 0, 0, 0.7071067811865475);
        expectNear(t.origin(), 1, 2, 3, 0.0);
    }
    // A previous offset is not kept.
    Transform<T> withOffset = translated<T>(1.0);
    // The offset is made nonzero first, so that the zero found at the end can only come from the
    // update replacing the whole transform.
    withOffset.setOffset(Vector<T, 3>(T(1.0), T(1.0), T(1.0)));
    this->db.setItem("F", withOffset);
    this->db.updateOrAddItem("F", matrix<T>(kQuarterTurnZ), Vector<T, 3>(T(1.0), T(2.0), T(3.0)));
    expectNear(this->db.getItem("F").offset, 0, 0, 0, 0.0);
}

// Regression: short nested rows or a short origin were read out of bounds.
TYPED_TEST(Registry, UpdateOrAddItemRejectsShortInput) {
    using T = TypeParam;
    const std::vector<T> row3{T(1.0), T(0.0), T(0.0)};
    const std::vector<T> row2{T(1.0), T(0.0)};
    struct Case {
        std::vector<std::vector<T>> rows;
        std::vector<T> origin;
        std::string message;
    };
    const std::string prefix = "ReferenceFrameDB::updateOrAddItem: ";
    // The number in brackets is the size that was found, and rows are counted from 0. Longer input
    // is accepted, so these checks are for too few entries, not for an exact size.
    const Case cases[] = {
        {{row3, row3}, row3, prefix + "rotation has fewer than three rows (2)"},
        {{}, row3, prefix + "rotation has fewer than three rows (0)"},
        {{row2, row3, row3}, row3, prefix + "rotation row 0 has fewer than three entries (2)"},
        {{row3, row3, {}}, row3, prefix + "rotation row 2 has fewer than three entries (0)"},
        {{row3, row3, row3}, row2, prefix + "origin has fewer than three entries (2)"},
    };
    this->db.setItem("F", translated<T>(7.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each bad input is tried on an existing key and on a new one. The input has to be checked
        // before anything is stored: F must keep its origin at 7, and "new" must not appear among
        // the keys.
        for (const char* name : {"F", "new"}) {
            try {
                this->db.updateOrAddItem(name, c.rows, c.origin);
                ADD_FAILURE() << "no exception";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
        EXPECT_EQ(this->db.keys(), (std::vector<std::string>{"F", kGlobal}));
        expectNear(this->db.getItem("F").origin(), 7, 0, 0, 0.0);
    }
}

TYPED_TEST(Registry, KeysAreInByteOrder) {
    // Capitals come before small letters, and a prefix before the longer name. The byte 0xff sorts
    // last because std::string compares bytes as unsigned; as signed chars it would come before
    // the letters.
    for (const char* name : {"a", "ab", "B", "", "\xff", "A"}) this->db.addDefaultItem(name);
    // By its first byte this name would sort between "" and "A", so its absence from the list
    // shows that keys() returns items only.
    this->db.setAlias("0alias", kGlobal);
    EXPECT_EQ(this->db.keys(), (std::vector<std::string>{"", "A", "B", kGlobal, "a", "ab", "\xff"}));
}

TYPED_TEST(Registry, CopiesAreIndependentAndMovesLeaveNothing) {
    using DB = ReferenceFrameDB<TypeParam>;
    this->db.setItem("rotor", translated<TypeParam>(1.0));
    this->db.setAlias("fluid", "rotor");

    DB copy(this->db);
    // Changing the copy must leave the original with both of its items, so the two cannot share
    // storage.
    copy.removeItem("rotor");
    EXPECT_EQ(this->db.keys().size(), 2u);
    DB assigned;
    assigned = this->db;
    // Looking up through the alias shows that the assignment carried over the aliases as well as
    // the items.
    expectNear(assigned.getItem("fluid").origin(), 1, 0, 0, 0.0);

    DB moved(std::move(assigned));
    // Reading a moved-from registry is deliberate: it must be empty, where the standard containers
    // in general promise only a valid but unspecified state.
    EXPECT_TRUE(assigned.keys().empty());  // not even the global frame
    expectNear(moved.getItem("fluid").origin(), 1, 0, 0, 0.0);
    {
        StreamCapture out(std::cout);
        assigned.printInfo();
        // The heading is printed even when there are no aliases, and the lack of a line below it
        // shows that the alias went with the move.
        EXPECT_EQ(out.text(), "Aliases:\n");
    }
    DB target;
    target = std::move(moved);
    EXPECT_TRUE(moved.keys().empty());
    expectNear(target.getItem("fluid").origin(), 1, 0, 0, 0.0);
    // Source and target are the same object here. A move assignment that emptied its target before
    // taking the source's contents would lose both items.
    DB& self = target;
    target = std::move(self);  // self-move keeps the contents
    EXPECT_EQ(target.keys().size(), 2u);
}

TEST(RegistryPrint, FreshRegistryWithAnAlias) {
    ReferenceFrameDB<double> db;
    // The alias is printed with its source as stored; the frame itself appears once, under its own
    // key.
    db.setAlias("fluid", kGlobal);
    StreamCapture out(std::cout);
    db.printInfo();
    EXPECT_EQ(out.text(),
              "key: GlobalReferenceFrame\n"
              "   Quaternion: (1,0,0,0)\n"
              "   Vector: {0, 0, 0}\n"
              "Aliases:\n"
              "alias: fluid  source: GlobalReferenceFrame\n");
}

TEST(RegistryPrint, ItemsAndAliasesInOrderForTangents) {
    ReferenceFrameDB<Td> db;
    db.setItem("B", translated<Td>(2.0));
    db.setAlias("z", "B");
    // This alias has no item behind it. Printing does not resolve aliases, so it is listed like
    // the others and nothing is thrown. It is set after z but printed before it, since aliases
    // come out sorted by name.
    db.setAlias("m", "nowhere");
    StreamCapture out(std::cout);
    db.printInfo();
    EXPECT_EQ(out.text(),
              "key: B\n"
              "   Quaternion: ([1 , 0],[0 , 0],[0 , 0],[0 , 0])\n"
              "   Vector: {[2 , 0], [0 , 0], [0 , 0]}\n"
              "key: GlobalReferenceFrame\n"
              "   Quaternion: ([1 , 0],[0 , 0],[0 , 0],[0 , 0])\n"
              "   Vector: {[0 , 0], [0 , 0], [0 , 0]}\n"
              "Aliases:\n"
              "alias: m  source: nowhere\n"
              "alias: z  source: B\n");
}

// Each test runs in its own process, so these calls are the first ones.
TEST(ProcessRegistry, ConcurrentFirstCallsCreateOneRegistry) {
    // The vector has its full size before a thread starts, so elements never move and each thread
    // writes only its own slot, with no lock needed.
    std::vector<ReferenceFrameDB<double>*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value, because the loop changes i while the threads run.
        threads.emplace_back([&seen, i] { seen[i] = geomutil::getReferenceFrameDB<double>(); });
    }
    // Joining makes the threads' writes visible to the checks below, and destroying a thread that
    // is still joinable would end the program.
    for (std::thread& t : threads) t.join();
    // Needed beside the next check, which would also pass if each call had returned null.
    EXPECT_NE(seen[0], nullptr);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](auto* p) { return p == seen[0]; }));
    EXPECT_EQ(seen[0]->keys(), std::vector<std::string>{kGlobal});
}

TEST(ProcessRegistry, KindsAreIndependent) {
    auto* plain = geomutil::getReferenceFrameDB<double>();
    auto* tangent = geomutil::getReferenceFrameDB<Td>();
    EXPECT_EQ(plain, geomutil::getReferenceFrameDB<double>());
    EXPECT_EQ(tangent, geomutil::getReferenceFrameDB<Td>());
    plain->setItem("only-plain", translated<double>(1.0));
    // The two registries have different types, so their independence is shown by content: an item
    // set in one must not turn up in the other.
    EXPECT_EQ(tangent->keys(), std::vector<std::string>{kGlobal});
    EXPECT_EQ(missingKeyOutput(*tangent, "only-plain"), kMissingLine + "only-plain. " + kInvalidKey + "\n");
    // The registry outlives the test, so the item is taken out again for any test that runs later
    // in the same process.
    plain->removeItem("only-plain");
}

}  // namespace
}  // namespace frames_test
