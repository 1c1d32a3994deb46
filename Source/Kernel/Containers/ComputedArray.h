// Arrays computed on demand: getComputedArray<E>.
//
// TODO(arrays): definition.
#pragma once

#include <Kernel/Containers/Lookup.h>

#include <cstdint>
#include <string>

/// A recipe or init function: called with the directory that holds the array
/// and the array's name.
using RecipeFunction = void (*)(const std::string&, const std::string&);

/// Reads the array `name` of `directory`, creating and computing it from its
/// recipe, init function or init value when missing, and recomputing it when
/// it is out of date. The handle holds one reference.
template <class E>
ArrayHandle<Array<E, DataArray<E>>> getComputedArray(const std::string& directory, const std::string& name,
                                                     std::uint64_t n, bool optional);
