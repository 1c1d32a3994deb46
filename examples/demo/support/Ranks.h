// The process's place among the ranks of a parallel run, and the few
// exchanges the report needs at its end: every rank runs the whole road on
// its own part of the mesh, with its own store and registries, and talks to
// the others only here.
//
// Built with MPI (GEOMUTIL_DEMO_MPI), the constructor and destructor start
// and end MPI; built without, this is one rank of one. Ranks other than 0
// keep their report to themselves: their standard output is discarded and
// their progress lines are off, so that rank 0 alone prints.
#pragma once

#include "MeshGeometry.h"
#include "support/CheckLog.h"
#include "support/Timeline.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <streambuf>
#include <vector>

namespace demo {

/// This process among the ranks of the run.
class Ranks {
public:
    /// Starts MPI (with the program's arguments) when built with it.
    Ranks(int& argc, char**& argv);
    /// Ends MPI.
    ~Ranks();
    Ranks(const Ranks&) = delete;
    Ranks& operator=(const Ranks&) = delete;

    int rank() const { return rank_; }
    int size() const { return size_; }

    /// This rank's share of the mesh, cut at `cuts` (degrees, see Partition).
    /// Throws std::invalid_argument when their number does not fit the ranks.
    Partition partition(const std::vector<double>& cuts) const;
    /// The checks of all ranks as one log: a check passes when it passed on
    /// every rank, and an error check reports the largest error of any rank.
    /// Every rank gets the same log.
    CheckLog combined(const CheckLog& checks) const;
    /// The phases' times: as the timeline prints them in the build without
    /// MPI, the slowest rank's and the mean over ranks in the one with.
    void printTimes(Timeline& timeline, std::ostream& os) const;
    /// For each rank: how many zones it holds no element of (`emptyZones`
    /// is this rank's), the store's size and the peak resident memory.
    /// Prints nothing in the build without MPI.
    void printPerRank(std::uint64_t emptyZones, std::ostream& os) const;
    /// The sum of every rank's `value`, modulo 2^64.
    std::uint64_t sum(std::uint64_t value) const;
    /// After an error on this rank: the exit status; with several ranks,
    /// stops them all, as the others would wait for this one forever.
    int stopAll(int status) const;

private:
    // Discards standard output and progress lines on ranks other than 0.
    void keepQuietUnlessFirst();
    // Every rank's `mine`, rank by rank, on every rank; each must pass as
    // many values.
    std::vector<std::uint64_t> allGather(const std::vector<std::uint64_t>& mine) const;

    bool mpi_ = false;  ///< built with MPI, whatever the number of ranks
    int rank_ = 0;
    int size_ = 1;
    std::unique_ptr<std::streambuf> discard_;
    std::streambuf* output_ = nullptr;  ///< standard output's own buffer while it is discarded
};

}  // namespace demo
