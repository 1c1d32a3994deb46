// The checks of the sliding rotor's time steps.
//
// After the host moves the "rotor" frame (which the registry tracks) and
// the rotor's geometry (whose stamps it renews), every variant is read.
// Exactly those that depend on the rotor must run their recipe: variants in
// the rotor frame, and geometry variants of the rotating zones. Stator
// geometry in the fixed "stator" frame, for one, must be served as it is.
// Every variant is also compared with the analytic rotation and mapped back
// to its source, and geometry in the rotor frame with the mesh at angle 0.
#pragma once

#include "support/CheckLog.h"
#include "support/Progress.h"
#include "support/ReadOutcome.h"
#include "support/Variant.h"
#include "support/VariantErrors.h"

#include <chrono>
#include <iosfwd>
#include <map>
#include <optional>

namespace demo {

/// Tallies of every step, recorded as checks once at the end.
class StepChecks {
public:
    /// `frames` is read at each add, so it must hold the frames' current
    /// state; its "rotor" is the frame that moves.
    StepChecks(const FrameSet& frames, bool memoryLimited);

    /// Starts the tallies, the clock and the progress lines of step `step`,
    /// whose reads cover `elements`; call it before the frame moves.
    void beginStep(int step, std::uint64_t elements);
    /// Checks the variant after its read in this step.
    void add(const Variant& variant, const ReadOutcome& outcome);
    /// The step's line: the rotor's angle, what the reads computed, and the
    /// step's time since beginStep split into moving (the frame and the
    /// rotor's geometry), reads and checks; then, when kinematic arrays were
    /// read, how many of each frame's were recomputed.
    void printStep(std::ostream& os, int step) const;
    /// Records the checks over all steps; records nothing when no step ran.
    void record(CheckLog& checks) const;

private:
    const FrameSet& frames_;
    bool memoryLimited_;
    int steps_ = 0;

    // This step.
    std::size_t variants_ = 0;
    std::size_t computed_ = 0;
    std::size_t expected_ = 0;
    std::size_t released_ = 0;
    double readSeconds_ = 0.0;
    double checkSeconds_ = 0.0;
    std::chrono::steady_clock::time_point start_;
    std::optional<Progress> progress_;
    std::map<std::string, std::pair<std::size_t, std::size_t>> kinematics_;  // frame -> recomputed, read

    // Largest errors and miscounts over all steps.
    double stayPut_ = 0.0;
    double turnsBack_ = 0.0;
    double analytic_ = 0.0;
    double roundTrip_ = 0.0;
    std::size_t missedRecomputes_ = 0;
    std::size_t needlessRecomputes_ = 0;
    std::size_t unexpectedlyMissing_ = 0;
};

}  // namespace demo
