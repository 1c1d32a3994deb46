// Test support: the seeded random doubles the bit-identity tests feed the
// element loops, a quarter of them special (signed zeros, subnormals,
// infinities, NaN, values near overflow).
#pragma once

#include "TestSeed.h"

#include <cstdint>
#include <random>

namespace recipes_test {

using testsupport::testSeed;

/// A special value one time in four, else a random double of either sign
/// with an exponent in [-80, 80].
double randomScalar(std::mt19937_64& random);

}  // namespace recipes_test
