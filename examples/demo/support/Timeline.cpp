// Phase timing of the run.
#include "support/Timeline.h"

#include "support/TextFormat.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

namespace demo {
namespace {

// Splits one running clock into named phases. Each enter() charges the time since since_ to the
// current phase and restarts since_ at the same instant, so the phases' sums match since_ - start_
// up to rounding. The non-const print() and seconds() first re-enter the current phase to bring
// its sum up to now, then take the total from since_. The const print() only formats vectors laid
// out as seconds() returns them.
double secondsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

// since_ copies start_, which relies on start_ being declared first in the class.
Timeline::Timeline() : phases_{{"Start-up", 0.0}}, start_(std::chrono::steady_clock::now()), since_(start_) {}

void Timeline::enter(const std::string& phase) {
    const auto now = std::chrono::steady_clock::now();
    phases_[current_].seconds += secondsBetween(since_, now);
    since_ = now;
    const auto known = std::find_if(phases_.begin(), phases_.end(), [&](const Phase& p) { return p.name == phase; });
    // For a new name this is the old size, the index push_back is about to fill: with two phases,
    // current_ becomes 2.
    current_ = std::size_t(known - phases_.begin());
    if (known == phases_.end()) phases_.push_back({phase, 0.0});
}

// Adds the open interval without closing it, so the object stays unchanged; an unknown phase gives
// 0.
double Timeline::secondsIn(const std::string& phase) const {
    double seconds = 0.0;
    for (std::size_t i = 0; i < phases_.size(); ++i)
        if (phases_[i].name == phase)
            seconds = phases_[i].seconds + (i == current_ ? secondsBetween(since_, std::chrono::steady_clock::now()) : 0.0);
    return seconds;
}

void Timeline::print(std::ostream& os) {
    // The name is always found, so phases_ doesn't grow and the reference passed stays valid.
    enter(phases_[current_].name);  // count the time up to now
    const double total = secondsBetween(start_, since_);
    // At least the length of "total".
    std::size_t width = 5;
    for (const Phase& p : phases_) width = std::max(width, p.name.size());
    for (const Phase& p : phases_) {
        os << "  " << std::left << std::setw(int(width)) << p.name << std::right << std::setw(10)
           << duration(p.seconds) << std::setw(6) << fixed(total > 0.0 ? 100.0 * p.seconds / total : 0.0, 0) << " %\n";
    }
    os << "  " << std::left << std::setw(int(width)) << "total" << std::right << std::setw(10) << duration(total)
       << "  wall time since the program started\n";
}

std::vector<double> Timeline::seconds() {
    enter(phases_[current_].name);  // count the time up to now
    std::vector<double> seconds;
    for (const Phase& p : phases_) seconds.push_back(p.seconds);
    seconds.push_back(secondsBetween(start_, since_));
    return seconds;
}

void Timeline::print(std::ostream& os, const std::vector<double>& slowest, const std::vector<double>& mean) const {
    // Both vectors need one entry per phase of this timeline, in its order, and then the total.
    const double total = slowest.back();
    std::size_t width = 5;
    for (const Phase& p : phases_) width = std::max(width, p.name.size());
    os << "  " << std::left << std::setw(int(width)) << "" << std::right << std::setw(14) << "slowest rank"
       << std::setw(10) << "mean" << '\n';
    for (std::size_t i = 0; i < phases_.size(); ++i)
        os << "  " << std::left << std::setw(int(width)) << phases_[i].name << std::right << std::setw(14)
           << duration(slowest[i]) << std::setw(10) << duration(mean[i]) << std::setw(6)
           << fixed(total > 0.0 ? 100.0 * slowest[i] / total : 0.0, 0) << " %\n";
    os << "  " << std::left << std::setw(int(width)) << "total" << std::right << std::setw(14) << duration(total)
       << std::setw(10) << duration(mean.back()) << "  wall time since the program started\n";
}

std::string duration(double seconds) {
    // 0.0042 gives "4.20 ms" and 0.85 "850 ms"; 0.9996 rounds to "1000 ms".
    if (seconds < 1.0) return fixed(seconds * 1e3, seconds < 0.01 ? 2 : 0) + " ms";
    return fixed(seconds, 2) + " s";
}

}  // namespace demo
