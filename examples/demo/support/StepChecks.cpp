// Tallies and checks of the sliding rotor's steps.
#include "support/StepChecks.h"

#include "support/TextFormat.h"
#include "support/Timeline.h"

#include <iomanip>
#include <numbers>
#include <ostream>

namespace demo {

// Only a reference to the frames is kept, so the caller's set must outlive this object.
StepChecks::StepChecks(const FrameSet& frames, bool memoryLimited) : frames_(frames), memoryLimited_(memoryLimited) {}

void StepChecks::beginStep(int step, std::uint64_t elements) {
    ++steps_;
    // Replaces the progress of the step before, so its count and its first silent second start
    // again. add dereferences progress_, hence beginStep must come first. The largest errors and
    // the miscounts are left alone, as they run over all steps.
    progress_.emplace("step " + std::to_string(step), elements);
    variants_ = computed_ = expected_ = released_ = 0;
    kinematics_.clear();
    readSeconds_ = checkSeconds_ = 0.0;
    start_ = std::chrono::steady_clock::now();
}

void StepChecks::add(const Variant& variant, const ReadOutcome& outcome) {
    // The three ways to depend or not: stator geometry in the rotor frame does, through the frame;
    // rotor geometry in another frame does, through its zone; a host variable in another frame
    // does not.
    const AxialFrame& rotor = frames_.at("rotor");
    // Depends on the move: in the moved frame, or computed from geometry that
    // moved. The host variables themselves are not changed between steps.
    const bool dependent = variant.frame == rotor.name || (variant.geometric && variant.zone->rotating);
    const auto checkStart = std::chrono::steady_clock::now();
    ++variants_;
    readSeconds_ += outcome.seconds;
    computed_ += outcome.computed ? 1 : 0;
    if (variant.kinematic) {
        // A reference into the map: the first array of a frame creates its pair at 0, 0, and the
        // increments below change the stored counts.
        auto& [recomputed, read] = kinematics_[variant.frame];
        recomputed += outcome.computed ? 1 : 0;
        ++read;
    }
    expected_ += dependent ? 1 : 0;
    if (dependent && !outcome.computed) ++missedRecomputes_;
    if (!dependent && outcome.computed) {
        // Under a memory limit an array may have been released and so be
        // computed again; without one that is a fault.
        if (outcome.missing && memoryLimited_) ++released_;
        else if (outcome.missing) ++unexpectedlyMissing_;
        else ++needlessRecomputes_;
    }

    const VariantErrors errors = checkVariant(variant, frames_, rotor.angle);
    keepWorst(analytic_, errors.analytic);
    keepWorst(roundTrip_, errors.roundTrip);
    // Seen from the turning frame, geometry of a rotating zone should not move, while that of a
    // zone at rest should turn backwards, so the two errors are kept apart.
    if (variant.geometric && frames_.at(variant.frame).turnsWithRotor)
        keepWorst(variant.zone->rotating ? stayPut_ : turnsBack_, errors.motion);
    checkSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - checkStart).count();
    // Counts the zone's elements once per variant, so the total given to beginStep must be summed
    // over variants, not zones.
    progress_->advance(variant.zone->size());
}

void StepChecks::printStep(std::ostream& os, int step) const {
    os << "  step " << std::setw(3) << step << ": rotor at " << std::setw(6)
       << fixed(frames_.at("rotor").angle * 180.0 / std::numbers::pi, 1) << " deg; " << computed_ << " of "
       << variants_ << " arrays recomputed (" << expected_ << " depend on the rotor";
    if (released_ > 0) os << ", " << released_ << " had been released under the memory limit";
    // Moving is not measured but is what remains: 5 s in all with 2 s of reads and 1 s of checks
    // leaves 2 s. Anything else done between beginStep and this call is counted there too.
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    os << ") in " << duration(total) << ": moving " << duration(total - readSeconds_ - checkSeconds_) << ", reads "
       << duration(readSeconds_) << ", checks " << duration(checkSeconds_) << '\n';
    if (kinematics_.empty()) return;
    os << "            kinematic arrays recomputed:";
    const char* separator = " ";
    for (const auto& [frame, counts] : kinematics_) {
        os << separator << counts.first << " of " << counts.second << " of the " << frame;
        separator = ", ";
    }
    os << '\n';
}

void StepChecks::record(CheckLog& checks) const {
    // Without a step all tallies are still zero, and the checks would pass without having compared
    // anything.
    if (steps_ == 0) return;
    checks.recordError("steps: rotor geometry in the rotor frame stays put", stayPut_, tolerance);
    checks.recordError("steps: stator geometry in the rotor frame turns backwards", turnsBack_, tolerance);
    checks.recordError("steps: variants match the analytic rotation", analytic_, tolerance);
    checks.recordError("steps: variants map back to their sources", roundTrip_, tolerance);
    checks.record("steps: every array depending on the rotor recomputed", missedRecomputes_ == 0,
                  std::to_string(missedRecomputes_) + " served stale");
    // Arrays released under the memory limit are in neither count, so computing them again does
    // not fail this check.
    checks.record("steps: no array recomputed without cause", needlessRecomputes_ + unexpectedlyMissing_ == 0,
                  std::to_string(needlessRecomputes_) + " recomputed, " + std::to_string(unexpectedlyMissing_) +
                      " lost from the store");
}

}  // namespace demo
