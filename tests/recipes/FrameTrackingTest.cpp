// Moved frames are tracked: after a change of a frame in either process-wide
// registry, the variants mapped with that frame are computed again on their
// next read, with no stamp renewed by the host, and the variants of other
// frames are served as they are. Changes of motion and of aliases recompute
// nothing.
#include "MeshFixture.h"

#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/FrameMotion.h>
#include <GeomUtil/Tangent.h>
#include <Kernel/Containers/RecipeFunction.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace recipes_test {
namespace {

using Td = Tangent<double, 2>;

struct Watched {
    const char* zone;
    const char* array;
    bool complex;
};

// Mapped with "rotor": to the frame (positions, vectors, complex vectors, a
// face zone's and a node zone's geometry) and back from it.
const Watched rotorVariants[] = {
    {"/mesh/rotor", "centroid-frame-rotor", false},         {"/mesh/rotor", "velocity-frame-rotor", false},
    {"/mesh/rotor", "harmonic-frame-rotor", true},          {"/mesh/rotor-interface", "area-frame-rotor", false},
    {"/mesh/nodes", "node-coord-frame-rotor", false},       {"/mesh/stator", "velocity", false},
};
// Mapped with "spin" only.
const Watched spinVariants[] = {
    {"/mesh/rotor", "centroid-frame-spin", false},
    {"/mesh/rotor", "velocity-frame-spin", false},
    {"/mesh/stator", "centroid-frame-spin", false},
    {"/mesh/nodes", "node-coord-frame-spin", false},
};

std::string pathOf(const Watched& w) { return std::string(w.zone) + "/" + w.array; }

class FrameTracking : public MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        // The tangent registry holds the same frames (derivatives zero).
        auto* tangent = geomutil::getReferenceFrameDB<Td>();
        for (const std::string& name : tangent->keys()) tangent->removeItem(name);
        tangent->clearAliases();
        tangent->Initialize();
        for (const char* name : {"rotor", "spin"}) tangent->addDefaultItem(name);

        setCellZoneTransformationRecipes<double>("/mesh/rotor", {{"rotor", {"velocity", "harmonic"}}, {"spin", {"velocity"}}},
                                                 {});
        setCellZoneTransformationRecipes<double>("/mesh/stator", {{"spin", {}}}, {{"rotor", {"velocity"}}});
        setNodeZonesTransformationRecipes<double>({"rotor", "spin"});
        readAll();
    }

    static std::uint64_t zoneSize(const std::string& zone) { return Database().get<std::uint64_t>(zone + "/size"); }

    static void read(const Watched& w) {
        if (w.complex)
            (void)getComputedArray<Complex>(w.zone, w.array, zoneSize(w.zone), false);
        else
            (void)getComputedArray<Real>(w.zone, w.array, zoneSize(w.zone), false);
    }

    static std::uint64_t stampOf(const Watched& w) {
        Database db;
        Database::Path p;
        db.directPath(w.zone, w.array, p);
        return db.stamp(p);
    }

    /// Reads every watched variant; the stamps they have afterwards.
    static std::map<std::string, std::uint64_t> readAll() {
        std::map<std::string, std::uint64_t> stamps;
        for (const std::vector<Watched>& set : {rotor(), spin()})
            for (const Watched& w : set) {
                read(w);
                stamps[pathOf(w)] = stampOf(w);
            }
        return stamps;
    }

    /// The watched variants that a read now computes again (their stamps
    /// change), each read twice: the second read must find it fresh.
    static std::vector<std::string> recomputedByNextRead(const std::vector<Watched>& which) {
        std::vector<std::string> recomputed;
        for (const Watched& w : which) {
            const std::uint64_t before = stampOf(w);
            read(w);
            const std::uint64_t after = stampOf(w);
            if (after != before) recomputed.push_back(pathOf(w));
            read(w);
            EXPECT_EQ(stampOf(w), after) << pathOf(w) << " computed twice";
        }
        return recomputed;
    }

    static std::vector<Watched> rotor() { return {std::begin(rotorVariants), std::end(rotorVariants)}; }
    static std::vector<Watched> spin() { return {std::begin(spinVariants), std::end(spinVariants)}; }
    static std::vector<std::string> paths(const std::vector<Watched>& which) {
        std::vector<std::string> out;
        for (const Watched& w : which) out.push_back(pathOf(w));
        return out;
    }

    /// The rotor variants hold the registry's current "rotor" mapping, bit
    /// for bit.
    static void expectRotorValues() {
        EXPECT_TRUE(sameBits(mappedPositions(toFrame("rotor", true), stored<Real>("/mesh/rotor/centroid")),
                             stored<Real>("/mesh/rotor/centroid-frame-rotor")));
        EXPECT_TRUE(sameBits(mappedVectors(toFrame("rotor", false), stored<Real>("/mesh/rotor/velocity")),
                             stored<Real>("/mesh/rotor/velocity-frame-rotor")));
        EXPECT_TRUE(sameBits(mappedVectors(toFrame("rotor", false), stored<Complex>("/mesh/rotor/harmonic")),
                             stored<Complex>("/mesh/rotor/harmonic-frame-rotor")));
        EXPECT_TRUE(sameBits(mappedVectors(fromFrame("rotor"), stored<Real>("/mesh/stator/velocity-frame-rotor")),
                             stored<Real>("/mesh/stator/velocity")));
    }
};

// ---- The four operations on "rotor", in either registry ---------------------

enum class Operation { setItem, updateOrAddItem, removeItem, addDefaultItem };
enum class Kind { real, tangent };

void PrintTo(Operation op, std::ostream* os) {
    static const char* const names[] = {"setItem", "updateOrAddItem", "removeItem", "addDefaultItem"};
    *os << names[static_cast<int>(op)];
}
void PrintTo(Kind kind, std::ostream* os) { *os << (kind == Kind::real ? "double" : "tangent"); }

template <class T>
void apply(Operation op, geomutil::ReferenceFrameDB<T>& db) {
    const SquareTensor<T, 3> turn(T(0.0), T(0.0), T(1.0), T(0.0), T(1.0), T(0.0), T(-1.0), T(0.0), T(0.0));
    switch (op) {
        case Operation::setItem: {
            geomutil::Transform<T> t(turn, Vector<T, 3>(T(0.0), T(3.0), T(0.0)));
            t.setOffset(Vector<T, 3>(T(1.0), T(0.0), T(0.0)));
            db.setItem("rotor", t);
            break;
        }
        case Operation::updateOrAddItem:
            db.updateOrAddItem("rotor", turn, Vector<T, 3>(T(-2.0), T(0.0), T(0.5)));
            break;
        case Operation::removeItem:
            db.removeItem("rotor");
            break;
        case Operation::addDefaultItem:
            db.addDefaultItem("rotor");
            break;
    }
}

using OperationAndKind = std::tuple<Operation, Kind>;

class FrameOperation : public FrameTracking, public ::testing::WithParamInterface<OperationAndKind> {};

std::string caseName(const ::testing::TestParamInfo<OperationAndKind>& info) {
    static const char* const ops[] = {"setItem", "updateOrAddItem", "removeItem", "addDefaultItem"};
    return std::string(ops[static_cast<int>(std::get<0>(info.param))]) +
           (std::get<1>(info.param) == Kind::real ? "_double" : "_tangent");
}

TEST_P(FrameOperation, RecomputesTheFramesVariantsOnlyWithNoStampRenewedByTheHost) {
    const auto [op, kind] = GetParam();
    if (kind == Kind::real)
        apply(op, *frames);
    else
        apply(op, *geomutil::getReferenceFrameDB<Td>());

    EXPECT_EQ(recomputedByNextRead(spin()), std::vector<std::string>{});
    if (kind == Kind::real && op == Operation::removeItem) {
        // Computed again, and so refused: the frame is gone.
        for (const Watched& w : rotor()) {
            SCOPED_TRACE(pathOf(w));
            EXPECT_THROW(read(w), geomutil::FrameNotRegistered);
        }
        frames->updateOrAddItem("rotor", rotationAbout(Real(0.0, 1.0, 0.0), 0.4), Real(1.0, 1.0, 1.0));
        EXPECT_EQ(recomputedByNextRead(spin()), std::vector<std::string>{});
        for (const Watched& w : rotor()) read(w);
    } else {
        EXPECT_EQ(recomputedByNextRead(rotor()), paths(rotor()));
    }
    expectRotorValues();
}

INSTANTIATE_TEST_SUITE_P(
    FourOperationsTwoKinds, FrameOperation,
    ::testing::Combine(::testing::Values(Operation::setItem, Operation::updateOrAddItem, Operation::removeItem,
                                         Operation::addDefaultItem),
                       ::testing::Values(Kind::real, Kind::tangent)),
    caseName);

// ---- Hosts, motion, aliases and the global frame ----------------------------

TEST_F(FrameTracking, HostThatStillRenewsRecipeStampsGetsTheSameArraysComputedOnce) {
    // The same move twice: tracked only, then tracked and renewed by hand.
    std::vector<std::vector<Real>> results;
    for (bool renewByHand : {false, true}) {
        SCOPED_TRACE(renewByHand ? "renewed by hand" : "tracked only");
        SetUp();
        apply(Operation::updateOrAddItem, *frames);
        if (renewByHand)
            for (const Watched& w : rotor()) Database().touch(std::string(w.zone) + "/recipe/" + w.array);
        EXPECT_EQ(recomputedByNextRead(rotor()), paths(rotor()));
        EXPECT_EQ(recomputedByNextRead(spin()), std::vector<std::string>{});
        expectRotorValues();
        results.push_back(stored<Real>("/mesh/rotor/centroid-frame-rotor"));
    }
    EXPECT_TRUE(sameBits(results[0], results[1]));
}

TEST_F(FrameTracking, MotionChangesRecomputeNoVariant) {
    geomutil::FrameMotion<double> motion;
    motion.angularVelocity = Real(0.0, 0.0, 100.0);
    motion.centre = Real(0.0, 0.0, 1.0);
    motion.translationalVelocity = Real(1.0, 0.0, 0.0);
    geomutil::FrameMotion<Td> tangentMotion;
    tangentMotion.angularVelocity = {Td(0.0), Td(0.0), Td(100.0, 1.0)};
    auto* tangent = geomutil::getReferenceFrameDB<Td>();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"setMotion, double", [&] { frames->setMotion("rotor", motion); }},
        {"setMotion again, double", [&] { frames->setMotion("rotor", motion); }},
        {"removeMotion, double", [&] { frames->removeMotion("rotor"); }},
        {"setMotion, tangent", [&] { tangent->setMotion("rotor", tangentMotion); }},
        {"removeMotion, tangent", [&] { tangent->removeMotion("rotor"); }},
        {"setMotion of the global frame", [&] { frames->setMotion("GlobalReferenceFrame", motion); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const std::uint64_t pose = frames->poseRevision("rotor");
        change();
        EXPECT_EQ(frames->poseRevision("rotor"), pose);
        EXPECT_EQ(recomputedByNextRead(rotor()), std::vector<std::string>{});
        EXPECT_EQ(recomputedByNextRead(spin()), std::vector<std::string>{});
    }
    // A move after all that is still tracked.
    apply(Operation::setItem, *frames);
    EXPECT_EQ(recomputedByNextRead(rotor()), paths(rotor()));
}

// Recipes look frames up by their own names, never through an alias, so no
// alias operation changes what a variant is computed from: an alias that
// shadows "rotor" leaves the rotor variants on the item, and a variant that
// names an alias is refused before and after the alias is re-pointed.
TEST_F(FrameTracking, AliasChangesRecomputeNothingAndAVariantNamingAnAliasStaysRefused) {
    setFaceZoneTransformationRecipes<double>("/mesh/rotor-wall", {{"impeller", {}}}, {});
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"alias over the item's own name", [&] { frames->setAlias("rotor", "spin"); }},
        {"alias pointed at rotor", [&] { frames->setAlias("impeller", "rotor"); }},
        {"alias re-pointed", [&] { frames->setAlias("impeller", "spin"); }},
        {"alias removed", [&] { frames->removeAlias("rotor"); }},
        {"aliases cleared", [&] { frames->clearAliases(); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        EXPECT_EQ(recomputedByNextRead(rotor()), std::vector<std::string>{});
        EXPECT_EQ(recomputedByNextRead(spin()), std::vector<std::string>{});
        expectRotorValues();
        EXPECT_THROW(computed<Real>("/mesh/rotor-wall", "centroid-frame-impeller", 1), geomutil::FrameNotRegistered);
    }
}

TEST_F(FrameTracking, GlobalFrameChangesRecomputeEveryVariant) {
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"Initialize", [&] { frames->Initialize(); }},
        {"setItem", [&] { frames->setItem("GlobalReferenceFrame", geomutil::Transform<double>(0.0, 0.0, 0.0, 1.0)); }},
        {"Initialize of the tangent registry", [] { geomutil::getReferenceFrameDB<Td>()->Initialize(); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        EXPECT_EQ(recomputedByNextRead(rotor()), paths(rotor()));
        EXPECT_EQ(recomputedByNextRead(spin()), paths(spin()));
        expectRotorValues();
    }
}

TEST_F(FrameTracking, RegistriesOtherThanTheProcessWideOnesAreNotWatched) {
    geomutil::ReferenceFrameDB<double> copy(*frames);
    apply(Operation::updateOrAddItem, copy);
    apply(Operation::removeItem, copy);
    EXPECT_EQ(recomputedByNextRead(rotor()), std::vector<std::string>{});
    // Assigning a whole registry to the process-wide one is a change of
    // every frame in either.
    copy.updateOrAddItem("rotor", rotationAbout(Real(1.0, 0.0, 0.0), 0.9), Real(0.0, 0.0, 0.0));
    *frames = copy;
    EXPECT_EQ(recomputedByNextRead(rotor()), paths(rotor()));
    expectRotorValues();
    *frames = std::move(copy);
    EXPECT_EQ(recomputedByNextRead(rotor()), paths(rotor()));
}

// The recipe is kept by its item, not by the spelling of the zone: a variant
// first computed through another spelling of its zone, or through a link to
// it, is renewed all the same.
TEST_F(FrameTracking, VariantReadUnderAnotherSpellingOfItsZoneIsTracked) {
    Database().makeLink("/spinning", "/mesh/rotor");
    Database().makeLink("/Variables/spinning", "/Variables/mesh/rotor");
    for (const char* zone : {"/mesh//rotor", "/spinning"}) {
        SCOPED_TRACE(zone);
        Database().remove("/mesh/rotor/centroid-frame-spin");
        const auto array = getComputedArray<Real>(zone, "centroid-frame-spin", 3, false);
        const std::uint64_t stamp = array.item->stamp;
        frames->updateOrAddItem("spin", rotationAbout(Real(0.0, 0.0, 1.0), 1.3), Real(0.0, 0.0, 0.0));
        (void)getComputedArray<Real>(zone, "centroid-frame-spin", 3, false);
        EXPECT_GT(array.item->stamp, stamp);
        EXPECT_EQ(recomputedByNextRead(spin()).size(), std::size(spinVariants) - 1);
    }
}

// An array computed by the host's own recipe from a rotor variant is out of
// date with it: the kernel's dependency records carry the renewal on.
void copyOfRotorCentroids(const std::string& zone, const std::string& name) {
    const auto source = getComputedArray<Real>(zone, "centroid-frame-rotor", 3, false);
    const auto target = Database().find<Elements<Real>>(zone + "/" + name, 3, false);
    for (std::size_t i = 0; i < 3; ++i) target->data[i] = source->data[i];
    target.item->touch();
}

TEST_F(FrameTracking, ArraysComputedFromAVariantFollowItsFrame) {
    Database().get<RecipeFunction>("/mesh/rotor/recipe/rotor-centroid-copy") = copyOfRotorCentroids;
    const Watched copy{"/mesh/rotor", "rotor-centroid-copy", false};
    read(copy);
    apply(Operation::updateOrAddItem, *frames);
    EXPECT_EQ(recomputedByNextRead({copy}), paths({copy}));
    EXPECT_TRUE(sameBits(stored<Real>("/mesh/rotor/centroid-frame-rotor"), stored<Real>("/mesh/rotor/rotor-centroid-copy")));
    frames->updateOrAddItem("spin", rotationAbout(Real(0.0, 0.0, 1.0), 2.0), Real(0.0, 0.0, 0.0));
    EXPECT_EQ(recomputedByNextRead({copy}), std::vector<std::string>{});
}

}  // namespace
}  // namespace recipes_test
