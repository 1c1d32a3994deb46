// Timed reads of the recipe-computed arrays through getComputedArray.
//
// Whether a read ran the recipe is seen from outside, the way a host would:
// the recipe functions renew the array's stamp when they compute it, so a
// read that finds no array, or leaves it with another stamp, computed it.
#pragma once

#include "RecipePlan.h"

#include <cstdint>
#include <optional>

namespace demo {

/// What one read did.
struct ReadOutcome {
    double seconds = 0.0;
    bool computed = false;  ///< the recipe ran
    bool missing = false;   ///< the array was not in the store before (never read, or released)
};

/// Reads the variant with getComputedArray, as the host's solver would, and
/// lets the handle go.
ReadOutcome readVariant(const Variant& variant);

/// The array's stamp, or nothing when it is not in the store.
std::optional<std::uint64_t> arrayStamp(const Variant& variant);

}  // namespace demo
