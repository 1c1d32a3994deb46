// geomutil-demo: the whole road of GeomUtil on a rotor-stator mesh.
//
// A host program as a turbomachinery solver would write it: it builds the
// mesh in the kernel's database, registers a rotating frame, declares the
// frame variants of its arrays with the library's recipe setters, reads them
// on demand, turns the rotor for a few time steps and checks every result
// against an independent computation. Run it with --help for the options;
// it exits with 0 only when every check passed.
#include "ArrayTable.h"
#include "AxialFrame.h"
#include "CheckLog.h"
#include "DemoOptions.h"
#include "FrameDerivative.h"
#include "HostVariables.h"
#include "RecipePlan.h"
#include "RotorStatorMesh.h"
#include "SlidingRotor.h"
#include "TextFormat.h"
#include "VariantErrors.h"
#include "VariantReader.h"
#include "VtkWriter.h"

#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace demo;

constexpr double tolerance = 1e-12;            // relative, for mapped arrays
constexpr double derivativeTolerance = 1e-8;   // absolute, tangent vs finite difference
constexpr double stepAngle = std::numbers::pi / 24.0;     // 7.5 degrees per time step
constexpr double statorClocking = std::numbers::pi / 36.0;  // 5 degrees
constexpr std::uint64_t progressThreshold = 1'000'000;      // cells from which progress is shown

class Stopwatch {
public:
    double milliseconds() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void section(const std::string& title) { std::cout << '\n' << "== " << title << '\n'; }

std::string byteSize(std::uint64_t bytes) {
    if (bytes < 1024 * 1024) return fixed(double(bytes) / 1024.0, 1) + " KB";
    return fixed(double(bytes) / (1024.0 * 1024.0), 1) + " MB";
}

void describeMesh(const RotorStatorMesh& mesh, double ms) {
    const AnnularBlock& r = mesh.rotorBlock();
    const AnnularBlock& s = mesh.statorBlock();
    std::uint64_t faces = 0;
    for (const Zone* zone : mesh.zones(ZoneRole::FaceZone)) faces += zone->size();
    std::cout << "  annular passage, hub radius " << r.rHub << " m, tip radius " << r.rTip << " m, axis z\n"
              << "  rotor  " << r.nr << " x " << r.nTheta << " x " << r.nz << " cells (radial x round x axial), z "
              << r.zBegin << " to " << r.zEnd << " m\n"
              << "  stator " << s.nr << " x " << s.nTheta << " x " << s.nz << " cells, z " << s.zBegin << " to "
              << s.zEnd << " m (non-conformal sliding interface)\n"
              << "  " << mesh.cellCount() << " cells, " << mesh.nodeCount() << " solver nodes, " << faces
              << " boundary faces in " << mesh.zones(ZoneRole::FaceZone).size() << " face zones, "
              << mesh.zones(ZoneRole::NodeZone).size() << " interface node zones; built in " << fixed(ms, 1)
              << " ms\n";
}

// Both registries must resolve the alias to the rotor frame's own transform.
void checkAlias(const std::string& alias, const std::string& frame, CheckLog& checks) {
    const auto viaAlias = geomutil::getReferenceFrameDB<double>()->getItem(alias);
    const auto direct = geomutil::getReferenceFrameDB<double>()->getItem(frame);
    const auto tangentAlias = geomutil::getReferenceFrameDB<Tangent<double, 2>>()->getItem(alias);
    const auto tangentDirect = geomutil::getReferenceFrameDB<Tangent<double, 2>>()->getItem(frame);
    bool same = true;
    for (int k = 0; k < 3; ++k) {
        same = same && viaAlias.origin()[k] == direct.origin()[k];
        same = same && tangentAlias.origin()[k].value == tangentDirect.origin()[k].value;
    }
    same = same && viaAlias.quaternion.w == direct.quaternion.w && viaAlias.quaternion.z == direct.quaternion.z &&
           tangentAlias.quaternion.z.derivative == tangentDirect.quaternion.z.derivative;
    checks.record("alias \"" + alias + "\" resolves to \"" + frame + "\" in both registries", same,
                  same ? "same quaternion and origin" : "different transforms");
}

// Counts what the setters wrote: recipe items and catalogue entries.
void describeDeclarations(const RotorStatorMesh& mesh, const RecipePlan& plan, double ms) {
    Database root;
    std::size_t recipes = 0;
    for (const Zone& zone : mesh.zones())
        if (root.exists(zone.path + "/recipe")) recipes += root.list(zone.path + "/recipe").size();
    std::cout << "  setCellZoneTransformationRecipes for 2 cell zones (passed on to their face and solver node zones),\n"
              << "  setFaceZoneTransformationRecipes for the rotor's 2 wall zones, setNodeZonesTransformationRecipes"
              << " for " << mesh.zones(ZoneRole::NodeZone).size() << " node zones\n"
              << "  " << recipes << " recipes stored, " << plan.variants().size() << " arrays readable, in "
              << fixed(ms, 2) << " ms; nothing computed yet\n";
}

// A first pass reads every variant, which computes it; a second pass reads
// them all again and must find them fresh, unless the memory limit released
// some in between. Every variant is checked right after its second read.
void readAllVariants(const RecipePlan& plan, const FrameSet& frames, const DemoOptions& options, bool showProgress,
                     CheckLog& checks) {
    const std::vector<Variant>& variants = plan.variants();
    std::uint64_t total = 0;
    for (const Variant& v : variants) total += v.zone->size();
    Progress progress("reading variants", 2 * total, showProgress);

    std::vector<ReadOutcome> first;
    for (const Variant& variant : variants) {
        first.push_back(readVariant(variant));
        progress.advance(variant.zone->size());
    }

    ArrayTable table;
    std::size_t notComputed = 0, recomputed = 0;
    VariantErrors worst{0.0, 0.0, 0.0};
    std::uint64_t largestArray = 0;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const ReadOutcome reread = readVariant(variants[i]);
        const VariantErrors errors = checkVariant(variants[i], frames, 0.0);
        table.add(variants[i], first[i], reread, errors);
        notComputed += first[i].computed ? 0 : 1;
        recomputed += reread.computed ? 1 : 0;
        for (auto [total, e] : {std::pair{&worst.analytic, errors.analytic}, {&worst.roundTrip, errors.roundTrip},
                                {&worst.motion, errors.motion}})
            if (std::isnan(e) || e > *total) *total = e;
        largestArray = std::max(largestArray, Database().memory(variants[i].path()));
        progress.advance(variants[i].zone->size());
    }
    table.print(std::cout);

    checks.record("first reads computed every variant", notComputed == 0, std::to_string(notComputed) + " not computed");
    if (!options.memoryLimit) {
        checks.record("fresh re-reads computed nothing", recomputed == 0, std::to_string(recomputed) + " recomputed");
    } else if (*options.memoryLimit >= largestArray) {
        const std::uint64_t held = ArrayScavenger::registeredBytes();
        checks.record("recipe arrays held within the memory budget", held <= *options.memoryLimit,
                      byteSize(held) + " held, " + std::to_string(recomputed) + " arrays released and recomputed");
    } else {
        std::cout << "  note: the memory budget is smaller than the largest array (" << byteSize(largestArray)
                  << "), so it cannot be kept\n";
    }
    checks.recordError("variants match the analytic rotation", worst.analytic, tolerance);
    checks.recordError("variants map back to their sources", worst.roundTrip, tolerance);
    checks.recordError("geometry variants match the generated mesh", worst.motion, tolerance);
}

void reportDerivative(const AxialFrame& rotor, CheckLog& checks) {
    // A probe point in the stator passage, fixed in the global frame.
    const Vec3 probe{0.42, 0.17, 0.31};
    const MappedPointDerivative d = mappedPointDerivative(rotor, probe);
    std::cout << "  point " << text(d.point, 12) << " (global) at rotor angle "
              << fixed(rotor.angle * 180.0 / std::numbers::pi, 1) << " deg\n"
              << "  in the rotor frame           " << text(d.mapped, 12) << '\n'
              << "  d/d(angle) from the tangent  " << text(d.derivative, 12) << '\n'
              << "  central difference           " << text(d.finiteDifference, 12) << "  (h = " << d.step << ")\n";
    checks.recordError("tangent derivative matches the central difference", d.error, derivativeTolerance);
}

int run(const DemoOptions& options) {
    CheckLog checks;
    const bool showProgress = options.cells >= progressThreshold;

    // Memory limiting and the tracer are process-wide switches of the kernel.
    if (options.memoryLimit) {
        MemoryManagement::_memoryLimit = *options.memoryLimit;
        MemoryManagement::_enableMemoryLimit = true;
    }
    if (options.profile) kernel::tracer::TracerAndProfiler::enable(true);

    std::cout << "geomutil-demo: frame variants of a rotor-stator mesh\n";

    section("Mesh");
    Stopwatch meshTime;
    const RotorStatorMesh mesh(options.cells);
    mesh.build(showProgress);
    writeHostVariables(mesh);
    describeMesh(mesh, meshTime.milliseconds());
    std::cout << "  host variables: velocity (real), velocity-h1 (complex, HarmonicIndex 1), rotor-wake (given in the"
                 " rotor frame), wall-shear (rotor walls)\n";

    section("Frames");
    FrameSet frames = {
        {"rotor", {"rotor", 0.0, mesh.rotorCentre(), true}},
        {"stator", {"stator", statorClocking, mesh.statorCentre(), false}},
    };
    for (const auto& [name, frame] : frames) registerFrame(frame);
    registerAlias("impeller", "rotor");
    std::cout << "double registry:\n";
    geomutil::getReferenceFrameDB<double>()->printInfo();
    std::cout << "tangent registry (derivatives with respect to each frame's angle):\n";
    geomutil::getReferenceFrameDB<Tangent<double, 2>>()->printInfo();
    checkAlias("impeller", "rotor", checks);

    section("Recipes");
    const RecipePlan plan(mesh);
    Stopwatch declareTime;
    plan.declare();
    describeDeclarations(mesh, plan, declareTime.milliseconds());

    section("Reading the frame variants (rotor at 0 deg)");
    readAllVariants(plan, frames, options, showProgress, checks);
    Database root;
    std::cout << "  database holds " << byteSize(root.memory("/"));
    if (options.memoryLimit)
        std::cout << "; recipe arrays " << byteSize(ArrayScavenger::registeredBytes()) << " of a "
                  << byteSize(*options.memoryLimit) << " budget";
    std::cout << '\n';

    auto writeVtk = [&](int step) {
        if (options.vtkDirectory) writeVtkFiles(mesh, *options.vtkDirectory, step, frames.at("rotor").angle);
    };
    writeVtk(0);

    section("Sliding rotor: " + std::to_string(options.steps) + (options.steps == 1 ? " step" : " steps") +
            " of 7.5 deg");
    runSlidingRotor(mesh, plan, frames, options.steps, stepAngle, options.memoryLimit.has_value(), checks, std::cout,
                    writeVtk);

    section("Derivative with respect to the rotor angle");
    reportDerivative(frames.at("rotor"), checks);

    if (options.vtkDirectory)
        std::cout << "\nVTK files written to " << *options.vtkDirectory << " (open them in ParaView)\n";
    if (options.profile) {
        section("Scope tracer");
        kernel::tracer::TracerAndProfiler::report(std::cout);
    }

    section("Checks");
    checks.print(std::cout);
    if (checks.allPassed()) {
        std::cout << "all checks passed\n";
        return 0;
    }
    std::cout << checks.failures() << " check(s) FAILED\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = "geomutil-demo";
    DemoOptions options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << program << ": " << e.what() << "\n\n" << usageText(program);
        return 2;
    }
    if (options.help) {
        std::cout << usageText(program);
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception& e) {
        // The database's exceptions carry a stack trace after their text.
        std::cerr << program << ": error: " << e.what() << '\n';
        return 1;
    }
}
