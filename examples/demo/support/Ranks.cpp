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
    // Returning eof would set the stream's badbit, so a call that passes eof itself gets some
    // other value back.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    // Claims all n characters as taken; a smaller count would make the stream report a failed
    // write.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The process's peak resident memory in bytes, 0 where it is not known.
std::uint64_t peakResidentBytes() {
#ifdef GEOMUTIL_DEMO_HAS_RUSAGE
    // When the call fails, control falls through to the 0 below, and printPerRank then leaves the
    // figure out of the rank's line.
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) return std::uint64_t(usage.ru_maxrss) * 1024;  // kilobytes on Linux
#endif
    return 0;
}

}  // namespace

void Ranks::keepQuietUnlessFirst() {
    if (rank_ == 0) return;
    // std::cout only borrows this buffer. The buffer saved in output_ must be put back before
    // discard_ is destroyed, or a later flush of std::cout would reach a freed object.
    discard_ = std::make_unique<DiscardBuffer>();
    output_ = std::cout.rdbuf(discard_.get());
    Progress::shown = false;
}

Partition Ranks::partition(const std::vector<double>& cuts) const {
    // An empty list is accepted for any number of ranks. Otherwise 4 ranks need exactly 3 cuts,
    // and a single rank accepts no cuts at all.
    if (!cuts.empty() && int(cuts.size()) != size_ - 1)
        throw std::invalid_argument("--cuts gives " + std::to_string(cuts.size()) + " cuts for " + std::to_string(size_) +
                                    " ranks; it needs one fewer than the ranks");
    return {rank_, size_, cuts};
}

namespace {

// A check log as words, to send: per check its outcome, its error, its
// tolerance (NaN for none), then the lengths and bytes of its name and detail.
std::vector<std::uint64_t> packed(const CheckLog& checks) {
    std::vector<std::uint64_t> words{checks.entries().size()};
    // Writes the length, then the bytes eight to a word with the first in the lowest bits: a text
    // of 10 bytes becomes the word 10 and two more, the second holding 2 bytes. The cast to
    // unsigned char keeps a negative char from spreading its sign over the higher bytes.
    auto text = [&](const std::string& t) {
        words.push_back(t.size());
        for (std::size_t i = 0; i < t.size(); i += 8) {
            std::uint64_t w = 0;
            for (std::size_t k = i; k < std::min(t.size(), i + 8); ++k) w |= std::uint64_t(static_cast<unsigned char>(t[k])) << (8 * (k - i));
            words.push_back(w);
        }
    };
    for (const CheckLog::Entry& e : checks.entries()) {
        words.push_back(e.passed ? 1 : 0);
        words.push_back(std::bit_cast<std::uint64_t>(e.largestError));
        words.push_back(std::bit_cast<std::uint64_t>(e.tolerance.value_or(std::numeric_limits<double>::quiet_NaN())));
        text(e.name);
        text(e.detail);
    }
    return words;
}

// Reads the fields in exactly the order packed writes them, so a change to one must be made in the
// other. The leading count ends the reading, which is why zeros padded after a log do no harm.
std::vector<CheckLog::Entry> unpacked(const std::uint64_t* words) {
    auto text = [&] {
        std::string t(std::size_t(*words++), '\0');
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = char(words[i / 8] >> (8 * (i % 8)));
        // Rounds up to whole words: 10 bytes move on by (10 + 7) / 8 = 2 words, an empty text by
        // none.
        words += (t.size() + 7) / 8;
        return t;
    };
    std::vector<CheckLog::Entry> entries(std::size_t(*words++));
    for (CheckLog::Entry& e : entries) {
        e.passed = *words++ != 0;
        e.largestError = std::bit_cast<double>(*words++);
        const double tolerance = std::bit_cast<double>(*words++);
        if (!std::isnan(tolerance)) e.tolerance = tolerance;
        e.name = text();
        e.detail = text();
    }
    return entries;
}

}  // namespace

CheckLog Ranks::combined(const CheckLog& checks) const {
    if (size_ == 1) return checks;
    // A rank may make a check that another does not (under a memory limit,
    // whether it applies depends on the rank's largest array): the checks are
    // matched by name, in the order rank 0 made them, then the others'.
    std::vector<std::uint64_t> mine = packed(checks);
    // allGather needs the same number of values from every rank, but logs differ in length. The
    // lengths go round first, then each log is padded with zeros to the longest, so rank r's log
    // starts at word r * longest.
    const std::vector<std::uint64_t> lengths = allGather({mine.size()});
    const std::size_t longest = std::size_t(*std::max_element(lengths.begin(), lengths.end()));
    mine.resize(longest);
    const std::vector<std::uint64_t> gathered = allGather(mine);

    struct Combined {
        CheckLog::Entry entry;
        std::string failedOn;
    };
    std::vector<Combined> all;
    for (int r = 0; r < size_; ++r)
        for (const CheckLog::Entry& e : unpacked(gathered.data() + std::size_t(r) * longest)) {
            // Matching is by name alone, so two checks of the same name are merged even when one
            // rank made both.
            auto known = std::find_if(all.begin(), all.end(), [&](const Combined& c) { return c.entry.name == e.name; });
            if (known == all.end()) {
                all.push_back({e, e.passed ? "" : std::to_string(r)});
                continue;
            }
            keepWorst(known->entry.largestError, e.largestError);
            if (!e.passed) {
                // Must come before passed is cleared below, since that flag tells whether this is
                // the first failure.
                if (known->entry.passed) known->entry.detail = e.detail;  // the first failing rank's
                known->entry.passed = false;
                known->failedOn += (known->failedOn.empty() ? "" : ", ") + std::to_string(r);
            }
        }
    CheckLog log;
    for (const Combined& c : all) {
        // With a tolerance, the result is recorded anew from the largest error, against the
        // tolerance of the first rank that made the check; the list of failing ranks is used only
        // for checks without one.
        if (c.entry.tolerance) log.recordError(c.entry.name, c.entry.largestError, *c.entry.tolerance);
        else log.record(c.entry.name, c.entry.passed,
                        c.entry.passed ? c.entry.detail : "on rank(s) " + c.failedOn + ": " + c.entry.detail);
    }
    return log;
}

void Ranks::printTimes(Timeline& timeline, std::ostream& os) const {
    // Asks for the MPI build, not for several ranks, so an MPI run of one rank also prints slowest
    // and mean.
    if (!mpi_) {
        timeline.print(os);
        return;
    }
    const std::vector<double> mine = timeline.seconds();
    std::vector<std::uint64_t> bits;
    // allGather carries 64-bit words only; the bit pattern brings each double across unchanged.
    for (double s : mine) bits.push_back(std::bit_cast<std::uint64_t>(s));
    const std::vector<std::uint64_t> gathered = allGather(bits);
    std::vector<double> slowest(mine.size(), 0.0), mean(mine.size(), 0.0);
    // The values lie rank after rank, so i % mine.size() is the phase: with 5 phases, value 7 is
    // phase 2 of rank 1. This holds only if every rank went through the same phases in the same
    // order. Times of 2 s and 4 s on two ranks give slowest 4 and mean 3.
    for (std::size_t i = 0; i < gathered.size(); ++i) {
        const double s = std::bit_cast<double>(gathered[i]);
        slowest[i % mine.size()] = std::max(slowest[i % mine.size()], s);
        mean[i % mine.size()] += s / size_;
    }
    timeline.print(os, slowest, mean);
}

void Ranks::printPerRank(std::uint64_t emptyZones, std::ostream& os) const {
    if (!mpi_) return;
    // Every rank must make this call, also those whose output is discarded, because the gathering
    // waits for all. Each sends three words, so rank r's begin at 3 * r.
    const std::vector<std::uint64_t> gathered = allGather({emptyZones, Database().memory("/"), peakResidentBytes()});
    os << "  per rank:\n";
    for (std::size_t r = 0; r < std::size_t(size_); ++r) {
        os << "    rank " << r << ": " << gathered[3 * r] << " empty zones, database " << byteSize(gathered[3 * r + 1]);
        if (gathered[3 * r + 2] > 0) os << ", peak resident " << byteSize(gathered[3 * r + 2]);
        os << '\n';
    }
}

std::uint64_t Ranks::sum(std::uint64_t value) const {
    std::uint64_t total = 0;
    for (std::uint64_t v : allGather({value})) total += v;  // unsigned: wraps modulo 2^64
    return total;
}

}  // namespace demo
