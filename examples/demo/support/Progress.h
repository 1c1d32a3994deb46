// Progress lines for long runs.
//
// A run with millions of cells spends seconds in each phase; a line every
// tenth of the work tells the user it is moving. Short runs print nothing.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <utility>

namespace demo {

/// Counts work done in one phase and prints "<task>: 30%" lines on standard
/// error at every tenth, when enabled.
class Progress {
public:
    Progress(std::string task, std::uint64_t total, bool enabled)
        : task_(std::move(task)), total_(total), enabled_(enabled && total > 0) {}

    /// Records `amount` more units of work done.
    void advance(std::uint64_t amount) {
        if (!enabled_) return;
        done_ += amount;
        const std::uint64_t tenth = done_ * 10 / total_;
        if (tenth > printed_ && tenth <= 10) {
            printed_ = tenth;
            std::cerr << "  " << task_ << ": " << tenth * 10 << "%\n" << std::flush;
        }
    }

private:
    std::string task_;
    std::uint64_t total_;
    bool enabled_;
    std::uint64_t done_ = 0;
    std::uint64_t printed_ = 0;
};

}  // namespace demo
