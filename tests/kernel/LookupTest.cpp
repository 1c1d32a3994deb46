// Typed lookup: resolution order, links, creation, counts and every text.
#include "KernelTestSupport.h"

#include <functional>
#include <limits>
#include <new>

namespace {

// Checks typed find and get against one tree under /z that has plain items, an array and links
// that end well, dangle, point into a missing directory or run in a circle. find reports what is
// there, while get also creates a missing item, provided its directory exists. Tables of cases run
// the same steps over failing lookups, odd paths, link chains and array kinds, and compare item
// totals and reference counts before and after to show that a failure leaves the store as it was.
// Derived fixtures add their own items after this setup.
class Lookup : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        db.makeDirAndParents("/z/sub");
        db.get<std::string>("/z/s") = "hello";
        db.get<int>("/z/i") = 5;
        // The returned handle is dropped at once, so the array starts each test with the store's
        // reference alone.
        db.get<RealArray>("/z/a", 7);
        db.makeLink("/z/l", "s");
        db.makeLink("/z/la", "/z/a");
        db.makeLink("/z/ld", "/z");
        // Here the target is missing but its directory exists, so get can create it. For deaddir
        // below the directory is missing too, and get must fail.
        db.makeLink("/z/dangling", "/z/sub/missing");
        db.makeLink("/z/deaddir", "/nodir/x");
        db.makeLink("/z/cycle1", "cycle2");
        db.makeLink("/z/cycle2", "cycle1");
    }
    // Reference counts of every item, to show that a failed lookup changes none.
    std::vector<std::int32_t> counts() const {
        // The counts carry no keys, so two snapshots can be compared just as long as nothing was
        // inserted or erased in between.
        std::vector<std::int32_t> all;
        Database::_data.forEach([&](const std::string&, void* item) {
            all.push_back(static_cast<Database::GenericData*>(item)->refCount);
        });
        return all;
    }
    Database db;
};

TEST_F(Lookup, FindsByFullKeyAndRelativeToTheCurrentDirectory) {
    Database z("/z");
    EXPECT_EQ(db.find<std::string>("/z/s"), "hello");
    EXPECT_EQ(z.find<std::string>("s"), "hello");       // second table search
    EXPECT_EQ(z.find<std::string>("sub/../s"), "hello"); // the walk
    EXPECT_EQ(db.find<std::string>("z/s"), "hello");
    // Equal addresses show that find returns a reference to the stored value itself, whichever way
    // the path is written.
    EXPECT_EQ(&z.find<int>("/z/i"), &db.find<int>("z/i"));
}

TEST_F(Lookup, DataReferencesWriteTheValueOnly) {
    auto* item = static_cast<Database::GenericData*>(Database::_data.find("/z/i"));
    const std::uint64_t stamp = item->stamp;
    db.find<int>("/z/i") = 8;
    EXPECT_EQ(db.get<int>("/z/i"), 8);
    // Writing through the reference bypasses the stamp. Code that compares stamps does not notice
    // the new value unless the item is touched.
    EXPECT_EQ(item->stamp, stamp);
    // A reference to data is not counted, so nothing but the store keeps the int alive while the
    // caller uses it.
    EXPECT_EQ(item->refCount, 1);
}

TEST_F(Lookup, GetCreatesZeroValuesOnceAndNeverDirectories) {
    int& n = db.get<int>("/z/new");
    EXPECT_EQ(n, 0);
    // The second get finds the item that the first one made, so a caller can use get without
    // asking whether the value exists.
    EXPECT_EQ(&db.get<int>("/z/new"), &n);
    EXPECT_EQ(db.get<std::string>("/z/sub/t"), "");
    EXPECT_EQ(db.get<Recipe>("/z/sub/f"), nullptr);
    EXPECT_EQ(db.get<std::uint64_t>("/z/size"), 0u);
    EXPECT_FALSE(db.exists("/nodir"));
    // get looks for the item before it creates one, and a missing directory is reported with the
    // wording of find. The directory is not made on the way.
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.get<std::string>("/nodir/x"); }),
              "Exception: NotFound: directory, find<string>: /nodir/x at /");
    EXPECT_FALSE(db.exists("/nodir"));
}

TEST_F(Lookup, ArrayCountsAndReferences) {
    auto* item = static_cast<Database::Array<RealArray>*>(Database::_data.find("/z/a"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->refCount, 1);
    {
        // For find, length 0 accepts an array of any length. With true as the last argument the
        // length is a minimum, so 5 accepts the 7 elements; with false it must match.
        ArrayHandle<RealArray> any = db.find<RealArray>("/z/a", 0, false);
        ArrayHandle<RealArray> atLeast = db.find<RealArray>("/z/a", 5, true);
        ArrayHandle<RealArray> exact = db.get<RealArray>("/z/a", 7);
        ArrayHandle<RealArray> linked = db.find<RealArray>("/z/la", 7, false);
        EXPECT_EQ(any.item, item);
        EXPECT_EQ(linked.item, item);
        // The store holds one reference and the four handles one each. The handle found through
        // the link counts on the array, not on the link.
        EXPECT_EQ(item->refCount, 5);
    }
    EXPECT_EQ(item->refCount, 1);
    EXPECT_EQ(messageOf<Database::LengthError>([&] { db.find<RealArray>("/z/a", 5, false); }),
              "Exception:  LengthError: find: /z/a Expected: 5 Found: 7");
    EXPECT_EQ(messageOf<Database::LengthError>([&] { db.find<RealArray>("/z/a", 9, true); }),
              "Exception:  LengthError: find: /z/a Expected: 9 Found: 7");
    // get has no such wildcard: 0 is taken as a length and does not match 7.
    EXPECT_EQ(messageOf<Database::LengthError>([&] { db.get<RealArray>("/z/a", 0); }),
              "Exception:  LengthError: get: /z/a Expected: 0 Found: 7");
    // The three failed lookups left no reference behind.
    EXPECT_EQ(item->refCount, 1);
}

TEST_F(Lookup, NewArrayHasTwoReferencesWhileItsHandleLives) {
    Database::GenericData* item = nullptr;
    {
        ArrayHandle<ComplexArray> h = db.get<ComplexArray>("/z/c", 4);
        // The bare pointer is read after the handle has gone, which works because the store's own
        // reference keeps the item.
        item = h.item;
        EXPECT_EQ(h->count, 4u);
        for (const Complex& e : *h) EXPECT_EQ(e[2], std::complex<double>(0.0));
        EXPECT_EQ(item->refCount, 2);
    }
    EXPECT_EQ(item->refCount, 1);
}

TEST_F(Lookup, AllocationFailureDuringCreationInsertsNothing) {
    const std::uint64_t items = Database::_data.size();
    // This is 2^60 - 1 elements. At three doubles each the size passes 2^64 bytes, so the byte
    // count itself overflows 64 bits and must still end as bad_alloc.
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() / 16;
    EXPECT_THROW(db.get<RealArray>("/z/huge", huge), std::bad_alloc);
    // The failure leaves the table at its old size, with no half-made entry under the name.
    EXPECT_EQ(Database::_data.size(), items);
    EXPECT_FALSE(db.exists("/z/huge"));
}

TEST_F(Lookup, GetThroughADanglingLinkCreatesAtTheTarget) {
    db.get<int>("/z/dangling") = 4;
    EXPECT_EQ(db.type("/z/sub/missing"), "int");
    EXPECT_EQ(db.find<int>("/z/sub/missing"), 4);
    // The table is asked directly because a lookup through the handle would follow the link.
    EXPECT_NE(Database::_data.find("/z/dangling")->asLink(), nullptr);  // the link stays a link
}

// Regression: a dangling link reached only by the walk (doubled "/") was
// replaced by the created item, orphaning the link.
TEST_F(Lookup, GetThroughADanglingLinkByTheWalkAlsoCreatesAtTheTarget) {
    ArrayHandle<RealArray> h = db.get<RealArray>("/z//dangling", 3);
    EXPECT_EQ(db.size("/z/sub/missing"), 3u);
    EXPECT_NE(Database::_data.find("/z/dangling")->asLink(), nullptr);
}

// One failing lookup: `cwd` is the directory the handle stands in, which the message repeats at
// its end, and `kind` selects the exception class to catch. An exception of the other class passes
// through messageOf and fails the test.
struct FailureCase {
    const char* label;
    std::function<void(Database&)> lookup;
    const char* cwd;
    std::string text;  // up to the stack trace
    enum Kind { notFound, wrongType } kind;
};

// Makes a failure report name the case by its label instead of dumping the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class LookupFailure : public Lookup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LookupFailure, ExactTextAndNothingChanged) {
    const FailureCase& c = GetParam();
    // Opened before the first snapshot because the handle takes a reference on its directory.
    // Opened later, it would show up as a changed count.
    Database handle(c.cwd);
    const std::uint64_t items = Database::_data.size();
    const std::vector<std::int32_t> before = counts();
    const auto run = [&] { c.lookup(handle); };
    if (c.kind == FailureCase::notFound)
        EXPECT_EQ(messageOf<Database::NotFound>(run), c.text);
    else
        EXPECT_EQ(messageOf<Database::WrongType>(run), c.text);
    EXPECT_EQ(Database::_data.size(), items);  // nothing created
    EXPECT_EQ(counts(), before);               // no count changed
}

// Asked of the kernel and not written out, because the spelling of a type name differs between
// platforms.
const std::string N = TypeName<RealArray>::name();

// The message quotes the path as the caller wrote it, not the link's target, and ends with the
// handle's directory. A plain miss in find names no type, a missing directory uses the find<T>
// wording even for get, and a get that cannot create at a link's target adds the target's
// directory. In a cycle there is no such directory, and a lone slash stands in that place.
INSTANTIATE_TEST_SUITE_P(
    EveryText, LookupFailure,
    ::testing::Values(
        FailureCase{"FindItemMissing", [](Database& d) { d.find<std::string>("/z/none"); }, "/",
                    "Exception: NotFound: find: /z/none at /", FailureCase::notFound},
        FailureCase{"FindDirectoryMissing", [](Database& d) { d.find<int>("/nodir/x"); }, "/",
                    "Exception: NotFound: directory, find<int>: /nodir/x at /", FailureCase::notFound},
        FailureCase{"GetDirectoryMissingUsesFindWording", [](Database& d) { d.get<std::string>("nodir/x"); }, "/z",
                    "Exception: NotFound: directory, find<string>: nodir/x at /z/", FailureCase::notFound},
        FailureCase{"FindWrongType", [](Database& d) { d.find<int>("s"); }, "/z",
                    "Exception: WrongType: find<int>: s, found: string at /z/", FailureCase::wrongType},
        FailureCase{"GetWrongType", [](Database& d) { d.get<int>("/z/s"); }, "/",
                    "Exception: WrongType: get<int>: /z/s, found: string at /", FailureCase::wrongType},
        FailureCase{"FindWrongTypeThroughLink", [](Database& d) { d.find<int>("/z/l"); }, "/",
                    "Exception: WrongType: find<int>: /z/l, found: string at /", FailureCase::wrongType},
        FailureCase{"GetWrongTypeThroughLink", [](Database& d) { d.get<RealArray>("/z/l", 1); }, "/",
                    "Exception: WrongType: get<" + N + ">: /z/l, found: string at /", FailureCase::wrongType},
        FailureCase{"FindArrayOfData", [](Database& d) { d.find<RealArray>("/z/i", 0, false); }, "/",
                    "Exception: WrongType: find<" + N + ">: /z/i, found: int at /", FailureCase::wrongType},
        FailureCase{"FindDataThroughDanglingLink", [](Database& d) { d.find<int>("/z/dangling"); }, "/",
                    "Exception: NotFound: find<int>: /z/dangling at /", FailureCase::notFound},
        FailureCase{"FindArrayThroughDanglingLink", [](Database& d) { d.find<RealArray>("dangling", 0, false); },
                    "/z", "Exception: NotFound: find: dangling at /z/", FailureCase::notFound},
        FailureCase{"GetThroughLinkToMissingDirectory", [](Database& d) { d.get<int>("/z/deaddir"); }, "/",
                    "Exception: NotFound: get: /z/deaddir, link dir: /nodir/ at /", FailureCase::notFound},
        FailureCase{"FindThroughLinkCycle", [](Database& d) { d.find<int>("/z/cycle1"); }, "/",
                    "Exception: NotFound: find<int>: /z/cycle1 at /", FailureCase::notFound},
        FailureCase{"GetThroughLinkCycle", [](Database& d) { d.get<int>("/z/cycle1"); }, "/",
                    "Exception: NotFound: get: /z/cycle1, link dir: / at /", FailureCase::notFound},
        FailureCase{"FindDirectoryAsData", [](Database& d) { d.find<int>("/z/sub"); }, "/",
                    "Exception: WrongType: find<int>: /z/sub, found: directory at /", FailureCase::wrongType}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// Bad paths are ordinary input: each works as a path should or fails with a
// clear NotFound / WrongType, and the store stays sound (checked by the
// fixture's teardown).
struct BadPath {
    const char* label;
    const char* path;
    // What get<int> and find<int> must do with the path: reach the fixture's 5, make a new int, or
    // throw one of the two exceptions.
    enum Outcome { value5, created, notFound, wrongType } outcome;
};

void PrintTo(const BadPath& c, std::ostream* os) { *os << c.label; }

class LookupBadPath : public Lookup, public ::testing::WithParamInterface<BadPath> {};

TEST_P(LookupBadPath, GetIntWorksOrFailsCleanly) {
    const BadPath& c = GetParam();
    const std::uint64_t items = Database::_data.size();
    switch (c.outcome) {
    case BadPath::value5:
        EXPECT_EQ(db.get<int>(c.path), 5);
        EXPECT_EQ(db.find<int>(c.path), 5);
        EXPECT_EQ(Database::_data.size(), items);
        break;
    case BadPath::created:
        // The get must come first, since it makes the item that find and type then see. Exactly
        // one item is added, so no directory was made along the way.
        EXPECT_EQ(db.get<int>(c.path), 0);
        EXPECT_EQ(Database::_data.size(), items + 1);
        EXPECT_EQ(db.find<int>(c.path), 0);
        EXPECT_EQ(db.type(c.path), "int");
        break;
    case BadPath::notFound:
        // Both calls must fail with the same class, and get must leave nothing behind.
        EXPECT_THROW(db.get<int>(c.path), Database::NotFound);
        EXPECT_THROW(db.find<int>(c.path), Database::NotFound);
        EXPECT_EQ(Database::_data.size(), items);
        break;
    case BadPath::wrongType:
        EXPECT_THROW(db.get<int>(c.path), Database::WrongType);
        EXPECT_THROW(db.find<int>(c.path), Database::WrongType);
        EXPECT_EQ(Database::_data.size(), items);
        break;
    }
    // The host operations take the same path without harm.
    (void)db.exists(c.path);
    (void)db.type(c.path);
    // Nothing lies under this path in any of the cases, so remove must return without throwing.
    // For the empty path it becomes "/never".
    db.remove(std::string(c.path) + "/never");
}

// The empty path names the current directory, so asking for an int there is a wrong type and not a
// miss. A trailing slash demands a directory, which makes "/z/i/" not found although /z/i exists.
// Two dots at the root stay at the root. Names are plain bytes: a blank at the end counts, and
// 0xFF, which does not occur in UTF-8, is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, LookupBadPath,
    ::testing::Values(BadPath{"Empty", "", BadPath::wrongType},  // the current directory
                      BadPath{"Root", "/", BadPath::wrongType}, BadPath{"DotDotAtRoot", "/..", BadPath::wrongType},
                      BadPath{"TrailingSlash", "/z/", BadPath::wrongType},
                      BadPath{"TrailingSlashOnData", "/z/i/", BadPath::notFound},
                      BadPath{"DoubledSlash", "/z//i", BadPath::value5},
                      BadPath{"LeadingDoubledSlash", "//z/i", BadPath::value5},
                      BadPath{"Dot", "/z/./i", BadPath::value5}, BadPath{"DotDot", "/z/sub/../i", BadPath::value5},
                      BadPath{"DotDotAsName", "/z/sub/..", BadPath::wrongType},
                      BadPath{"LinkInTheMiddle", "/z/ld/i", BadPath::value5},
                      BadPath{"ThroughData", "/z/i/x", BadPath::notFound},
                      BadPath{"ThroughLinkCycle", "/z/cycle1/x", BadPath::notFound},
                      BadPath{"Spaces", "/z/with space ", BadPath::created},
                      BadPath{"NonAscii", "/z/caf\xC3\xA9\xFF", BadPath::created},
                      BadPath{"RelativeFromRoot", "z/new", BadPath::created}),
    [](const ::testing::TestParamInfo<BadPath>& info) { return std::string(info.param.label); });

// Has no work to do: the tests store its address as a recipe and compare it when it is read back.
void fillCentroids(const std::string&, const std::string&) {}

// A host builds a mesh-like tree, reads everything back by absolute and
// relative paths, and tears it down; ASan checks that nothing leaks.
// The table-only lookup must either answer as the kernel's walk would or
// say that it cannot. It once looked only at the first component for links,
// so a path through a deeper link ("/z/ld/s") was reported missing.
TEST_F(Lookup, TableLookupAnswersOnlyWhatTheTableSettles) {
    db.makeLink("/linked", "/z");
    struct Case {
        const char* path;
        bool sure;    // the table alone settles it
        bool found;   // the table gives an item
        bool walked;  // the directory walk, links followed, finds an item
    };
    // A plain absolute path is settled whether or not something is there: "/z/s/below" is a sure
    // miss because /z/s is no link. Reaching a link on the way or at the end leaves it open, as do
    // a doubled slash, a dot and a relative path. "/z/ld/missing" shows that an open answer may
    // still turn out to be a miss.
    for (const Case c : {Case{"/z/s", true, true, true}, Case{"/z", true, true, true},
                         Case{"/z/missing", true, false, false}, Case{"/nowhere/at/all", true, false, false},
                         Case{"/z/s/below", true, false, false}, Case{"/linked/s", false, false, true},
                         Case{"/z/ld/s", false, false, true}, Case{"/z/ld/missing", false, false, false},
                         Case{"/z/l", false, false, true}, Case{"/z//s", false, false, true},
                         Case{"/z/./s", false, false, true}, Case{"z/s", false, false, true}}) {
        SCOPED_TRACE(c.path);
        // Starts as the opposite of the expected answer, so the case fails if the call leaves it
        // unset.
        bool sure = !c.sure;
        const Database::GenericData* item = kernel::internal::tableLookup(c.path, sure);
        EXPECT_EQ(sure, c.sure);
        EXPECT_EQ(item != nullptr, c.found);
        std::string dir, name;
        Database::split(c.path, dir, name);
        // The result is null when the directory is missing, as for "/nowhere/at/all", or when it
        // is data, as for "/z/s/below". findData takes that null and finds nothing.
        Database::Directory* where = db.findDir(dir);
        EXPECT_EQ(db.findData(where, name, true) != nullptr, c.walked);
    }
}

TEST_F(Lookup, MeshLikeTree) {
    // Drops the fixture's tree, so the size of 1 at the end is the root alone.
    Database::clear();
    Database host;
    host.get<std::vector<std::string>>("/face-zones") = {"/mesh/wall", "/mesh/inlet"};
    for (const std::string zone : {"/mesh/wall", "/mesh/inlet", "/mesh/cells"}) {
        // This also makes the zone directory itself. It has to come first, because the gets below
        // create items but no directories.
        host.makeDirAndParents(zone + "/recipe");
        host.get<std::uint64_t>(zone + "/size") = 100;
        // Cuts off the six characters of "/mesh/", so "/mesh/wall" is stored as "wall".
        host.get<std::string>(zone + "/name") = zone.substr(6);
        host.get<Recipe>(zone + "/recipe/centroid-frame-rotor") = &fillCentroids;
        ArrayHandle<RealArray> centroids = host.get<RealArray>(zone + "/centroid", 100);
        centroids->data[99] = Real(1.0, 2.0, 3.0);
        ArrayHandle<ComplexArray> modes = host.get<ComplexArray>(zone + "/velocity-mode", 100);
        modes->data[0][1] = {0.5, -0.5};
    }
    // A path kept as text is ordinary data: find returns the string and does not follow it, unlike
    // the links made next.
    host.get<std::string>("/mesh/wall/neighbor0") = "/mesh/cells";
    // The target is relative to the directory that holds the link, so "../cells" in /mesh/wall
    // means /mesh/cells.
    host.makeLink("/mesh/wall/cells", "../cells");
    host.makeLink("/mesh/default", "/mesh/cells");

    Database wall("/mesh/wall");
    EXPECT_EQ(wall.find<std::uint64_t>("size"), 100u);
    EXPECT_EQ(wall.find<std::string>("/mesh/inlet/name"), "inlet");
    EXPECT_EQ(wall.find<Recipe>("recipe/centroid-frame-rotor"), &fillCentroids);
    // The path goes from /mesh/wall through the link to /mesh/cells/centroid, whose last element
    // was set to (1, 2, 3), so component 2 is 3.0. The temporary handle holds the array until the
    // statement ends.
    EXPECT_EQ(wall.find<RealArray>("cells/centroid", 100, false)->data[99][2], 3.0);
    // A minimum of 50 accepts the stored 100 elements.
    EXPECT_EQ(host.find<ComplexArray>("/mesh/default/velocity-mode", 50, true)->data[0][1],
              std::complex<double>(0.5, -0.5));
    EXPECT_EQ(host.find<std::vector<std::string>>("/face-zones").size(), 2u);
    EXPECT_EQ(Database::checkInvariants(), "");
    // `wall` and `host` are still open here; the table must come down to the root all the same.
    Database::clear();
    EXPECT_EQ(Database::_data.size(), 1u);
}

// A chain of links is followed to its end however long it is, and only one
// that comes back on itself is "not found".
struct LinkChain {
    const char* label;
    int links;     // links in the chain /chain/l0 -> /chain/l1 -> ...
    bool cycle;    // the last link names /chain/l0 again; else /z (a directory)
};

void PrintTo(const LinkChain& c, std::ostream* os) { *os << c.label; }

class LookupLinkChain : public Lookup, public ::testing::WithParamInterface<LinkChain> {
protected:
    void SetUp() override {
        // The base setup comes first, since it clears the store and builds the /z that the acyclic
        // chains end in.
        Lookup::SetUp();
        const LinkChain& c = GetParam();
        db.makeDirAndParents("/chain");
        // The links are made front to back, so each one but the last names a link that does not
        // exist yet. With 65 links l64 names /z; in a cycle of 100 l99 names l0, and in a cycle of
        // one l0 names itself.
        for (int i = 0; i < c.links; ++i)
            db.makeLink("/chain/l" + std::to_string(i),
                        i + 1 < c.links ? "/chain/l" + std::to_string(i + 1) : c.cycle ? "/chain/l0" : "/z");
    }
};

// A chain of 65 acyclic links was reported missing: a hop budget of 64 took
// any longer chain for a cycle.
TEST_P(LookupLinkChain, AcyclicChainsOfAnyLengthResolveAndOnlyCyclesAreNotFound) {
    const LinkChain& c = GetParam();
    if (c.cycle) {
        EXPECT_FALSE(db.exists("/chain/l0/i"));
        EXPECT_FALSE(db.exists("/chain/l0"));
        EXPECT_EQ(db.type("/chain/l0"), "link");
        EXPECT_EQ(db.findDir("/chain/l0"), nullptr);
        // With the cycle as the last component the item is reported missing; with the cycle in
        // front of "/i" the directory is.
        EXPECT_EQ(messageOf<Database::NotFound>([&] { db.find<int>("/chain/l0"); }),
                  "Exception: NotFound: find<int>: /chain/l0 at /");
        EXPECT_EQ(messageOf<Database::NotFound>([&] { db.find<int>("/chain/l0/i"); }),
                  "Exception: NotFound: directory, find<int>: /chain/l0/i at /");
    } else {
        EXPECT_TRUE(db.exists("/chain/l0"));
        EXPECT_EQ(db.type("/chain/l0"), "directory");
        EXPECT_EQ(db.findDir("/chain/l0"), db.findDir("/z"));
        EXPECT_EQ(db.find<int>("/chain/l0/i"), 5);
        // The handle ends up standing in /z, and its "l" is a further link to s, so links resolve
        // both when a handle is opened and in a lookup from it.
        EXPECT_EQ(Database("/chain/l0").find<std::string>("l"), "hello");
        // The same chain met twice in one path is resolved twice, not taken for a cycle.
        EXPECT_EQ(db.find<int>("/chain/l0/ld/ld/i"), 5);
    }
}

// The lengths 64 and 65 lie on either side of the old budget, 1000 goes far beyond it, and a cycle
// of one is a link to itself.
INSTANTIATE_TEST_SUITE_P(
    Links, LookupLinkChain,
    ::testing::Values(LinkChain{"Chain64", 64, false}, LinkChain{"Chain65", 65, false},
                      LinkChain{"Chain1000", 1000, false}, LinkChain{"Cycle1", 1, true}, LinkChain{"Cycle2", 2, true},
                      LinkChain{"Cycle100", 100, true}),
    [](const ::testing::TestParamInfo<LinkChain>& info) { return std::string(info.param.label); });

// A cycle may also run through the directory part of a target: resolving
// /loop/a needs the directory /loop/b, a link whose target lies below /loop/a.
TEST_F(Lookup, CycleThroughATargetsDirectoryIsNotFound) {
    db.makeDirAndParents("/loop");
    db.makeLink("/loop/a", "/loop/b/x");
    db.makeLink("/loop/b", "/loop/a/y");
    EXPECT_FALSE(db.exists("/loop/a"));
    EXPECT_EQ(db.type("/loop/a"), "link");
    // Entering the circle at the other link ends the same way, so the result does not depend on
    // which of the two is asked for.
    EXPECT_EQ(db.findDir("/loop/b"), nullptr);
    EXPECT_EQ(messageOf<Database::NotFound>([&] { db.find<int>("/loop/a"); }),
              "Exception: NotFound: find<int>: /loop/a at /");
}

// Every array kind is found, counted and created by the same rules, and is
// told from every other kind by its type name alone.
template <class X>
class ArrayLookupKinds : public Lookup {
protected:
    // One array of each kind, 2 elements, at /z/k<i>: the paths and names.
    std::vector<std::pair<std::string, std::string>> everyKind() {
        std::vector<std::pair<std::string, std::string>> stored;
        // The argument is there for its type alone: a generic lambda cannot be given a type
        // directly, so an empty array of the kind is passed and its type taken back with decltype.
        const auto store = [&](auto kind) {
            using Y = decltype(kind);
            // Numbered by the entries stored so far, so the eight arrays get the paths /z/k0 to
            // /z/k7.
            const std::string path = "/z/k" + std::to_string(stored.size());
            db.get<Y>(path, 2);
            stored.emplace_back(path, TypeName<Y>::name());
        };
        store(RealArray{});
        store(ComplexArray{});
        store(RealScalarArray{});
        store(ComplexScalarArray{});
        store(RealTensorArray{});
        store(ComplexTensorArray{});
        store(RealSymmTensorArray{});
        store(ComplexSymmTensorArray{});
        return stored;
    }
};
TYPED_TEST_SUITE(ArrayLookupKinds, AllArrayKinds);

TYPED_TEST(ArrayLookupKinds, CountsReferencesAndCreation) {
    // In a typed test the fixture is a dependent base class, so its members must be reached
    // through `this`.
    Database& db = this->db;
    Database::GenericData* item = nullptr;
    {
        ArrayHandle<TypeParam> made = db.get<TypeParam>("/z/x", 7);
        // Kept as a bare pointer so that the count can still be read after the handle has gone and
        // the store holds the last reference.
        item = made.item;
        EXPECT_EQ(item->refCount, 2);
        EXPECT_EQ(made->size(), 7u);
    }
    EXPECT_EQ(db.type("/z/x"), TypeName<TypeParam>::name());
    db.makeLink("/z/lx", "/z/x");
    {
        ArrayHandle<TypeParam> any = db.find<TypeParam>("/z/x", 0, false);
        ArrayHandle<TypeParam> atLeast = db.find<TypeParam>("/z/x", 5, true);
        ArrayHandle<TypeParam> exact = db.get<TypeParam>("/z/x", 7);
        ArrayHandle<TypeParam> linked = db.find<TypeParam>("/z/lx", 7, false);
        EXPECT_EQ(any.item, item);
        EXPECT_EQ(linked.item, item);
        // The store's reference and those of `any`, `atLeast`, `exact` and `linked`.
        EXPECT_EQ(item->refCount, 5);
    }
    EXPECT_EQ(item->refCount, 1);
    EXPECT_EQ(messageOf<Database::LengthError>([&] { db.find<TypeParam>("/z/x", 5, false); }),
              "Exception:  LengthError: find: /z/x Expected: 5 Found: 7");
    EXPECT_EQ(messageOf<Database::LengthError>([&] { db.get<TypeParam>("/z/x", 0); }),
              "Exception:  LengthError: get: /z/x Expected: 0 Found: 7");
    EXPECT_EQ(item->refCount, 1);
}

TYPED_TEST(ArrayLookupKinds, EveryOtherKindIsWrongTypeNamingBoth) {
    Database& db = this->db;
    const std::string n = TypeName<TypeParam>::name();
    int others = 0;
    for (const auto& kind : this->everyKind()) {
        // Plain references, not structured bindings: clang 14 lets no lambda
        // capture those.
        const std::string& path = kind.first;
        const std::string& found = kind.second;
        // Skips the kind under test, which it recognises by name. Had another kind the same name,
        // it would be skipped too, and the total at the end would fall below 7.
        if (found == n) continue;
        ++others;
        SCOPED_TRACE(path + " holds " + found);
        const std::uint64_t items = Database::_data.size();
        const std::vector<std::int32_t> before = this->counts();
        // Length 0 accepts any length and the get below asks for the true length of 2, so the type
        // is the one thing that can make either call fail.
        EXPECT_EQ(messageOf<Database::WrongType>([&] { db.find<TypeParam>(path, 0, false); }),
                  "Exception: WrongType: find<" + n + ">: " + path + ", found: " + found + " at /");
        EXPECT_EQ(messageOf<Database::WrongType>([&] { db.get<TypeParam>(path, 2); }),
                  "Exception: WrongType: get<" + n + ">: " + path + ", found: " + found + " at /");
        EXPECT_EQ(Database::_data.size(), items);
        // A wrong type is noticed without leaving a reference on the array that was found.
        EXPECT_EQ(this->counts(), before);
    }
    // Eight kinds are stored and one is skipped.
    EXPECT_EQ(others, 7) << "the kind's name is unique among the array kinds";
}

}  // namespace
