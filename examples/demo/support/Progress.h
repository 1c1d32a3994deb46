// Progress lines for long phases.
//
// A run with millions of cells spends seconds in some phases; a line at every
// tenth of the work tells the user it is moving. A phase shows its lines only
// once it has run for a second, so short runs and short phases print nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>

namespace demo {

/// Counts work done in one phase and prints "  <task>: 30%" lines on
/// standard error at every tenth reached after the phase's first second.
class Progress {
public:
    Progress(std::string task, std::uint64_t total) : task_(std::move(task)), total_(total) {}

    /// Off on all but one rank of a parallel run, so that one rank reports.
    static inline bool shown = true;

    /// Records `amount` more units of work done.
    void advance(std::uint64_t amount) {
        if (total_ == 0 || !shown) return;
        done_ += amount;
        const std::uint64_t tenth = done_ * 10 / total_;
        if (tenth <= printed_ || tenth > 10) return;
        if (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
        printed_ = tenth;
        std::cerr << "  " << task_ << ": " << tenth * 10 << "%\n" << std::flush;
    }

private:
    std::string task_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    std::uint64_t printed_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace demo
