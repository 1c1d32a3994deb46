// Test support: the seeded random doubles the bit-identity tests feed the
// element loops, a quarter of them special (signed zeros, subnormals,
// infinities, NaN, values near overflow).
#pragma once

#include <cstdint>
#include <random>

namespace recipes_test {

/// GEOMUTIL_TEST_SEED if set, else a fresh seed; printed either way so that
/// a failing run can be repeated.
std::uint64_t testSeed();

/// A special value one time in four, else a random double of either sign
/// with an exponent in [-80, 80].
double randomScalar(std::mt19937_64& random);

}  // namespace recipes_test
