// Test support: the output of an element loop against another's, bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace recipes_test {

/// `actual` holds the bits of `expected`: exactly outside the output (the
/// sentinels), and inside it (the doubles [offset, offset + doubles)) a NaN
/// wherever `expected` holds one. Of two NaN operands, the paths'
/// operations may keep either's payload; so may one path across a chunk
/// boundary, which can move an element from a several-group step to a
/// single group that the compiler builds with an addition's operands
/// swapped.
inline ::testing::AssertionResult sameOutput(const std::vector<double>& expected, const std::vector<double>& actual,
                                             std::size_t offset, std::size_t doubles) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const bool inside = i >= offset && i < offset + doubles;
        if (inside && std::isnan(expected[i]) && std::isnan(actual[i])) continue;
        if (std::bit_cast<std::uint64_t>(expected[i]) != std::bit_cast<std::uint64_t>(actual[i]))
            return ::testing::AssertionFailure() << "double " << i << (inside ? " of the output" : " outside the output")
                                                 << ": expected " << expected[i] << ", got " << actual[i];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace recipes_test
