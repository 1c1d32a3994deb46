// Test support: seeded random doubles with special values mixed in.
#include "RandomScalars.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace recipes_test {

// Draws a number in 0..3 first; on 0 it picks a table entry uniformly, otherwise it scales a
// mantissa from [-1, 1) by a power of two.
double randomScalar(std::mt19937_64& random) {
    using limits = std::numeric_limits<double>;
    constexpr double inf = limits::infinity();
    // Dividing the smallest normal double by 3 or 7 lands in the subnormal range.
    constexpr double special[] = {0.0,  -0.0,     limits::denorm_min(), -limits::denorm_min(), limits::min() / 3,
                                  -limits::min() / 7, inf, -inf, limits::quiet_NaN(), 1e300, -1e-300, limits::max()};
    if (std::uniform_int_distribution<int>(0, 3)(random) == 0)
        return special[std::uniform_int_distribution<std::size_t>(0, std::size(special) - 1)(random)];
    return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(random),
                      std::uniform_int_distribution<int>(-80, 80)(random));
}

}  // namespace recipes_test
