// The sliding rotor's time steps.
#include "SlidingRotor.h"

#include "HostArrays.h"
#include "TextFormat.h"
#include "VariantReader.h"

#include <chrono>
#include <cmath>
#include <iomanip>
#include <numbers>
#include <ostream>

namespace demo {
namespace {

// Largest errors and miscounts over all steps, recorded as checks once.
struct StepTotals {
    // Worst motion error of geometric variants from rotating zones, read in a frame that turns
    // with the rotor; turnsBack holds the same for zones that stand still.
    double stayPut = 0.0;
    double turnsBack = 0.0;
    double analytic = 0.0;
    double roundTrip = 0.0;
    // Dependent variants whose read did not run the recipe, so that an outdated array was served.
    std::size_t missedRecomputes = 0;
    // Independent variants computed again although their array was still in the store.
    std::size_t needlessRecomputes = 0;
    // Independent variants gone from the store with no memory limit set to explain it.
    std::size_t unexpectedlyMissing = 0;

    // A NaN error replaces the total and then stays, since no later e compares greater than NaN.
    // Starting from 0, negative errors leave the total unchanged.
    static void keepWorst(double& total, double e) {
        if (std::isnan(e) || e > total) total = e;
    }
};

}  // namespace

// Goes by the catalogue entry of each recipe's array and compares the frame name exactly, so a
// variant recorded under another name for the same frame is not renewed.
std::size_t renewRecipesOfFrame(const RotorStatorMesh& mesh, const std::string& frame) {
    Database root;
    std::size_t renewed = 0;
    for (const Zone& zone : mesh.zones()) {
        const std::string recipes = zone.path + "/recipe";
        if (!root.exists(recipes)) continue;
        for (const std::string& name : root.list(recipes)) {
            // For zone "/mesh/cells/rotor" and array "a" this gives
            // "/Variables/mesh/cells/rotor/a/ReferenceFrame".
            const std::string entry = "/Variables" + zone.path + "/" + name + "/ReferenceFrame";
            if (root.exists(entry) && root.find<std::string>(entry) == frame) {
                root.touch(recipes + "/" + name);
                ++renewed;
            }
        }
    }
    return renewed;
}

void runSlidingRotor(const RotorStatorMesh& mesh, const RecipePlan& plan, FrameSet& frames, int steps,
                     double stepAngle, bool memoryLimited, CheckLog& checks, std::ostream& os,
                     const std::function<void(int)>& afterStep) {
    // A reference into frames, so each new angle set below is also what checkVariant sees through
    // the set.
    AxialFrame& rotor = frames.at("rotor");
    StepTotals totals;
    for (int step = 1; step <= steps; ++step) {
        // Computed from the step number, not summed up, so rounding does not build up: step 3 of
        // 7.5 degrees is 22.5 degrees.
        rotor.angle = step * stepAngle;
        registerFrame(rotor);
        mesh.turnRotor(rotor.angle);
        // Must come before the reads below: an array in the rotor frame whose own source did not
        // move would otherwise still look fresh and be served from the previous angle.
        const std::size_t renewed = renewRecipesOfFrame(mesh, rotor.name);

        std::size_t computed = 0, expected = 0, released = 0;
        double seconds = 0.0;
        for (const Variant& variant : plan.variants()) {
            // Depends on the move: in the moved frame, or computed from
            // geometry that moved. The host variables themselves are not
            // changed between steps.
            const bool dependent = variant.frame == rotor.name || (variant.geometric && variant.zone->rotating);
            const ReadOutcome outcome = readVariant(variant);
            seconds += outcome.seconds;
            computed += outcome.computed ? 1 : 0;
            expected += dependent ? 1 : 0;
            // Both mismatches are counted per variant and step, so one variant that fails in four
            // steps adds four.
            if (dependent && !outcome.computed) ++totals.missedRecomputes;
            if (!dependent && outcome.computed) {
                // Under a memory limit an array may have been released and
                // so be computed again; without one that is a fault.
                if (outcome.missing && memoryLimited) ++released;
                else if (outcome.missing) ++totals.unexpectedlyMissing;
                else ++totals.needlessRecomputes;
            }

            const VariantErrors errors = checkVariant(variant, frames, rotor.angle);
            StepTotals::keepWorst(totals.analytic, errors.analytic);
            StepTotals::keepWorst(totals.roundTrip, errors.roundTrip);
            // One motion error, two expectations: seen from the turning frame, rotating zones keep
            // their coordinates while standing zones appear to turn the other way. Frames that do
            // not turn with the rotor are left out.
            if (variant.geometric && frames.at(variant.frame).turnsWithRotor)
                StepTotals::keepWorst(variant.zone->rotating ? totals.stayPut : totals.turnsBack, errors.motion);
        }
        os << "  step " << std::setw(3) << step << ": rotor at " << std::setw(6)
           << fixed(rotor.angle * 180.0 / std::numbers::pi, 1) << " deg, " << renewed << " recipes renewed; "
           << computed << " of " << plan.variants().size() << " arrays recomputed (" << expected
           << " depend on the rotor";
        if (released > 0) os << ", " << released << " had been released under the memory limit";
        os << ") in " << fixed(seconds * 1e3, 1) << " ms\n";
        // Called after this step's reads and checks, while the mesh and the registered frame still
        // stand at this step's angle.
        afterStep(step);
    }
    // Without steps the totals are all still zero, and recording them would report passes for
    // checks that never ran.
    if (steps == 0) return;

    constexpr double tolerance = 1e-12;
    checks.recordError("steps: rotor geometry in the rotor frame stays put", totals.stayPut, tolerance);
    checks.recordError("steps: stator geometry in the rotor frame turns backwards", totals.turnsBack, tolerance);
    checks.recordError("steps: variants match the analytic rotation", totals.analytic, tolerance);
    checks.recordError("steps: variants map back to their sources", totals.roundTrip, tolerance);
    checks.record("steps: every array depending on the rotor recomputed", totals.missedRecomputes == 0,
                  std::to_string(totals.missedRecomputes) + " served stale");
    // Arrays released under the memory limit are in neither count, so they cannot fail this check.
    checks.record("steps: no array recomputed without cause", totals.needlessRecomputes + totals.unexpectedlyMissing == 0,
                  std::to_string(totals.needlessRecomputes) + " recomputed, " +
                      std::to_string(totals.unexpectedlyMissing) + " lost from the store");
}

}  // namespace demo
