// What the ranks exchange for the report, on top of the one gathering that
// RanksMpi.cpp or RanksSerial.cpp provides.
#include "support/Ranks.h"

#include "support/Progress.h"
#include "support/Report.h"

#include <Kernel/Kernel.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#define GEOMUTIL_DEMO_HAS_RUSAGE 1
#endif

namespace demo {
namespace {

// Writes nothing anywhere, and says so by succeeding.
class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The process's peak resident memory in bytes, 0 where it is not known.
std::uint64_t peakResidentBytes() {
#ifdef GEOMUTIL_DEMO_HAS_RUSAGE
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) return std::uint64_t(usage.ru_maxrss) * 1024;  // kilobytes on Linux
#endif
    return 0;
}

}  // namespace

void Ranks::keepQuietUnlessFirst() {
    if (rank_ == 0) return;
    discard_ = std::make_unique<DiscardBuffer>();
    output_ = std::cout.rdbuf(discard_.get());
    Progress::shown = false;
}

Partition Ranks::partition(const std::vector<double>& cuts) const {
    if (!cuts.empty() && int(cuts.size()) != size_ - 1)
        throw std::invalid_argument("--cuts gives " + std::to_string(cuts.size()) + " cuts for " + std::to_string(size_) +
                                    " ranks; it needs one fewer than the ranks");
    return {rank_, size_, cuts};
}

CheckLog Ranks::combined(const CheckLog& checks) const {
    const std::vector<CheckLog::Entry>& mine = checks.entries();
    const std::vector<std::uint64_t> counts = allGather({mine.size()});
    CheckLog all;
    if (std::any_of(counts.begin(), counts.end(), [&](std::uint64_t n) { return n != mine.size(); })) {
        // The road is the same on every rank; differing checks mean it was not.
        all.record("every rank made the same checks", false, "their numbers of checks differ");
        return all;
    }
    // Per check, whether it passed and its largest error (a NaN as infinity,
    // which fails as the NaN would).
    std::vector<std::uint64_t> outcome;
    for (const CheckLog::Entry& e : mine) {
        outcome.push_back(e.passed ? 1 : 0);
        outcome.push_back(std::bit_cast<std::uint64_t>(std::isnan(e.largestError) ? std::numeric_limits<double>::infinity()
                                                                                   : e.largestError));
    }
    const std::vector<std::uint64_t> gathered = allGather(outcome);
    for (std::size_t i = 0; i < mine.size(); ++i) {
        bool passed = true;
        double largest = 0.0;
        std::string failedOn;
        for (int r = 0; r < size_; ++r) {
            const std::size_t at = std::size_t(r) * outcome.size() + 2 * i;
            if (gathered[at] == 0) {
                passed = false;
                failedOn += (failedOn.empty() ? "" : ", ") + std::to_string(r);
            }
            largest = std::max(largest, std::bit_cast<double>(gathered[at + 1]));
        }
        const CheckLog::Entry& e = mine[i];
        if (e.tolerance) all.recordError(e.name, largest, *e.tolerance);
        else if (passed || size_ == 1) all.record(e.name, passed, e.detail);
        else all.record(e.name, false, "failed on rank(s) " + failedOn + "; rank " + std::to_string(rank_) + ": " + e.detail);
    }
    return all;
}

void Ranks::printTimes(Timeline& timeline, std::ostream& os) const {
    if (size_ == 1) {
        timeline.print(os);
        return;
    }
    const std::vector<double> mine = timeline.seconds();
    std::vector<std::uint64_t> bits;
    for (double s : mine) bits.push_back(std::bit_cast<std::uint64_t>(s));
    const std::vector<std::uint64_t> gathered = allGather(bits);
    std::vector<double> slowest(mine.size(), 0.0), mean(mine.size(), 0.0);
    for (std::size_t i = 0; i < gathered.size(); ++i) {
        const double s = std::bit_cast<double>(gathered[i]);
        slowest[i % mine.size()] = std::max(slowest[i % mine.size()], s);
        mean[i % mine.size()] += s / size_;
    }
    timeline.print(os, slowest, mean);
}

void Ranks::printMemory(std::ostream& os) const {
    if (size_ == 1) return;
    const std::vector<std::uint64_t> gathered = allGather({Database().memory("/"), peakResidentBytes()});
    os << "  memory per rank:\n";
    for (int r = 0; r < size_; ++r) {
        os << "    rank " << r << ": database " << byteSize(gathered[2 * std::size_t(r)]);
        if (gathered[2 * std::size_t(r) + 1] > 0) os << ", peak resident " << byteSize(gathered[2 * std::size_t(r) + 1]);
        os << '\n';
    }
}

std::uint64_t Ranks::sum(std::uint64_t value) const {
    std::uint64_t total = 0;
    for (std::uint64_t v : allGather({value})) total += v;  // unsigned: wraps modulo 2^64
    return total;
}

}  // namespace demo
