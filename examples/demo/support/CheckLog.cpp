// Check bookkeeping.
#include "support/CheckLog.h"

#include "support/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>

namespace demo {

void CheckLog::record(const std::string& name, bool passed, const std::string& detail) {
    // The error and tolerance start as 0.0 and unset, which is what a check recorded without
    // numbers keeps; recordError fills them in afterwards.
    entries_.push_back({name, passed, detail, 0.0, std::nullopt});
}

void CheckLog::recordError(const std::string& name, double largestError, double tolerance) {
    // A NaN error must fail, so the comparison is written the way NaN loses.
    record(name, largestError <= tolerance,
           "largest error " + scientific(largestError) + " (tolerance " + scientific(tolerance) + ")");
    // record has just appended this check, so back() is its entry. Nothing may be recorded between
    // that call and these two lines, or the numbers would land on another check.
    entries_.back().largestError = largestError;
    entries_.back().tolerance = tolerance;
}

bool CheckLog::allPassed() const { return failures() == 0; }

std::size_t CheckLog::failures() const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.passed; }));
}

void CheckLog::print(std::ostream& os) const {
    std::size_t width = 0;
    // The longest name sets the column width, so the details line up; with no entries the width
    // stays 0 and neither loop runs.
    for (const Entry& e : entries_) width = std::max(width, e.name.size());
    for (const Entry& e : entries_)
        os << "  " << (e.passed ? "ok  " : "FAIL") << "  " << std::left << std::setw(int(width)) << e.name << "  "
           << e.detail << '\n';
    os << std::right;  // leave the stream as it was
}

int CheckLog::verdict(std::ostream& os) const {
    print(os);
    // An empty log has no failures, so it counts as passed and gives 0.
    if (allPassed()) {
        os << "all checks passed\n";
        return 0;
    }
    os << failures() << " check(s) FAILED\n";
    return 1;
}

}  // namespace demo
