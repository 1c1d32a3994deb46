// What one read of a recipe-computed array did, seen from outside the way a
// host would see it: the recipe functions renew the array's stamp when they
// compute it, so a read that finds no array, or leaves it with another stamp,
// computed it.
#pragma once

#include "support/Variant.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace demo {

/// What one read did.
struct ReadOutcome {
    double seconds = 0.0;
    bool computed = false;  ///< the recipe ran
    bool missing = false;   ///< the array was not in the store before (never read, or released)
};

/// Watches one read: construct it just before the read, ask for the outcome
/// just after.
class ReadWatch {
public:
    explicit ReadWatch(const Variant& variant);
    ReadOutcome outcome() const;

private:
    const Variant& variant_;
    std::optional<std::uint64_t> before_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace demo
