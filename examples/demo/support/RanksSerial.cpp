// One rank of one: the build without MPI.
#include "support/Ranks.h"

namespace demo {

Ranks::Ranks(int&, char**&) {}

Ranks::~Ranks() = default;

std::vector<std::uint64_t> Ranks::allGather(const std::vector<std::uint64_t>& mine) const { return mine; }

int Ranks::stopAll(int status) const { return status; }

}  // namespace demo
