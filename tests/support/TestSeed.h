// The seed of a test's random cases, the same rule in every suite.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>

namespace testsupport {

/// GEOMUTIL_TEST_SEED if set, else a fresh seed; printed either way so that
/// a failing run can be repeated.
inline std::uint64_t testSeed() {
    std::uint64_t seed = 0;
    if (const char* text = std::getenv("GEOMUTIL_TEST_SEED"))
        seed = std::strtoull(text, nullptr, 10);
    else
        seed = std::random_device()();
    std::cout << "GEOMUTIL_TEST_SEED=" << seed << "\n";
    return seed;
}

}  // namespace testsupport
