// Test support: the store as a sorted list of "path value" lines, so that
// what a setter wrote can be compared as one tree, and names for stored
// recipe functions found by what the functions do.
#pragma once

#include <Kernel/Containers/ComputedArray.h>

#include <map>
#include <string>
#include <vector>

namespace recipes_test {

/// Absolute path -> printed value ("dir" for directories, the text of string,
/// int, size_t and list items, "array[n]" for arrays, the recipe's name).
using StoreDump = std::map<std::string, std::string>;

/// Every item of the store below `root` (not `root` itself).
StoreDump dumpStore(const std::string& root = "/");

/// "path value" lines of the items that `after` has and `before` has not,
/// or holds with another value, in path order.
std::vector<std::string> written(const StoreDump& before, const StoreDump& after);

/// The name of the recipe function, found by running it on a probe zone of
/// one element with a frame turned by 90 degrees about z with origin
/// (1, 0, 0): "transformPositionsToFrame", "transformVectorsToFrame",
/// "transformComplexVectorsToFrame", "transformVectorsFromFrame",
/// "transformComplexVectorsFromFrame", or "unknown". The probe is removed
/// again; results are remembered per pointer.
std::string recipeName(RecipeFunction recipe);

}  // namespace recipes_test
