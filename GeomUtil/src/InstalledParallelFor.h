// The parallel-for a host installed with setParallelFor, as the recipes take
// it for one recompute.
#pragma once

#include <GeomUtil/ParallelFor.h>

#include <memory>

namespace geomutil::internal {

/// The installed parallel-for, kept alive for as long as the caller holds
/// it (a later setParallelFor does not pull it from under a running loop);
/// null if none is installed.
std::shared_ptr<const ParallelFor> installedParallelFor();

}  // namespace geomutil::internal
