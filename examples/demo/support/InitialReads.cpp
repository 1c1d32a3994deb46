// Checks of the first reads.
#include "support/InitialReads.h"

#include "support/Report.h"

#include <Kernel/Kernel.h>

#include <algorithm>
#include <ostream>

namespace demo {

void InitialReads::add(const Variant& variant, const ReadOutcome& first, const ReadOutcome& reread) {
    const VariantErrors errors = checkVariant(variant, frames_, 0.0);
    table_.add(variant, first, reread, errors);
    notComputed_ += first.computed ? 0 : 1;
    recomputed_ += reread.computed ? 1 : 0;
    keepWorst(worst_.analytic, errors.analytic);
    keepWorst(worst_.roundTrip, errors.roundTrip);
    keepWorst(worst_.motion, errors.motion);
    largestArray_ = std::max(largestArray_, Database().memory(variant.path()));
}

void InitialReads::record(CheckLog& checks, const std::optional<std::uint64_t>& memoryLimit, std::ostream& os) const {
    checks.record("first reads computed every variant", notComputed_ == 0, std::to_string(notComputed_) + " not computed");
    if (!memoryLimit) {
        checks.record("fresh re-reads computed nothing", recomputed_ == 0, std::to_string(recomputed_) + " recomputed");
    } else if (*memoryLimit >= largestArray_) {
        const std::uint64_t held = ArrayScavenger::registeredBytes();
        checks.record("recipe arrays held within the memory budget", held <= *memoryLimit,
                      byteSize(held) + " held, " + std::to_string(recomputed_) + " arrays released and recomputed");
    } else {
        os << "  note: the memory budget is smaller than the largest array (" << byteSize(largestArray_)
           << "), so it cannot be kept\n";
    }
    checks.recordError("variants match the analytic rotation", worst_.analytic, tolerance);
    checks.recordError("variants map back to their sources", worst_.roundTrip, tolerance);
    checks.recordError("geometry variants match the generated mesh", worst_.motion, tolerance);
}

}  // namespace demo
