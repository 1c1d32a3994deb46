// Checks of the first reads.
#include "support/InitialReads.h"

#include "support/Report.h"
#include "support/Timeline.h"

#include <Kernel/Kernel.h>

#include <algorithm>
#include <chrono>
#include <ostream>

namespace demo {

void InitialReads::first(const Variant& variant, const ReadOutcome& outcome) {
    // The outcomes are kept in reading order, because again finds its partner by position and not
    // by name.
    first_.push_back(outcome);
    progress_.advance(variant.zone->size());
}

void InitialReads::again(const Variant& variant, const ReadOutcome& reread) {
    const auto start = std::chrono::steady_clock::now();
    // The table holds one entry per variant already checked, so its size is the index of this
    // variant's first read: after two re-reads the third takes first_[2]. This must come before
    // table_.add, which raises the size. A re-read without a first read makes at() throw.
    const ReadOutcome& firstRead = first_.at(table_.size());
    firstSeconds_ += firstRead.seconds;
    rereadSeconds_ += reread.seconds;
    // The angle 0.0 is the rotor's position during these reads; reading after the rotor has turned
    // would compare with the wrong reference.
    const VariantErrors errors = checkVariant(variant, frames_, 0.0);
    table_.add(variant, firstRead, reread, errors);
    notComputed_ += firstRead.computed ? 0 : 1;
    recomputed_ += reread.computed ? 1 : 0;
    // The worst errors start at 0, so a negative one, the table's mark for a measure that does not
    // apply, leaves them unchanged.
    keepWorst(worst_.analytic, errors.analytic);
    keepWorst(worst_.roundTrip, errors.roundTrip);
    keepWorst(worst_.motion, errors.motion);
    largestArray_ = std::max(largestArray_, Database().memory(variant.path()));
    checkSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each variant advances the progress once per read, which is why the constructor doubles the
    // element count.
    progress_.advance(variant.zone->size());
}

void InitialReads::print(std::ostream& os) const {
    table_.print(os);
    os << "  first reads " << duration(firstSeconds_) << ", fresh re-reads " << duration(rereadSeconds_)
       << ", checks " << duration(checkSeconds_) << '\n';
}

void InitialReads::record(CheckLog& checks, const std::optional<std::uint64_t>& memoryLimit, std::ostream& os) const {
    // Call this after all the re-reads, since the tallies and largestArray_ are complete only
    // then.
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
