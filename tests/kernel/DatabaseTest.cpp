// The store: handles, directories, links, paths and the host operations.
#include "KernelTestSupport.h"
#include "SmallStack.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>


namespace {

// Drives the store through its handles and its raw entry points, and compares results, reference
// counts and exact exception text. The fixture's tests share a small tree under /mesh, built
// afresh on an empty store: nested directories, an int, a string, a link to the string, a link to
// a directory, and two links that name each other. The store is process-wide and reached through
// static members, so `db` is just a handle standing at the root, and other handles see its changes
// at once. The deep-tree tests at the end clear the store themselves and do their work on threads
// with small stacks.
class DatabaseStore : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        db.makeDirAndParents("/mesh/zone1/recipe");
        db.get<int>("/mesh/zone1/i") = 3;
        db.get<std::string>("/mesh/zone1/s") = "text";
        db.makeLink("/mesh/zone1/l", "s");
        db.makeLink("/mesh/z", "/mesh/zone1");
        db.makeLink("/mesh/loop1", "loop2");
        db.makeLink("/mesh/loop2", "loop1");
    }
    Database db;
};

// A directory's key carries the trailing slash so that an item's key is plain concatenation:
// "/mesh/zone1/" and "i" give "/mesh/zone1/i". The handle reports the directory that links led to,
// not the path it was opened with.
TEST_F(DatabaseStore, DirectoryKeysEndWithASlash) {
    EXPECT_EQ(db.cwd(), "/");
    EXPECT_EQ(Database::root()->path(), "/");
    Database zone("/mesh/zone1");
    EXPECT_EQ(zone.cwd(), "/mesh/zone1/");
    EXPECT_EQ(zone.currentDirectory()->path() + "i", "/mesh/zone1/i");
    EXPECT_EQ(Database("mesh/zone1/").cwd(), "/mesh/zone1/");
    EXPECT_EQ(Database("/mesh/z").cwd(), "/mesh/zone1/");  // through a link
    EXPECT_EQ(messageOf<Database::NotFound>([] { Database("/mesh/none"); }),
              "Exception: NotFound: directory: /mesh/none (no such directory; directories are made with "
              "makeDirAndParents) at /");
    // The constructor gives data the same NotFound as an absent path, whereas changeDir reports an
    // int as WrongType.
    EXPECT_EQ(messageOf<Database::NotFound>([] { Database("/mesh/zone1/i"); }),
              "Exception: NotFound: directory: /mesh/zone1/i (no such directory; directories are made with "
              "makeDirAndParents) at /");
}

TEST_F(DatabaseStore, HandlesHoldTheirDirectory) {
    Database::Directory* zone = db.findDir("/mesh/zone1");
    ASSERT_NE(zone, nullptr);
    // findDir hands out a bare pointer and takes no reference, so the 1 is the tree's own.
    EXPECT_EQ(zone->refCount, 1);
    {
        // The count goes from the tree's 1 to 2 with `a` and 3 with its copy `b`. Assigning a root
        // handle to `b` gives one back, and moving `a` up to /mesh gives back the other.
        Database a("/mesh/zone1");
        Database b = a;
        EXPECT_EQ(zone->refCount, 3);
        b = Database();
        EXPECT_EQ(zone->refCount, 2);
        a.changeDir("..");
        EXPECT_EQ(a.cwd(), "/mesh/");
        EXPECT_EQ(zone->refCount, 1);
        a.changeDir("zone1/recipe");
        EXPECT_EQ(a.cwd(), "/mesh/zone1/recipe/");
        // A failed changeDir leaves the handle where it was: the second message still ends in
        // /mesh/zone1/recipe/, the place reached before the first failure.
        EXPECT_EQ(messageOf<Database::WrongType>([&] { a.changeDir("/mesh/zone1/i"); }),
                  "Exception: WrongType: changeDir: /mesh/zone1/i, found: int at /mesh/zone1/recipe/");
        EXPECT_EQ(messageOf<Database::NotFound>([&] { a.changeDir("nothing"); }),
                  "Exception: NotFound: changeDir: nothing (no such directory; directories are made with "
                  "makeDirAndParents) at /mesh/zone1/recipe/");
    }
    EXPECT_EQ(zone->refCount, 1);
}

TEST_F(DatabaseStore, SplitCutsAtTheLastSlash) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    };
    // The root's slash is kept as a directory part, so "/x" gives "/" where the relative "x" gives
    // an empty one. A trailing slash leaves an empty name, and "//x" is cut at index 1, which
    // leaves one slash in front.
    for (const Case& c : {Case{"a/b/c", "a/b", "c"}, Case{"/x", "/", "x"}, Case{"x", "", "x"}, Case{"", "", ""},
                          Case{"/", "/", ""}, Case{"/a/", "/a", ""}, Case{"//x", "/", "x"}}) {
        // The old text shows that both outputs are overwritten even when the result is empty.
        std::string dir = "old", name = "old";
        Database::split(c.path, dir, name);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST_F(DatabaseStore, TypeExistsAndLinkedPath) {
    EXPECT_EQ(db.type("/mesh/zone1/i"), "int");
    EXPECT_EQ(db.type("/mesh/zone1"), "directory");
    EXPECT_EQ(db.type("/mesh/zone1/l"), "string");  // links are followed
    EXPECT_EQ(db.type("/mesh/loop1"), "link");      // unless they lead nowhere
    EXPECT_EQ(db.type("/mesh/none"), "");
    EXPECT_TRUE(db.exists("/mesh/z/s"));
    EXPECT_TRUE(db.exists("/mesh/zone1", "l"));
    EXPECT_FALSE(db.exists("/mesh/loop1"));
    EXPECT_FALSE(db.exists("/mesh/none", "i"));
    Database::Path p;
    // The dir part comes back without a trailing slash, unlike a directory's key.
    db.directPath("/mesh/zone1", "i", p);
    EXPECT_EQ(p.full, "/mesh/zone1/i");
    EXPECT_EQ(p.dir, "/mesh/zone1");
    EXPECT_EQ(p.name, "i");
    EXPECT_TRUE(db.exists(p));
    // The text comes back as makeLink was given it, here relative, and not as the resolved
    // /mesh/zone1/s.
    EXPECT_EQ(db.getLinkedPath("/mesh/zone1/l"), "s");
    EXPECT_EQ(messageOf<Database::WrongType>([&] { db.getLinkedPath("/mesh/zone1/i"); }),
              "Exception: WrongType: getLinkedPath: /mesh/zone1/i, found: int at /");
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.getLinkedPath("/mesh/none"); }),
              "Exception: NotFound: getLinkedPath: /mesh/none at /");
}

// findData takes the directory and the name by reference and rewrites both as it follows links. On
// a miss they name the target's place, which is where a get through a dangling link creates its
// item. Both are therefore set again before each call below.
TEST_F(DatabaseStore, FindDataFollowsLinksAndLeavesTheTargetsPlace) {
    db.makeLink("/mesh/dangling", "zone1/missing");
    db.makeLink("/mesh/nodir", "/nowhere/x");
    Database::Directory* mesh = db.findDir("/mesh");
    Database::Directory* zone = db.findDir("/mesh/zone1");

    Database::Directory* dir = mesh;
    std::string name = "z";
    EXPECT_EQ(db.findData(dir, name, true), zone);

    dir = mesh;
    name = "dangling";
    // A relative target is read from the link's own directory: zone1/missing in /mesh gives zone1
    // as the directory and missing as the name.
    EXPECT_EQ(db.findData(dir, name, true), nullptr);
    EXPECT_EQ(dir, zone);
    EXPECT_EQ(name, "missing");

    dir = mesh;
    name = "nodir";
    EXPECT_EQ(db.findData(dir, name, true), nullptr);
    // A null directory says that even the target's parent is absent, so there is no place to
    // create anything, though the name is still set.
    EXPECT_EQ(dir, nullptr);
    EXPECT_EQ(name, "x");

    dir = mesh;
    name = "loop1";
    EXPECT_EQ(db.findData(dir, name, true), nullptr);  // a cycle ends, as not found
    EXPECT_EQ(dir, nullptr);

    dir = mesh;
    name = "loop1";
    // Without following, the last component is returned as it stands, so even a link in a cycle
    // can be looked at.
    EXPECT_NE(db.findData(dir, name, false)->asLink(), nullptr);
}

TEST_F(DatabaseStore, MakeDirAndParents) {
    db.makeDirAndParents("/a/b/c");
    db.makeDirAndParents("/a/b/c");  // already there: nothing changes
    // Relative to the root handle. The empty part, the dot and the trailing slash add no level, so
    // the result is /a/b/d.
    db.makeDirAndParents("a//b/./d/");
    db.makeDirAndParents("/mesh/z/sub");  // through a link
    EXPECT_NE(db.findDir("/a/b/c"), nullptr);
    EXPECT_NE(db.findDir("/a/b/d"), nullptr);
    EXPECT_NE(db.findDir("/mesh/zone1/sub"), nullptr);
    EXPECT_EQ(messageOf<Database::WrongType>([&] { db.makeDirAndParents("/mesh/zone1/i/x"); }),
              "Exception: WrongType: makeDirAndParents: /mesh/zone1/i/x, found: int at /");
    // A link that resolves to nothing is reported as a link; no directory is made in its place or
    // at its target.
    EXPECT_EQ(messageOf<Database::WrongType>([&] { db.makeDirAndParents("/mesh/loop1/x"); }),
              "Exception: WrongType: makeDirAndParents: /mesh/loop1/x, found: link at /");
}

TEST_F(DatabaseStore, MakeLinkReplacesNothing) {
    EXPECT_EQ(messageOf<Database::WrongType>([&] { db.makeLink("/mesh/zone1/i", "s"); }),
              "Exception: WrongType: makeLink: /mesh/zone1/i, found: int at /");
    // The trailing slash names the directory itself, so the error speaks of a directory and not of
    // an empty link name.
    EXPECT_EQ(messageOf<Database::WrongType>([&] { db.makeLink("/mesh/zone1/", "s"); }),
              "Exception: WrongType: makeLink: /mesh/zone1/, found: directory at /");
    // makeLink creates no parents, so the link's own directory must exist. The target need not:
    // SetUp makes loop1 before there is a loop2.
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.makeLink("/none/l", "s"); }),
              "Exception: NotFound: directory, makeLink: /none/l at /");
}

TEST_F(DatabaseStore, ListSizeMemoryStampTouch) {
    EXPECT_EQ(db.list("/mesh/zone1"), (std::vector<std::string>{"i", "l", "recipe", "s"}));
    // list wants a directory and calls an int at the path not found, whereas size wants an array
    // and calls it the wrong type.
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.list("/mesh/zone1/i"); }),
              "Exception: NotFound: list: /mesh/zone1/i at /");
    {
        // The block ends both handles, so the arrays measured below are held by the store alone.
        auto real = db.get<RealArray>("/mesh/zone1/r", 10);
        auto complex = db.get<ComplexArray>("/mesh/zone1/recipe/c", 10);
    }
    EXPECT_EQ(db.size("/mesh/zone1/r"), 10u);
    EXPECT_EQ(messageOf<Database::WrongType>([&] { db.size("/mesh/zone1/i"); }),
              "Exception: WrongType: size: /mesh/zone1/i, found: int at /");
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.size("/mesh/zone1/none"); }),
              "Exception: NotFound: size: /mesh/zone1/none at /");
    // Ten vectors of three doubles hold 240 bytes and ten of three complex numbers 480, so each
    // array accounts for 96 bytes beyond its elements. The sum at the root shows that directories,
    // links, the int and the string add nothing.
    EXPECT_EQ(db.memory("/mesh/zone1/r"), 336u);
    EXPECT_EQ(db.memory("/mesh/zone1/recipe"), 576u);
    EXPECT_EQ(db.memory("/"), 336u + 576u);  // the link /mesh/z is not counted twice
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.memory("/none"); }), "Exception: NotFound: memory: /none at /");

    Database::Path p;
    db.directPath("/mesh/zone1", "i", p);
    const std::uint64_t before = db.stamp(p);
    // touch reaches the int through the link z and gives it the newest counter value, so nothing
    // that takes a stamp may come between this call and the comparison with _counter.
    db.touch("/mesh/z/i");
    EXPECT_EQ(db.stamp(p), Database::_counter);
    EXPECT_GT(db.stamp(p), before);
    // directPath accepts a name that does not exist; it is stamp that throws.
    db.directPath("/mesh", "none", p);
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.stamp(p); }), "Exception: NotFound: stamp: /mesh/none at /");
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.touch("/none"); }), "Exception: NotFound: touch: /none at /");
}

TEST_F(DatabaseStore, RemoveKeepsHeldItemsAliveUntilReleased) {
    ArrayHandle<RealArray> held = db.get<RealArray>("/mesh/zone1/r", 4);
    held->data[3][2] = 5.0;
    // One reference belongs to the store and one to the handle. remove unlinks the name and drops
    // the store's, and the memory lives on until the handle lets go.
    EXPECT_EQ(held.item->refCount, 2);
    db.remove("/mesh/zone1/r");
    EXPECT_FALSE(db.exists("/mesh/zone1/r"));
    EXPECT_EQ(held.item->refCount, 1);
    EXPECT_EQ(held->data[3][2], 5.0);  // still readable: the handle keeps it
    held.reset();                      // the last reference: disposed of

    db.remove("/mesh/z");  // a link itself, not its target
    EXPECT_TRUE(db.exists("/mesh/zone1"));
    db.remove("/mesh/none");  // nothing there: nothing happens
    db.remove("/none/x");
    EXPECT_EQ(messageOf<Database::WrongType>([&] { db.remove("/"); }),
              "Exception: WrongType: remove: /, the root cannot be removed at /");
}

TEST_F(DatabaseStore, RemovedCurrentDirectoryFindsNothingMore) {
    Database zone("/mesh/zone1");
    // The array has two references, its directory's and this handle's. It still has both at the
    // end, because a directory that a handle stands on keeps its contents when it is removed.
    ArrayHandle<RealArray> held = zone.get<RealArray>("r", 2);
    db.remove("/mesh/zone1/.");  // names the directory itself
    EXPECT_FALSE(db.exists("/mesh/zone1"));
    // The handle keeps the old key for its messages, but relative lookups from it now fail as if
    // their directory were missing.
    EXPECT_EQ(zone.cwd(), "/mesh/zone1/");
    EXPECT_FALSE(zone.exists("i"));
    // Regression: a new directory under the old key must not be reached
    // through the removed one.
    db.makeDirAndParents("/mesh/zone1");
    // The value 9 differs from the fixture's 3, so an answer from the new directory can be told
    // from one out of the old.
    db.get<int>("/mesh/zone1/i") = 9;
    EXPECT_EQ(messageOf<Database::NotFound>([&] { zone.find<int>("i"); }),
              "Exception: NotFound: directory, find<int>: i at /mesh/zone1/");
    // get creates nothing in a removed directory, and its text uses the find wording.
    EXPECT_EQ(messageOf<Database::NotFound>([&] { zone.get<int>("j"); }),
              "Exception: NotFound: directory, find<int>: j at /mesh/zone1/");
    EXPECT_EQ(messageOf<Database::NotFound>([&] { zone.makeDirAndParents("x"); }),
              "Exception: NotFound: makeDirAndParents: x, current directory removed at /mesh/zone1/");
    EXPECT_EQ(zone.find<int>("/mesh/zone1/i"), 9);  // absolute paths still work
    EXPECT_EQ(held.item->refCount, 2);  // the removed directory, kept by `zone`, still holds it
}

TEST_F(DatabaseStore, ClearLeavesAnEmptyRootAndCountersRunOn) {
    const std::uint64_t counter = Database::_counter;
    // This handle stands in the tree while clear runs, so the clearing meets a directory that is
    // still referenced.
    Database zone("/mesh/zone1");
    Database::clear();
    EXPECT_EQ(db.list("/"), std::vector<std::string>{});
    EXPECT_EQ(Database::_data.size(), 1u);  // the root
    // The counter does not restart, so an item made after clear gets a newer stamp than those
    // handed out before. After a restart, a new item could carry a stamp that was already used.
    EXPECT_GE(Database::_counter, counter);
    db.get<int>("/x") = 1;
    EXPECT_GT(static_cast<Database::GenericData*>(Database::_data.find("/x"))->stamp, counter);
}

TEST_F(DatabaseStore, DumpListsPathTypeSizeStampAndReferences) {
    Database::clear();
    db.makeDirAndParents("/d");
    // Kept open so that the count column of /d/a reads 2, for the directory's reference and this
    // one.
    auto h = db.get<RealArray>("/d/a", 2);
    db.makeLink("/d/l", "a");
    // stamp finds the item by the full key, so the other two parts of the path can stay empty
    // here.
    const auto stampOf = [&](const std::string& path) {
        Database::Path p{path, "", ""};
        return std::to_string(db.stamp(p));
    };
    std::ostringstream out;
    db.dump(out, "/d");
    // The columns are path, type, size, stamp and references, separated by tabs. A directory's
    // line comes before those of its entries, a link shows its target in the type column, and a
    // dash stands where there is no size.
    EXPECT_EQ(out.str(), "/d/\tdirectory\t-\t" + stampOf("/d") + "\t1\n" + "/d/a\t" + TypeName<RealArray>::name() +
                             "\t2\t" + stampOf("/d/a") + "\t2\n" + "/d/l\tlink -> a\t-\t" +
                             std::to_string(db.findDir("/d")->entry("l")->stamp) + "\t1\n");
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.dump(out, "/none"); }), "Exception: NotFound: dump: /none at /");
}

TEST_F(DatabaseStore, InvariantCheckSeesATableOutOfStepWithTheTree) {
    // This item lives in the test's own frame, so it must leave the table before the test ends.
    // The tree's ten items are the root, mesh, zone1, recipe, i, s, l, z, loop1 and loop2.
    Database::Data<int> stray;
    ASSERT_TRUE(Database::_data.insert("/stray", &stray));
    EXPECT_EQ(Database::checkInvariants(), "the table holds 11 entries but the tree 10");
    Database::_data.erase("/stray");
    // erase hands the item back without disposing of it, so it can go in again under its key.
    // Until then the table holds 9 entries against 10, yet the message names the item instead of
    // the counts.
    Database::GenericData* i = Database::_data.erase("/mesh/zone1/i");
    EXPECT_EQ(Database::checkInvariants(), "item \"/mesh/zone1/i\" is not in the table under its key");
    Database::_data.insert("/mesh/zone1/i", i);
    EXPECT_EQ(Database::checkInvariants(), "");
}

TEST_F(DatabaseStore, DirectoryInsertRefusesWhatWouldBreakTheStore) {
    Database::Directory* zone = db.findDir("/mesh/zone1");
    Database::Data<int> spare;
    // A path could not reach an item under the first four names: the empty name and the dot mean
    // the directory itself, two dots its parent, and "a/b" is cut at the slash. The fifth, "i", is
    // taken.
    for (const char* bad : {"", ".", "..", "a/b", "i"})
        EXPECT_FALSE(zone->insert({bad, &spare})) << '"' << bad << '"';
    EXPECT_FALSE(zone->insert({"null", nullptr}));
    EXPECT_FALSE(zone->insert({"again", db.findDir("/mesh")}));  // a directory lives in one place
    // `spare` lives on the stack with the one reference it was made with. An accepted insert would
    // leave the tree pointing at it after the test.
    EXPECT_EQ(spare.refCount, 1);  // refused: the reference stays with the caller
}

// Read-only lookups on two threads crashed: every Database handle takes a
// reference on its directory, and the count was not changed atomically.
TEST_F(DatabaseStore, ConcurrentLookupsKeepEveryReferenceCount) {
    db.get<RealArray>("/mesh/zone1/a", 4);
    Database::Directory* zone = db.findDir("/mesh/zone1");
    // The root already has references from the store and from `db`, so the test compares with this
    // starting value instead of a fixed number.
    const std::int32_t rootCount = Database::root()->refCount;
    // The threads just count mismatches; the assertion is made on the main thread after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&wrong] {
            for (int i = 0; i < 2000; ++i) {
                const kernel::tracer::TracerAndProfiler scope(false, "reader", __FILE__, __LINE__, "");
                Database d;
                if (d.find<int>("/mesh/zone1/i") != 3 || d.find<std::string>("/mesh/zone1/l") != "text") ++wrong;
                if (!d.exists("/mesh/z/i") || d.exists("/x") || d.type("/mesh/loop1") != "link") ++wrong;
                // The throwing path runs at i = 0, 100 and so on up to 1900, which is 20 times per
                // thread and 80 times in all.
                if (i % 100 == 0 && messageOf<Database::NotFound>([&] { d.find<int>("/x"); }) !=
                                        "Exception: NotFound: find: /x at /")
                    ++wrong;
                ArrayHandle<RealArray> h = d.find<RealArray>("/mesh/z/a", 4, false);
                // The copy takes a reference of its own, so the array must stay readable after the
                // first handle is reset.
                const ArrayHandle<RealArray> copy = h;
                h.reset();
                if (copy->size() != 4) ++wrong;
                Database zoneHandle("/mesh/z");
                if (zoneHandle.find<int>("i") != 3) ++wrong;
            }
        });
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(wrong.load(), 0);
    // The threads' handles are gone by now, so an increment or decrement lost to a race would show
    // here as a lasting difference.
    EXPECT_EQ(Database::root()->refCount, rootCount);
    EXPECT_EQ(zone->refCount, 1);
    EXPECT_EQ(Database::_data.find("/mesh/zone1/a")->refCount, 1);
}

// Counts change with plain adds until the process starts its first thread
// and atomically from then on: references taken before it must be given back
// right on it and after it, and the threads it starts must see the turn of
// an evaluation under way.
TEST_F(DatabaseStore, CountsTakenBeforeTheFirstThreadStayRightAfterIt) {
    // Once a thread has been started the answer stays false, even after a join. In a process that
    // has already run the concurrent test above, this one is therefore skipped; it does its work
    // when it comes first or runs alone.
    if (!kernel::internal::processIsSingleThreaded())
        GTEST_SKIP() << "a thread was started before this test, or the platform cannot tell";
    ArrayHandle<RealArray> h = db.get<RealArray>("/mesh/zone1/a", 4);
    const std::int32_t rootCount = Database::root()->refCount;
    // With the store's reference and `h` the array now stands at 102. The other thread gives back
    // these 100, then takes and returns one more on each of its 100 passes, which leaves 2.
    std::vector<ArrayHandle<RealArray>> copies(100, h);  // taken with plain adds
    std::thread other([&] {
        copies.clear();  // given back atomically
        for (int i = 0; i < 100; ++i) {
            Database d;
            const ArrayHandle<RealArray> more = d.find<RealArray>("/mesh/zone1/a", 4, false);
        }
    });
    other.join();
    EXPECT_FALSE(kernel::internal::processIsSingleThreaded());
    EXPECT_EQ(h.item->refCount, 2);
    EXPECT_EQ(Database::root()->refCount, rootCount);
}

using testsupport::runOnStack;

// Every walk of the tree recursed once per level: on a 128 KiB stack a
// chain of 4,000 directories overflowed it in the clean-up of a failed read,
// checkInvariants, memory, dump, remove, clear and the directory destructor.
TEST(DatabaseDeepTree, EveryWalkRunsOnASmallStackWhateverTheDepth) {
    if (!testsupport::haveSizedStacks) GTEST_SKIP() << "needs threads with a stack size of the test's choosing";
    constexpr int depth = 4000;
    std::string bottom;
    for (int i = 0; i < depth; ++i) bottom += "/d";
    // The results start with values that fail the checks below, and those checks run on the main
    // thread once the small-stack thread has finished.
    std::string invariants = "<not run>", invariantsAfter = "<not run>";
    std::uint64_t storeBytes = 0, arrayBytes = 0;
    std::size_t dumpLines = 0;
    bool purged = false, removed = false, cleared = false;
    std::string failedRead;
    const bool ran = runOnStack(128 * 1024, [&] {
        Database::clear();
        Database db;
        db.makeDirAndParents(bottom);
        db.get<RealArray>(bottom + "/a", 4);
        invariants = Database::checkInvariants();
        storeBytes = db.memory("/");
        arrayBytes = db.memory(bottom + "/a");
        std::ostringstream listing;
        // Starting at /d leaves out the root, so the listing has one line for each of the 4000
        // directories and one for the array, 4001 in all.
        db.dump(listing, "/d");
        const std::string text = listing.str();
        dumpLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));

        // The temporary handle ends with this statement, so the store holds the last reference
        // when the purge runs.
        ArrayHandle<RealArray>(db.find<RealArray>(bottom + "/a", 0, false)).item->valid = false;
        ArrayScavenger::purgeInvalidArrays();
        purged = !db.exists(bottom + "/a");
        failedRead = messageOf<Database::NotFound>([] { getComputedArray<Real>("/", "missing", 1, false); });

        {
            // remove takes the chain out of the store, but this handle keeps its top directory
            // alive. The 4000 levels are destroyed when the handle goes at the end of the block,
            // through the directory destructor and not inside remove.
            const Database top("/d");  // keeps the chain alive, detached, until it goes
            db.remove("/d");
            removed = !db.exists("/d");
        }
        // The chain is built again because clear needs the full depth to walk as well.
        db.makeDirAndParents(bottom);
        Database::clear();
        cleared = Database::_data.size() == 1;
        invariantsAfter = Database::checkInvariants();
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(invariants, "");
    EXPECT_EQ(storeBytes, arrayBytes);
    EXPECT_GT(arrayBytes, 0u);
    EXPECT_EQ(dumpLines, static_cast<std::size_t>(depth) + 1);
    EXPECT_TRUE(purged);
    EXPECT_EQ(failedRead, "Exception: NotFound: recipe function not found: //missing at /");
    EXPECT_TRUE(removed);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(invariantsAfter, "");
}

// Link resolution recursed once per link whose target's directory part is
// itself a link (followLinks and walkDir calling each other): exists, find
// and findDir overflowed a 1 MiB stack at about 4,700 such links. A chain of
// 10^5 resolves on 256 KiB; the same chain ending in a cycle, or in a
// missing directory, ends as not found.
TEST(DatabaseDeepTree, DirectoryLinkChainsResolveOnASmallStack) {
    if (!testsupport::haveSizedStacks) GTEST_SKIP() << "needs threads with a stack size of the test's choosing";
    // The cycle's target below spells out the last link, l99999, so the number there must change
    // together with this one.
    constexpr int links = 100000;
    struct Ending {
        const char* name;
        const char* firstTarget;  // what link 0 names
        bool found;
    };
    const Ending endings[] = {
        {"a directory", "/end", true},
        {"a cycle", "/chain/l99999/.", false},
        {"a missing directory", "/nowhere/.", false},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        bool exists = true, foundDir = false, foundArray = false, cleanTrail = false;
        std::string type;
        const bool ran = runOnStack(256 * 1024, [&] {
            Database::clear();
            Database db;
            db.makeDirAndParents("/end");
            db.get<RealArray>("/end/a", 2);
            db.makeDirAndParents("/chain");
            db.makeLink("/chain/l0", ending.firstTarget);
            // Appended, not "l" + std::to_string(i): g++ 12 at -O3 reports a
            // false -Wrestrict overlap for a literal prepended to a temporary.
            const auto link = [](int i) {
                std::string name = "l";
                name += std::to_string(i);
                return name;
            };
            // Each link names the one before through its directory part.
            for (int i = 1; i < links; ++i) db.makeLink("/chain/" + link(i), link(i - 1) + "/.");
            const std::string last = "/chain/" + link(links - 1);
            exists = db.exists(last + "/a");
            // For the two endings that resolve to nothing, the left side is null while /end
            // exists, so the comparison is false as expected.
            foundDir = db.findDir(last) == db.findDir("/end");
            foundArray = db.locate(last + "/a", true) == db.locate("/end/a", true);
            type = db.type(last);
            // A lookup after a failed one starts with an empty trail.
            cleanTrail = db.exists("/end/a");
            // This test has no fixture to clean up after it, so it empties the store itself, while
            // still on the small stack.
            Database::clear();
        });
        ASSERT_TRUE(ran);
        EXPECT_EQ(exists, ending.found);
        EXPECT_EQ(foundDir, ending.found);
        EXPECT_EQ(foundArray, ending.found);
        EXPECT_EQ(type, ending.found ? "directory" : "link");
        EXPECT_TRUE(cleanTrail);
    }
}

}  // namespace
