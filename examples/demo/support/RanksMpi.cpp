// The ranks of an MPI run: the only file of the demo that calls MPI.
#include "support/Ranks.h"

#include <mpi.h>

#include <iostream>

namespace demo {

Ranks::Ranks(int& argc, char**& argv) : mpi_(true) {
    MPI_Init(&argc, &argv);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
    keepQuietUnlessFirst();
}

Ranks::~Ranks() {
    if (output_) std::cout.rdbuf(output_);
    MPI_Finalize();
}

std::vector<std::uint64_t> Ranks::allGather(const std::vector<std::uint64_t>& mine) const {
    std::vector<std::uint64_t> all(mine.size() * std::size_t(size_));
    MPI_Allgather(mine.data(), int(mine.size()), MPI_UINT64_T, all.data(), int(mine.size()), MPI_UINT64_T,
                  MPI_COMM_WORLD);
    return all;
}

int Ranks::stopAll(int status) const {
    if (size_ > 1) {
        std::cerr << std::flush;
        MPI_Abort(MPI_COMM_WORLD, status);
    }
    return status;
}

}  // namespace demo
