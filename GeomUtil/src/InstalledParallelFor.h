// The parallel-for a host installed with setParallelFor, as the recipes take
// it for one recompute.
#pragma once

#include <GeomUtil/ParallelFor.h>

#include <cstdint>
#include <memory>

namespace geomutil::internal {

/// The installed parallel-for if a loop of `n` elements is to be split
/// through it (n at least the minimum it was installed with), kept alive for
/// as long as the caller holds it (a later setParallelFor does not pull it
/// from under a running loop); null if none is installed or n is shorter.
/// A short loop takes no lock.
std::shared_ptr<const ParallelFor> installedParallelFor(std::uint64_t n);

}  // namespace geomutil::internal
