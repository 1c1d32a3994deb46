// The inputs of the benchmarks and the buffers of the bare loops they time
// beside the road: one form for every benchmark program.
#pragma once

#include "AlignedDoubles.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace bench_support {

/// The benchmarks' input values: varied, finite, of either sign.
inline double sample(std::size_t i) { return 1.0 + 1e-6 * static_cast<double>(i % 1'000'003) - 0.5 * double(i % 3); }

/// Source and target doubles for the bare loops, on cache lines as the
/// store's arrays are, kept between benchmarks of one size so that only the
/// first touches fresh pages. Both start as the samples (a loop run in place
/// reads the target).
struct BareLoopBuffers {
    AlignedDoubles source, target;

    void fit(std::size_t doubles) {
        if (source.size() == doubles) return;
        source.assign(doubles, 0.0);
        target.assign(doubles, 0.0);
        for (std::size_t i = 0; i < doubles; ++i) source[i] = target[i] = sample(i);
    }
    /// Gives the memory back (before the store needs the room).
    void clear() {
        source.reset();
        target.reset();
    }
};

/// Times body(source, target) on `buffers` fitted to `doubles` doubles,
/// after one pass that is not measured.
template <class Body>
void timeBareLoop(benchmark::State& state, BareLoopBuffers& buffers, std::size_t doubles, Body body) {
    buffers.fit(doubles);
    const double* in = buffers.source.data();
    double* out = buffers.target.data();
    body(in, out);
    for (auto _ : state) {
        body(in, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

}  // namespace bench_support
