// The run's phases, one after another from the program's start, so that
// their times add up to the run's wall time: entering a phase ends the one
// under way. A phase entered again (the time steps after the VTK output of
// each step) adds to its earlier time.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace demo {

/// Times contiguous phases by name.
class Timeline {
public:
    /// Starts the clock, in the phase "Start-up".
    Timeline();

    /// Ends the phase under way and starts (or resumes) `phase`.
    void enter(const std::string& phase);
    /// Seconds spent in `phase` so far, the time under way included.
    double secondsIn(const std::string& phase) const;
    /// One line per phase with its time and share, then the total: the
    /// wall time since the clock started. The time up to this call is
    /// counted in the phase under way.
    void print(std::ostream& os);
    /// The seconds of every phase up to now, in the order first entered,
    /// and last the total.
    std::vector<double> seconds();
    /// The phases as print() shows them, with two times for each: the
    /// slowest of several runs and their mean, as seconds() gives them.
    void print(std::ostream& os, const std::vector<double>& slowest, const std::vector<double>& mean) const;

private:
    struct Phase {
        std::string name;
        double seconds = 0.0;
    };
    std::vector<Phase> phases_;
    std::size_t current_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point since_;  ///< when the current phase was last entered
};

/// Seconds as "850 ms" or "4.21 s".
std::string duration(double seconds);

}  // namespace demo
