// geomutil-demo: the whole road of GeomUtil on a rotor-stator mesh.
//
// A host program as a turbomachinery solver would write it, read top to
// bottom: it builds its mesh in the kernel's database, registers a rotating
// frame, declares the frame variants of its arrays with the library's recipe
// setters, reads them on demand, turns the rotor for a few time steps and
// reads them again. Every result is checked against an independent
// computation; the checks, the report and the options live in support/.
// Run it with --help for the options; it exits with 0 only when every check
// passed. Built with MPI, it runs under mpirun, each rank on its own part of
// the mesh.
#include "HostArrays.h"
#include "HostVariables.h"
#include "RotorStatorMesh.h"
#include "SectorMode.h"
#include "support/CheckLog.h"
#include "support/DemoOptions.h"
#include "support/Digest.h"
#include "support/FrameChecks.h"
#include "support/InitialReads.h"
#include "support/Ranks.h"
#include "support/ReadOutcome.h"
#include "support/Report.h"
#include "support/StepChecks.h"
#include "support/TextFormat.h"
#include "support/Timeline.h"
#include "support/Variant.h"
#include "support/VtkWriter.h"

#include <GeomUtil/GeomUtil.h>
#include <GeomUtil/KinematicsRecipes.h>
#include <GeomUtil/ParallelForPool.h>
#include <GeomUtil/TransformationRecipes.h>
#include <Kernel/Kernel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <exception>
#include <functional>
#include <iostream>
#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace demo;
using Tangent2 = Tangent<double, 2>;

constexpr double stepAngle = std::numbers::pi / 24.0;       // 7.5 degrees per time step
constexpr double statorClocking = std::numbers::pi / 36.0;  // 5 degrees
// The thread pool's settings for this host's pattern of reads (see run()).
constexpr std::chrono::milliseconds awakeBetweenReads{50};
constexpr std::size_t splitFromElements = 16384;

// The registry maps global positions to frame coordinates, p_F = M p + origin.
// A host knows where its frame is instead: turned by `angle` about the
// machine axis, its origin at `centre` on it. frameFromPose turns that pose
// into the item (M = R(angle)^T, origin = -M centre). With the tangent kind,
// an angle seeded with derivative 1 makes every element of M carry its
// derivative with respect to the frame's angle.
template <class T>
void storeFrame(geomutil::ReferenceFrameDB<T>& registry, const AxialFrame& frame, const T& angle) {
    const SquareTensor<T, 3> turn = geomutil::rotationMatrix<T>({T(0.0), T(0.0), T(1.0)}, angle);
    const Vector<T, 3> centre{T(frame.centre[0]), T(frame.centre[1]), T(frame.centre[2])};
    registry.setItem(frame.name, geomutil::frameFromPose(turn, centre));
}

// The two registries are independent: a frame goes into each one the host uses.
void registerFrame(const AxialFrame& frame) {
    storeFrame(*geomutil::getReferenceFrameDB<double>(), frame, frame.angle);
    storeFrame(*geomutil::getReferenceFrameDB<Tangent2>(), frame, Tangent2(frame.angle, 1.0));
}

// The rotor's motion in both registries: Omega = (0, 0, rate) about the
// frame's centre. Set once: the motion stays when the pose changes.
void setMotion(const AxialFrame& frame) {
    const Vec3 omega{0.0, 0.0, frame.rate};
    geomutil::getReferenceFrameDB<double>()->setMotion(frame.name, {omega, frame.centre, {}, {}});
    const Vector<Tangent2, 3> tangentOmega{Tangent2(0.0), Tangent2(0.0), Tangent2(frame.rate)};
    const Vector<Tangent2, 3> centre{Tangent2(frame.centre[0]), Tangent2(frame.centre[1]), Tangent2(frame.centre[2])};
    geomutil::getReferenceFrameDB<Tangent2>()->setMotion(frame.name, {tangentOmega, centre, {}, {}});
}

// What the setters declared: each zone's "recipe" directory names the arrays
// that now have a recipe, and their catalogue entries say from what and in
// which frame they are computed. Some are computed from others of the zone
// (a Coriolis term from the relative velocity, a "-frame-" array from its
// global one); those come after their sources, so that every read computes
// its own array and not one it depends on.
std::vector<Variant> declaredArrays(const RotorStatorMesh& mesh) {
    Database root;
    std::vector<Variant> declared;
    for (const Zone& zone : mesh.zones()) {
        if (!root.exists(zone.path + "/recipe")) continue;
        std::vector<Variant> ofZone;
        for (const std::string& name : root.list(zone.path + "/recipe")) ofZone.push_back(describeVariant(zone, name));
        const std::function<int(const Variant&)> depth = [&](const Variant& v) {
            for (const Variant& source : ofZone)
                if (source.name == v.source && source.name != v.name) return 1 + depth(source);
            return 0;
        };
        std::stable_sort(ofZone.begin(), ofZone.end(),
                         [&](const Variant& a, const Variant& b) { return depth(a) < depth(b); });
        declared.insert(declared.end(), ofZone.begin(), ofZone.end());
    }
    return declared;
}

// The solver's read: getComputedArray computes the array when it is missing
// or out of date and returns it as stored otherwise. The handle keeps the
// array alive, also against the memory limit, until it goes out of scope.
ReadOutcome read(const Variant& v) {
    const ReadWatch watch(v);
    if (v.kind == VariantKind::Complex) getComputedArray<ComplexVec3>(v.zone->path, v.name, v.zone->size(), false);
    else getComputedArray<Vec3>(v.zone->path, v.name, v.zone->size(), false);
    return watch.outcome();
}

// Split over MPI ranks, every rank runs all of this on its own sector of the
// mesh, with its own store and registries: the same frames in the same order,
// the same declarations, and reads with its own element counts, 0 for a zone
// it holds no part of. Only the report at the end combines the ranks.
int run(const DemoOptions& options, const Ranks& ranks, Timeline& timeline) {
    CheckLog checks;
    // Memory limiting and the scope tracer are process-wide switches of the kernel.
    if (options.memoryLimit) {
        MemoryManagement::_memoryLimit = *options.memoryLimit;
        MemoryManagement::_enableMemoryLimit = true;
    }
    if (options.profile) kernel::tracer::TracerAndProfiler::enable(true);
    // A host without a pool of its own keeps one standing on std::threads for
    // the run and hands it to the library; a TBB or OpenMP host would hand it
    // its own (<GeomUtil/ParallelFor.h>). The pool's destructor removes the
    // hook before it joins the workers. Between two reads this host checks
    // the array it read, for up to a few tens of milliseconds: workers that
    // stay awake that long start every loop at once, and loops of a face
    // zone's size then gain from the split too.
    std::optional<geomutil::ThreadPool> pool;
    if (options.threads > 1) pool.emplace(options.threads, awakeBetweenReads).install(splitFromElements);
    std::cout << "geomutil-demo: frame variants of a rotor-stator mesh\n";

    section("Mesh", timeline);  // the zones, their items and arrays, the catalogue of the host's variables
    const RotorStatorMesh mesh(options.cells, ranks.partition(options.cuts));
    mesh.build();
    timeline.enter("Host variables");
    writeHostVariables(mesh);
    describeMesh(mesh, timeline.secondsIn("Mesh"), timeline.secondsIn("Host variables"));

    section("Frames", timeline);
    FrameSet frames = {{"rotor", {"rotor", 0.0, mesh.rotorCentre(), true}},
                       {"stator", {"stator", statorClocking, mesh.statorCentre(), false}}};
    AxialFrame& rotor = frames.at("rotor");
    for (const auto& [name, frame] : frames) registerFrame(frame);
    // A rotor turning at a given speed: its motion sits beside its pose in
    // the registries, Omega along the machine axis, the centre on it. A step
    // lasts as long as the rotor takes for one step's turn, so that the mesh
    // slides by the same angle at any speed.
    double turnPerStep = stepAngle;
    if (options.rpm) {
        rotor.rate = *options.rpm * 2.0 * std::numbers::pi / 60.0;
        const double dt = stepAngle / std::abs(rotor.rate);
        turnPerStep = rotor.rate * dt;
        setMotion(rotor);
        std::cout << "rotor: " << *options.rpm << " rpm, Omega = " << rotor.rate << " rad/s about +z, time step "
                  << dt * 1e3 << " ms\n";
    }
    geomutil::getReferenceFrameDB<double>()->setAlias("impeller", "rotor");
    geomutil::getReferenceFrameDB<Tangent2>()->setAlias("impeller", "rotor");
    std::cout << "double registry:\n";
    geomutil::getReferenceFrameDB<double>()->printInfo();
    std::cout << "tangent registry (derivatives with respect to each frame's angle):\n";
    geomutil::getReferenceFrameDB<Tangent2>()->printInfo();
    checkAlias("impeller", "rotor", checks);

    // Recipes name a frame by its own name: the recipe functions do not
    // resolve aliases. A cell zone's declarations reach its face zones (by
    // their "neighbor0") and its solver node zone; the stator also has
    // "rotor-wake" computed back from the "rotor-wake-frame-rotor" it holds.
    section("Recipes", timeline);
    const geomutil::FrameVariables toFrame = {{"rotor", {"velocity", "velocity-h1"}}, {"stator", {}}};
    setCellZoneTransformationRecipes<double>("/mesh/cells/rotor", toFrame, {});
    setCellZoneTransformationRecipes<double>("/mesh/cells/stator", toFrame, {{"rotor", {"rotor-wake"}}});
    for (const char* wall : {"/mesh/faces/rotor-hub", "/mesh/faces/rotor-shroud"})
        setFaceZoneTransformationRecipes<double>(wall, {{"rotor", {"wall-shear"}}}, {});
    setNodeZonesTransformationRecipes<double>({"rotor", "stator"});
    // A turning rotor also needs the terms of the rotating zone: its grid
    // velocity, the velocity relative to it and that velocity's Coriolis
    // term, and the centrifugal term, each in global and in rotor components.
    // The first harmonic's relative velocity is the harmonic itself: the
    // rotor's steady turn adds to the mean velocity only.
    // The stator frame stands still: its grid velocity is zero, and nothing
    // the rotor does recomputes it.
    if (options.rpm) {
        geomutil::KinematicVariables rotorTerms;
        rotorTerms.gridVelocity = true;
        rotorTerms.centrifugal = true;
        rotorTerms.relativeVelocities = {"velocity", "velocity-h1"};
        rotorTerms.coriolis = {"velocity"};
        setCellZoneKinematicsRecipes<double>("/mesh/cells/rotor", {{"rotor", rotorTerms}});
        geomutil::KinematicVariables statorTerms;
        statorTerms.gridVelocity = true;
        setCellZoneKinematicsRecipes<double>("/mesh/cells/stator", {{"stator", statorTerms}});
    }
    const std::vector<Variant> declared = declaredArrays(mesh);
    describeDeclarations(mesh, declared, timeline.secondsIn("Recipes"));

    // The first read computes every array, the second finds it fresh.
    section("Reading the frame variants (rotor at 0 deg)", timeline);
    InitialReads initial(frames, elementCount(declared));
    for (const Variant& v : declared) initial.first(v, read(v));
    for (const Variant& v : declared) initial.again(v, read(v));
    initial.print(std::cout);
    initial.record(checks, options.memoryLimit, std::cout);
    describeStore(options.memoryLimit);
    std::optional<VtkSeries> vtk;
    if (options.vtkDirectory) {
        timeline.enter("VTK output");
        vtk.emplace(mesh, *options.vtkDirectory).write(0, rotor.angle);
    }

    const std::string sliding = "Sliding rotor: " + std::to_string(options.steps) +
                                (options.steps == 1 ? " step" : " steps") + " of " +
                                fixed(turnPerStep * 180.0 / std::numbers::pi, 1) + " deg";
    section(sliding, timeline);
    StepChecks steps(frames, options.memoryLimit.has_value());
    for (int step = 1; step <= options.steps; ++step) {
        timeline.enter(sliding);
        steps.beginStep(step, elementCount(declared));
        rotor.angle = step * turnPerStep;
        registerFrame(rotor);
        // The registry tracks its frames: the variants mapped with the rotor
        // are out of date now, with nothing renewed by hand. Writing through
        // a handle changes values, not stamps: renewing the moved arrays'
        // stamps has everything computed from them recomputed.
        Database root;
        for (const std::string& moved : mesh.turnRotor(rotor.angle)) root.touch(moved);
        for (const Variant& v : declared) steps.add(v, read(v));
        steps.printStep(std::cout, step);
        if (vtk) {
            timeline.enter("VTK output");
            vtk->write(step, rotor.angle);
        }
    }
    steps.record(checks);

    // A probe point fixed in the global frame, mapped with the tangent
    // registry: .value is the position in the rotor frame, .derivative its
    // rate per radian of the rotor angle (positions themselves are constants).
    section("Derivative with respect to the rotor angle", timeline);
    const Vector<Tangent2, 3> probe{Tangent2(0.42), Tangent2(0.17), Tangent2(0.31)};
    const Vector<Tangent2, 3> mapped =
        geomutil::getReferenceFrameDB<Tangent2>()->transformPositionVector(probe, rotor.name, "GlobalReferenceFrame");
    checkDerivative(rotor, probe, mapped, storeFrame<double>, checks, std::cout);

    timeline.enter("Report");
    if (vtk) std::cout << "\nVTK files written to " << *options.vtkDirectory << ", the series in " << vtk->collectionPath()
                       << " (open it in ParaView)\n";
    if (options.profile) {
        section("Scope tracer", timeline);
        kernel::tracer::TracerAndProfiler::report(std::cout);
    }
    section("Time", timeline);
    ranks.printTimes(timeline, std::cout);
    ranks.printPerRank(mesh.emptyZones(), std::cout);
    std::cout << "digest: " << digestText(ranks.sum(digestOf(declared))) << '\n';
    section("Checks", timeline);
    return ranks.combined(checks).verdict(std::cout);
}

}  // namespace

int main(int argc, char** argv) {
    Timeline timeline;
    const Ranks ranks(argc, argv);
    const std::variant<DemoOptions, int> options = commandLine("geomutil-demo", argc, argv);
    if (const int* status = std::get_if<int>(&options)) return *status;
    try {
        if (std::get<DemoOptions>(options).sector > 0) return runSectorMode(std::get<DemoOptions>(options), ranks);
        return run(std::get<DemoOptions>(options), ranks, timeline);
    } catch (const std::exception& e) {
        // Errors reach the host as exceptions; the database's carry a stack
        // trace after their text.
        std::cerr << "geomutil-demo: error: " << e.what() << '\n';
        return ranks.stopAll(1);
    }
}
