// The kinematic recipes through the host's road: what the setters declare
// (recipes and catalogue entries in every zone kind), the values read back
// against oracles that do not share the library's loops (the solid-body
// field, orthogonality of the Coriolis term, the centrifugal term as a
// gradient by central differences, formulas written out here), the harmonic
// rule, and which arrays a change of motion or of pose computes again.
#include "MeshFixture.h"
#include "RandomScalars.h"

#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/FrameMotion.h>
#include <GeomUtil/KinematicsRecipes.h>
#include <Kernel/Containers/RecipeFunction.h>

#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace recipes_test {
namespace {

using geomutil::FrameKinematics;
using geomutil::FrameMotion;
using geomutil::KinematicVariables;

Real cross(const Real& a, const Real& b) {
    return Real(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}
Real minus(const Real& a, const Real& b) { return Real(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
Real plus(const Real& a, const Real& b) { return Real(a[0] + b[0], a[1] + b[1], a[2] + b[2]); }
double dot(const Real& a, const Real& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Real& a) { return std::sqrt(dot(a, a)); }

KinematicVariables everything(std::vector<std::string> relative, std::vector<std::string> coriolis) {
    KinematicVariables k;
    k.gridVelocity = k.centrifugal = k.euler = true;
    k.relativeVelocities = std::move(relative);
    k.coriolis = std::move(coriolis);
    return k;
}

class KinematicsRecipes : public MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        rotorMotion.angularVelocity = Real(0.3, -0.4, 1.2);
        rotorMotion.centre = Real(0.5, -1.0, 2.0);
        rotorMotion.translationalVelocity = Real(0.25, 0.0, -0.5);
        frames->setMotion("rotor", rotorMotion);
        FrameMotion<double> spin;
        spin.angularVelocity = Real(0.0, 0.0, 2.0);
        frames->setMotion("spin", spin);
    }

    /// Omega x (x - c) + V, written out here.
    static Real gridVelocityAt(const FrameMotion<double>& m, const Real& x) {
        return plus(cross(m.angularVelocity, minus(x, m.centre)), m.translationalVelocity.value_or(Real(0, 0, 0)));
    }

    static std::string entryItem(const std::string& zone, const std::string& array, const char* item) {
        return Database().find<std::string>("/Variables" + zone + "/" + array + "/" + item);
    }

    /// The array as a host reads it, with the zone's "size" elements.
    template <class E>
    static std::vector<E> read(const std::string& zone, const std::string& name) {
        return computed<E>(zone, name, Database().find<std::uint64_t>(zone + "/size"));
    }

    FrameMotion<double> rotorMotion;
};

// Every array the setters declare, in the cell zone, the face zone whose
// side 0 it is, its solver node zone and a node zone, with the recipe stored
// and the catalogue entry written as the header documents.
TEST_F(KinematicsRecipes, DeclareEveryArrayWithItsCatalogueEntryInEveryZoneKind) {
    setCellZoneKinematicsRecipes<double>("/mesh/rotor", {{"rotor", everything({"velocity"}, {"harmonic"})}});
    KinematicVariables nodes;
    nodes.gridVelocity = true;
    setNodeZonesKinematicsRecipes<double>({{"spin", nodes}});

    struct Row {
        const char* array;
        const char* tensor;
        const char* data;
        const char* quantity;
        const char* source;  // null: the zone's positions
        int harmonic;        // -1: none
    };
    const Row rows[] = {
        {"grid-velocity-of-rotor", "Vector", "Real", "Velocity", nullptr, -1},
        {"centrifugal-of-rotor", "Vector", "Real", "Acceleration", nullptr, -1},
        {"euler-of-rotor", "Vector", "Real", "Acceleration", nullptr, -1},
        {"velocity-relative-to-rotor", "Vector", "Real", "Velocity", "velocity", -1},
        {"harmonic-relative-to-rotor", "Vector", "Complex", "Pressure", "harmonic", 1},
        {"harmonic-coriolis-of-rotor", "Vector", "Complex", "Pressure", "harmonic-relative-to-rotor", 1},
    };
    struct Zone {
        const char* path;
        const char* positions;
    };
    Database db;
    for (const Zone zone : {Zone{"/mesh/rotor", "centroid"}, Zone{"/mesh/rotor-interface", "centroid"},
                            Zone{"/mesh/rotor-nodes", "node-coord"}}) {
        for (const Row& row : rows) {
            for (const bool inFrame : {false, true}) {
                const std::string array = std::string(row.array) + (inFrame ? "-frame-rotor" : "");
                const std::string where = std::string(zone.path) + "/" + array;
                EXPECT_TRUE(db.exists(std::string(zone.path) + "/recipe/" + array)) << where;
                EXPECT_EQ(entryItem(zone.path, array, "TensorType"), row.tensor) << where;
                EXPECT_EQ(entryItem(zone.path, array, "DataType"), row.data) << where;
                EXPECT_EQ(entryItem(zone.path, array, "QuantityType"), row.quantity) << where;
                EXPECT_EQ(entryItem(zone.path, array, "ReferenceFrame"), "rotor") << where;
                const std::string source = row.source != nullptr ? row.source : zone.positions;
                EXPECT_EQ(entryItem(zone.path, array, "ReferenceSourceVariable"), inFrame ? row.array : source)
                    << where;
                const std::string harmonic = "/Variables" + std::string(zone.path) + "/" + array + "/HarmonicIndex";
                if (row.harmonic < 0)
                    EXPECT_FALSE(db.exists(harmonic)) << where;
                else
                    EXPECT_EQ(db.find<int>(harmonic), row.harmonic) << where;
            }
        }
    }
    // Not handed to a face zone whose "neighbor0" is another spelling, nor
    // to a node zone; the node-zone setter declares its own.
    EXPECT_FALSE(db.exists("/mesh/rotor-wall/recipe/grid-velocity-of-rotor"));
    EXPECT_FALSE(db.exists("/mesh/nodes/recipe/grid-velocity-of-rotor"));
    EXPECT_EQ(entryItem("/mesh/nodes", "grid-velocity-of-spin", "ReferenceSourceVariable"), "node-coord");
    EXPECT_TRUE(db.exists("/mesh/nodes/recipe/grid-velocity-of-spin-frame-spin"));
}

// The values against the formulas written out here: global components
// exactly (the same operations in the same order), and the "-frame-"
// variants as the frame's rotation maps the global ones.
TEST_F(KinematicsRecipes, ComputeTheirFormulasInGlobalAndFrameComponents) {
    FrameMotion<double> accelerating = rotorMotion;
    accelerating.angularAcceleration = Real(-0.7, 0.1, 0.05);
    frames->setMotion("rotor", accelerating);
    setCellZoneKinematicsRecipes<double>("/mesh/rotor", {{"rotor", everything({"velocity"}, {"velocity"})}});
    KinematicVariables nodes;
    nodes.gridVelocity = true;
    setNodeZonesKinematicsRecipes<double>({{"rotor", nodes}});

    struct Zone {
        const char* path;
        const char* positions;
    };
    for (const Zone zone : {Zone{"/mesh/rotor", "centroid"}, Zone{"/mesh/rotor-interface", "centroid"},
                            Zone{"/mesh/rotor-nodes", "node-coord"}, Zone{"/mesh/nodes", "node-coord"}}) {
        const std::vector<Real> x = stored<Real>(std::string(zone.path) + "/" + zone.positions);
        const bool hasVelocity = std::string(zone.path) != "/mesh/nodes";
        const std::vector<Real> u = hasVelocity ? stored<Real>(std::string(zone.path) + "/velocity") : x;
        std::map<std::string, std::vector<Real>> expected;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const Real d = minus(x[i], accelerating.centre);
            const Real g = gridVelocityAt(accelerating, x[i]);
            const Real w = minus(u[i], g);
            const Real& omega = accelerating.angularVelocity;
            expected["grid-velocity-of-rotor"].push_back(g);
            expected["centrifugal-of-rotor"].push_back(cross(omega, cross(omega, d)));
            expected["euler-of-rotor"].push_back(cross(*accelerating.angularAcceleration, d));
            expected["velocity-relative-to-rotor"].push_back(w);
            expected["velocity-coriolis-of-rotor"].push_back(
                cross(Real(2 * omega[0], 2 * omega[1], 2 * omega[2]), w));
        }
        const geomutil::Transform<double> rotation = toFrame("rotor", false);
        for (const auto& [name, values] : expected) {
            if (!hasVelocity && name != "grid-velocity-of-rotor") continue;
            EXPECT_TRUE(sameBits(values, read<Real>(zone.path, name))) << zone.path << " " << name;
            EXPECT_TRUE(sameBits(mappedVectors(rotation, values),
                                 read<Real>(zone.path, name + "-frame-rotor")))
                << zone.path << " " << name << "-frame-rotor";
        }
    }
}

// A solid-body field built from the library's own grid velocity has no
// velocity relative to the frame: exactly zero, every component, every zone.
TEST_F(KinematicsRecipes, SolidBodyRotationHasExactlyZeroRelativeVelocity) {
    setCellZoneKinematicsRecipes<double>("/mesh/rotor", {{"rotor", everything({"velocity"}, {})}});
    for (const char* zone : {"/mesh/rotor", "/mesh/rotor-interface", "/mesh/rotor-nodes"}) {
        putArray(std::string(zone) + "/velocity", read<Real>(zone, "grid-velocity-of-rotor"));
        for (const Real& w : read<Real>(zone, "velocity-relative-to-rotor"))
            for (int c = 0; c < 3; ++c) EXPECT_EQ(w[c], 0.0) << zone;
    }
}

// 2 Omega x w is orthogonal to w within 4 eps |w| |a|, for random Omega and
// velocities; its magnitude is 2 |Omega| |w| sin(angle).
TEST_F(KinematicsRecipes, CoriolisTermIsOrthogonalToTheRelativeVelocity) {
    setCellZoneKinematicsRecipes<double>("/mesh/rotor", {{"rotor", everything({}, {"velocity"})}});
    std::mt19937_64 random(testSeed());
    std::normal_distribution<double> normal;
    constexpr double eps = std::numeric_limits<double>::epsilon();
    for (int trial = 0; trial < 200; ++trial) {
        FrameMotion<double> m;
        m.angularVelocity = Real(normal(random), normal(random), normal(random));
        m.centre = Real(normal(random), normal(random), normal(random));
        frames->setMotion("rotor", m);
        std::vector<Real> u(3);
        for (Real& v : u) v = Real(normal(random), normal(random), normal(random));
        putArray("/mesh/rotor/velocity", u);
        const std::vector<Real> w = read<Real>("/mesh/rotor", "velocity-relative-to-rotor");
        const std::vector<Real> a = read<Real>("/mesh/rotor", "velocity-coriolis-of-rotor");
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_LE(std::abs(dot(a[i], w[i])), 4 * eps * norm(w[i]) * norm(a[i])) << "trial " << trial;
    }
}

// Omega x (Omega x (x - c)) = -grad(1/2 |Omega x (x - c)|^2): the potential
// is quadratic, so central differences are exact but for rounding.
TEST_F(KinematicsRecipes, CentrifugalTermIsMinusTheGradientOfItsPotential) {
    KinematicVariables k;
    k.centrifugal = true;
    setCellZoneKinematicsRecipes<double>("/mesh/rotor", {{"rotor", k}});
    const std::vector<Real> x = stored<Real>("/mesh/rotor/centroid");
    const std::vector<Real> a = read<Real>("/mesh/rotor", "centrifugal-of-rotor");
    const auto potential = [&](const Real& p) {
        const Real t = cross(rotorMotion.angularVelocity, minus(p, rotorMotion.centre));
        return 0.5 * dot(t, t);
    };
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double scale = norm(minus(x[i], rotorMotion.centre)) + 1.0;
        const double h = 1e-3 * scale;
        for (int c = 0; c < 3; ++c) {
            Real up = x[i], down = x[i];
            up[c] += h;
            down[c] -= h;
            const double gradient = (potential(up) - potential(down)) / (2 * h);
            const double omega2 = dot(rotorMotion.angularVelocity, rotorMotion.angularVelocity);
            EXPECT_NEAR(a[i][c], -gradient, 1e-9 * omega2 * scale) << "element " << i << ", component " << c;
        }
    }
}

// Without dOmega/dt the Euler term is zeros, whatever the positions; with
// it, dOmega/dt x (x - c).
TEST_F(KinematicsRecipes, EulerTermIsZerosWithoutAngularAcceleration) {
    KinematicVariables k;
    k.euler = true;
    setCellZoneKinematicsRecipes<double>("/mesh/rotor", {{"rotor", k}});
    const std::vector<Real> x = {Real(1, 2, 3), Real(std::numeric_limits<double>::infinity(), 0, 0), Real(-1, 0, 5)};
    putArray("/mesh/rotor/centroid", x);
    for (const Real& e : read<Real>("/mesh/rotor", "euler-of-rotor"))
        for (int c = 0; c < 3; ++c) EXPECT_EQ(std::bit_cast<std::uint64_t>(e[c]), 0u);
    FrameMotion<double> m = rotorMotion;
    m.angularAcceleration = Real(0, 0, 3);
    frames->setMotion("rotor", m);
    EXPECT_TRUE(sameBits({cross(Real(0, 0, 3), minus(x[0], m.centre))},
                         {read<Real>("/mesh/rotor", "euler-of-rotor")[0]}));
}

// Only the mean of a complex velocity ("HarmonicIndex" 0 or none) gets the
// frame velocity, on its real parts; a higher harmonic is the same in both
// frames. The absolute velocity computed back follows the same rule.
TEST_F(KinematicsRecipes, OnlyTheMeanOfAComplexVelocityGetsTheFrameVelocity) {
    Database db;
    for (const char* zone : {"/mesh/rotor", "/mesh/rotor-interface", "/mesh/rotor-nodes"}) {
        putArray(std::string(zone) + "/mean", complexSamples(zone == std::string("/mesh/rotor") ? 3 : 2, 40));
        catalogue(zone, "mean", "Complex", "Velocity", 0);
        putArray(std::string(zone) + "/unnumbered", complexSamples(zone == std::string("/mesh/rotor") ? 3 : 2, 41));
        catalogue(zone, "unnumbered", "Complex", "Velocity", std::nullopt);
    }
    putArray("/mesh/rotor-nodes/mean", complexSamples(4, 42));
    putArray("/mesh/rotor-nodes/unnumbered", complexSamples(4, 43));
    setCellZoneKinematicsRecipes<double>("/mesh/rotor",
                                         {{"rotor", everything({"mean", "unnumbered", "harmonic"}, {})}});
    const std::vector<Real> x = stored<Real>("/mesh/rotor/centroid");
    struct Case {
        const char* variable;
        bool mean;
    };
    for (const Case c : {Case{"mean", true}, Case{"unnumbered", true}, Case{"harmonic", false}}) {
        const std::vector<Complex> u = stored<Complex>(std::string("/mesh/rotor/") + c.variable);
        std::vector<Complex> expected = u;
        if (c.mean)
            for (std::size_t i = 0; i < u.size(); ++i) {
                const Real g = gridVelocityAt(rotorMotion, x[i]);
                for (int k = 0; k < 3; ++k) expected[i][k] = {u[i][k].real() - g[k], u[i][k].imag()};
            }
        const std::string relative = std::string(c.variable) + "-relative-to-rotor";
        EXPECT_TRUE(sameBits(expected, read<Complex>("/mesh/rotor", relative))) << c.variable;
        EXPECT_TRUE(sameBits(mappedVectors(toFrame("rotor", false), expected),
                             read<Complex>("/mesh/rotor", relative + "-frame-rotor")))
            << c.variable;
    }
}

// U computed back from the host's relative velocity: w + (Omega x (x - c) +
// V), real and complex; the relative velocity of a field is the host's w.
TEST_F(KinematicsRecipes, AbsoluteVelocityIsComputedBackFromTheRelativeOne) {
    const std::vector<Real> w = realSamples(2, 50);
    const std::vector<Complex> wc = complexSamples(2, 51);
    putArray("/mesh/stator/velocity-relative-to-rotor", w);
    putArray("/mesh/stator/harmonic-relative-to-rotor", wc);
    KinematicVariables k;
    k.absoluteVelocities = {"velocity", "harmonic"};
    setFaceZoneKinematicsRecipes<double>("/mesh/stator", {{"rotor", k}});
    EXPECT_EQ(entryItem("/mesh/stator", "velocity", "ReferenceSourceVariable"), "velocity-relative-to-rotor");
    EXPECT_EQ(entryItem("/mesh/stator", "velocity", "ReferenceFrame"), "rotor");
    EXPECT_EQ(entryItem("/mesh/stator", "velocity-relative-to-rotor", "QuantityType"), "Velocity");
    const std::vector<Real> x = stored<Real>("/mesh/stator/centroid");
    std::vector<Real> expected;
    for (std::size_t i = 0; i < x.size(); ++i) expected.push_back(plus(w[i], gridVelocityAt(rotorMotion, x[i])));
    EXPECT_TRUE(sameBits(expected, read<Real>("/mesh/stator", "velocity")));
    // "harmonic" is harmonic 1: unchanged.
    EXPECT_TRUE(sameBits(wc, read<Complex>("/mesh/stator", "harmonic")));
}

// Which arrays a read computes again after each change: a changed motion
// recomputes the motion arrays of that frame (in global and frame
// components) and nothing else; a changed pose only the "-frame-" variants
// mapped with it; stamps renewed by no one but the library.
TEST_F(KinematicsRecipes, RecomputeOnlyWhatAMotionOrPoseChangeTouches) {
    setCellZoneKinematicsRecipes<double>(
        "/mesh/rotor", {{"rotor", everything({"velocity"}, {"velocity"})}, {"spin", everything({"velocity"}, {})}});
    const std::vector<std::string> rotorGlobal = {"grid-velocity-of-rotor", "centrifugal-of-rotor", "euler-of-rotor",
                                                  "velocity-relative-to-rotor", "velocity-coriolis-of-rotor"};
    const std::vector<std::string> spinGlobal = {"grid-velocity-of-spin", "centrifugal-of-spin", "euler-of-spin",
                                                 "velocity-relative-to-spin"};
    std::vector<std::string> all;
    for (const auto* list : {&rotorGlobal, &spinGlobal})
        for (const std::string& name : *list) {
            all.push_back(name);
            all.push_back(name + "-frame-" + (list == &rotorGlobal ? "rotor" : "spin"));
        }
    const auto recomputed = [&] {
        std::vector<std::string> names;
        Database db;
        const auto stampOf = [&](const std::string& name) -> std::uint64_t {
            if (!db.exists("/mesh/rotor/" + name)) return 0;
            Database::Path p;
            db.directPath("/mesh/rotor", name, p);
            return db.stamp(p);
        };
        for (const std::string& name : all) {
            const std::uint64_t before = stampOf(name);
            read<Real>("/mesh/rotor", name);
            if (stampOf(name) != before) names.push_back(name);
        }
        return names;
    };
    EXPECT_EQ(recomputed().size(), all.size());
    EXPECT_TRUE(recomputed().empty());

    struct Change {
        const char* name;
        std::function<void()> apply;
        std::vector<std::string> expected;
    };
    std::vector<std::string> rotorAll, rotorFrame, spinFrame;
    for (const std::string& name : all) {
        if (name.find("rotor") != std::string::npos) rotorAll.push_back(name);
        if (name.ends_with("-frame-rotor")) rotorFrame.push_back(name);
        if (name.ends_with("-frame-spin")) spinFrame.push_back(name);
    }
    const std::vector<Change> changes = {
        {"rotor's Omega changed", [&] { rotorMotion.angularVelocity[2] = 3.0; frames->setMotion("rotor", rotorMotion); },
         rotorAll},
        {"rotor's motion removed", [&] { frames->removeMotion("rotor"); }, rotorAll},
        {"rotor moved", [&] { defineFrame("rotor", {rotationAbout(Real(0, 1, 0), 0.2), Real(1, 1, 1)}); },
         rotorFrame},
        {"spin moved", [&] { defineFrame("spin", {rotationAbout(Real(1, 0, 0), 0.4), Real(0, 1, 0)}); }, spinFrame},
    };
    for (const Change& change : changes) {
        change.apply();
        EXPECT_EQ(recomputed(), change.expected) << change.name;
    }
    // The velocity itself changed: what is computed from it, of both frames.
    putArray("/mesh/rotor/velocity", realSamples(3, 60));
    const std::vector<std::string> fromVelocity = {"velocity-relative-to-rotor", "velocity-relative-to-rotor-frame-rotor",
                                                   "velocity-coriolis-of-rotor", "velocity-coriolis-of-rotor-frame-rotor",
                                                   "velocity-relative-to-spin", "velocity-relative-to-spin-frame-spin"};
    EXPECT_EQ(recomputed(), fromVelocity);
}

// A frame that is not registered shows when the array is read, as the
// frame variants' FrameNotRegistered.
TEST_F(KinematicsRecipes, ReportAMissingFrameOnRead) {
    KinematicVariables k;
    k.gridVelocity = true;
    setCellZoneKinematicsRecipes<double>("/mesh/rotor", {{"nowhere", k}});
    try {
        read<Real>("/mesh/rotor", "grid-velocity-of-nowhere");
        ADD_FAILURE() << "no error";
    } catch (const geomutil::FrameNotRegistered& e) {
        EXPECT_EQ(e.frame(), "nowhere");
        EXPECT_EQ(e.variant(), "grid-velocity-of-nowhere");
    }
}

// The relative face flux phi - (Omega x (x_f - c) + V) . S_f, written out
// here; declared in face zones only (the cell setter hands it on), with
// phi's type description and no "-frame-" variant; computed again when the
// motion or the flux changes, not when the frame moves.
TEST_F(KinematicsRecipes, RelativeFaceFluxSubtractsTheGridVelocityThroughTheArea) {
    Database db;
    for (const char* zone : {"/mesh/rotor-interface", "/mesh/stator-interface"}) {
        const std::uint64_t n = db.find<std::uint64_t>(std::string(zone) + "/size");
        const auto flux = db.get<Elements<double>>(std::string(zone) + "/flux", n);
        for (std::uint64_t i = 0; i < n; ++i) flux->data[i] = 1.5 - 0.25 * static_cast<double>(i);
        catalogue(zone, "flux", "Real", "MassFlux", std::nullopt);
        db.get<std::string>("/Variables" + std::string(zone) + "/flux/TensorType") = "Scalar";
    }
    KinematicVariables k;
    k.relativeFluxes = {"flux"};
    setCellZoneKinematicsRecipes<double>("/mesh/rotor", {{"rotor", k}});
    EXPECT_TRUE(db.exists("/mesh/rotor-interface/recipe/flux-relative-to-rotor"));
    EXPECT_FALSE(db.exists("/mesh/rotor-interface/recipe/flux-relative-to-rotor-frame-rotor"));
    EXPECT_FALSE(db.exists("/mesh/rotor/recipe/flux-relative-to-rotor"));
    EXPECT_FALSE(db.exists("/mesh/rotor-nodes/recipe/flux-relative-to-rotor"));
    EXPECT_FALSE(db.exists("/mesh/stator-interface/recipe/flux-relative-to-rotor"));
    EXPECT_EQ(entryItem("/mesh/rotor-interface", "flux-relative-to-rotor", "TensorType"), "Scalar");
    EXPECT_EQ(entryItem("/mesh/rotor-interface", "flux-relative-to-rotor", "QuantityType"), "MassFlux");
    EXPECT_EQ(entryItem("/mesh/rotor-interface", "flux-relative-to-rotor", "ReferenceSourceVariable"), "flux");
    EXPECT_EQ(entryItem("/mesh/rotor-interface", "flux-relative-to-rotor", "ReferenceFrame"), "rotor");

    const std::string zone = "/mesh/rotor-interface";
    const auto expected = [&] {
        const std::vector<Real> x = stored<Real>(zone + "/centroid"), s = stored<Real>(zone + "/area");
        const std::vector<double> phi = stored<double>(zone + "/flux");
        std::vector<double> out;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const Real g = gridVelocityAt(rotorMotion, x[i]);
            out.push_back(phi[i] - ((g[0] * s[i][0] + g[1] * s[i][1]) + g[2] * s[i][2]));
        }
        return out;
    };
    const auto stampOf = [&] {
        Database::Path p;
        db.directPath(zone, "flux-relative-to-rotor", p);
        return db.stamp(p);
    };
    EXPECT_EQ(read<double>(zone, "flux-relative-to-rotor"), expected());
    std::uint64_t stamp = stampOf();

    defineFrame("rotor", {rotationAbout(Real(0, 1, 0), 0.2), Real(1, 1, 1)});
    read<double>(zone, "flux-relative-to-rotor");
    EXPECT_EQ(stampOf(), stamp) << "a moved frame changes no scalar";

    rotorMotion.angularVelocity = Real(-2.0, 0.5, 0.0);
    frames->setMotion("rotor", rotorMotion);
    EXPECT_EQ(read<double>(zone, "flux-relative-to-rotor"), expected());
    EXPECT_NE(stampOf(), stamp);
    stamp = stampOf();

    db.find<Elements<double>>(zone + "/flux", 0, false)->data[1] = 42.0;
    db.touch(zone + "/flux");
    EXPECT_EQ(read<double>(zone, "flux-relative-to-rotor"), expected());
    EXPECT_NE(stampOf(), stamp);
}

}  // namespace
}  // namespace recipes_test
