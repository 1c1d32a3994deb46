// The first two reads of every declared array, with the rotor at angle 0:
// the first must compute each one, the second must find it fresh, unless
// the memory limit released it in between. Every variant is checked right
// after its second read, and the table of arrays printed from both reads.
#pragma once

#include "support/ArrayTable.h"
#include "support/CheckLog.h"
#include "support/ReadOutcome.h"
#include "support/Variant.h"
#include "support/VariantErrors.h"

#include <cstdint>
#include <iosfwd>
#include <optional>

namespace demo {

/// Tallies of the first reads and their checks.
class InitialReads {
public:
    explicit InitialReads(const FrameSet& frames) : frames_(frames) {}

    /// Checks the variant after its `first` and its second read, `reread`.
    void add(const Variant& variant, const ReadOutcome& first, const ReadOutcome& reread);
    /// The table of arrays.
    void print(std::ostream& os) const { table_.print(os); }
    /// Records the checks; with a memory limit, whether the recipe arrays
    /// were kept within it.
    void record(CheckLog& checks, const std::optional<std::uint64_t>& memoryLimit, std::ostream& os) const;

private:
    const FrameSet& frames_;
    ArrayTable table_;
    std::size_t notComputed_ = 0;
    std::size_t recomputed_ = 0;
    VariantErrors worst_{0.0, 0.0, 0.0};
    std::uint64_t largestArray_ = 0;
};

}  // namespace demo
