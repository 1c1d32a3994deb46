// The first two reads of every declared array, with the rotor at angle 0:
// the first must compute each one, the second must find it fresh, unless
// the memory limit released it in between. Every variant is checked right
// after its second read, and the table of arrays printed from both reads.
#pragma once

#include "support/ArrayTable.h"
#include "support/CheckLog.h"
#include "support/Progress.h"
#include "support/ReadOutcome.h"
#include "support/Variant.h"
#include "support/VariantErrors.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

namespace demo {

/// Tallies of the first reads and their checks.
class InitialReads {
public:
    /// `elements`: of all the arrays to be read, for the progress lines.
    InitialReads(const FrameSet& frames, std::uint64_t elements)
        : frames_(frames), progress_("reading variants", 2 * elements) {}

    /// Notes the first read of the next variant.
    void first(const Variant& variant, const ReadOutcome& outcome);
    /// Checks the variant after its second read, made in the order of the
    /// first ones.
    void again(const Variant& variant, const ReadOutcome& reread);
    /// The table of arrays and the time the reads and the checks took.
    void print(std::ostream& os) const;
    /// Records the checks; with a memory limit, whether the recipe arrays
    /// were kept within it.
    void record(CheckLog& checks, const std::optional<std::uint64_t>& memoryLimit, std::ostream& os) const;

private:
    const FrameSet& frames_;
    ArrayTable table_;
    Progress progress_;
    std::vector<ReadOutcome> first_;
    std::size_t notComputed_ = 0;
    std::size_t recomputed_ = 0;
    VariantErrors worst_{0.0, 0.0, 0.0};
    std::uint64_t largestArray_ = 0;
    double firstSeconds_ = 0.0;
    double rereadSeconds_ = 0.0;
    double checkSeconds_ = 0.0;
};

}  // namespace demo
