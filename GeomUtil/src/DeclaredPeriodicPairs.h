// The periodic pairs declared in the process-wide registry, by name
// (internal to the library).
//
// declarePeriodicPair records a pair here when it registers its frames in
// getReferenceFrameDB<double>(); the recipes of periodic images look the pair
// up by the name their catalogue entry holds, as frame variants look up
// their frame in the registry. Like the registry, the table lives until the
// process ends and is changed only from the host's thread while no array is
// evaluated; a lock keeps a concurrent misuse from corrupting it.
#pragma once

#include <GeomUtil/PeriodicPair.h>

#include <optional>
#include <string>

namespace geomutil::internal {

/// Records `pair` under its name, replacing a pair of the same name.
void recordPeriodicPair(const PeriodicPair& pair);

/// A copy of the pair recorded under `name`, or nothing.
std::optional<PeriodicPair> declaredPeriodicPair(const std::string& name);

}  // namespace geomutil::internal
