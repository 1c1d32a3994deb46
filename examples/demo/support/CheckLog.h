// The record of every check the demo makes, and the verdict.
#pragma once

#include <cmath>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace demo {

/// Named checks with their outcome and a short detail; the program exits
/// with 0 only when every recorded check passed.
class CheckLog {
public:
    /// Records one check.
    void record(const std::string& name, bool passed, const std::string& detail);
    /// Records the check "largest error <= tolerance".
    void recordError(const std::string& name, double largestError, double tolerance);

    /// Whether no recorded check failed.
    bool allPassed() const;
    /// Number of failed checks.
    std::size_t failures() const;
    /// One line per check: "  ok    name  detail" or "  FAIL  name  detail".
    void print(std::ostream& os) const;
    /// Prints the checks and then "all checks passed" or how many failed;
    /// returns the program's exit status, 0 only when all passed.
    int verdict(std::ostream& os) const;

    /// One recorded check; `tolerance` is set for those of recordError.
    struct Entry {
        std::string name;
        bool passed;
        std::string detail;
        double largestError = 0.0;
        std::optional<double> tolerance;
    };
    /// The checks in the order recorded.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

/// Raises `worst` to `error`, for recordError; a NaN error sticks, so that
/// it fails its check.
inline void keepWorst(double& worst, double error) {
    if (std::isnan(error) || error > worst) worst = error;
}

}  // namespace demo
