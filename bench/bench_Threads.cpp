// Threads in one recompute, beside their references in one run: a position
// variant recomputed through getComputedArray (its recipe stamp renewed) on
// the reading thread alone and through the host's parallel-for on 8 threads
// (std::threads started per loop, a standing ThreadPool, and oneTBB's arena of 8 where built with it), on 10^3 to
// 10^7 elements; the same read after 3 ms of the host's own work on the
// reading thread (AfterHost/..., as the demo's checks between its reads),
// when a pool's threads have gone to sleep; the same bytes through the
// streaming loop out[i] = in[i] + f split over the same 8 threads; and, to place parallelMinimumElements, the
// chosen path's bare loop split on every thread count against unsplit
// around that size. Names read <what>/<parallel-for>/<elements>
// (AfterHost/<host work>/<parallel-for>/<elements>). Not pinned
// to a core (bench/run-benchmarks pins): run it alone on the machine.
#include "ArrayTransformPaths.h"
#include "ArrayTransformSplit.h"
#include "ArrayTransforms.h"

#include <GeomUtil/ParallelFor.h>
#include <GeomUtil/ParallelForPool.h>
#include <GeomUtil/ParallelForThreads.h>
#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Rotation.h>
#include <GeomUtil/TransformationRecipes.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Database.h>
#if defined(GEOMUTIL_BENCH_TBB)
#include <GeomUtil/ParallelForTbb.h>
#include <tbb/task_arena.h>
#endif

#include "BareLoopBuffers.h"
#include "BenchZone.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

namespace {

using Real = Vector<double, 3>;
constexpr unsigned kThreads = 8;

using bench_support::sample;

using bench_support::rotorMatrix;
using bench_support::rotorOrigin;

struct Pool {
    const char* name;
    geomutil::ParallelFor parallelFor;  // empty: the calling thread alone
};

#if defined(GEOMUTIL_BENCH_TBB)
tbb::task_arena& arena() {
    static tbb::task_arena a(static_cast<int>(kThreads));
    return a;
}
#endif

const std::vector<Pool>& pools() {
    static const std::vector<Pool> all = [] {
        // The standing pool lives as long as the benchmark program.
        static geomutil::ThreadPool standing(kThreads);
        std::vector<Pool> p{{"alone", {}},
                            {"threads8", geomutil::threadParallelFor(kThreads, 1)},
                            {"pool8", geomutil::poolParallelFor(standing)}};
#if defined(GEOMUTIL_BENCH_TBB)
        p.push_back({"tbb8", geomutil::tbbParallelFor(&arena())});
#endif
        return p;
    }();
    return all;
}

// The 8-thread runner of the streaming reference: TBB's arena where built
// with it, else std::threads, as the road's fastest parallel-for has.
template <class Body>
void split8(std::size_t size, const Body& body) {
#if defined(GEOMUTIL_BENCH_TBB)
    geomutil::splitWithTbb(size, body, &arena());
#else
    geomutil::splitOnThreads(kThreads, size, body);
#endif
}

/// A face zone "/bench" of n faces with its centroid and the "rotor" variant
/// declared; rebuilt only when n changes.
void setUpZone(std::int64_t n) {
    static std::int64_t builtSize = -1;
    if (builtSize == n) return;
    const auto count = static_cast<std::uint64_t>(n);
    bench_support::freshBenchZone(count);
    Database db;
    const auto a = db.get<Array<Real, DataArray<Real>>>("/bench/centroid", count);
    for (std::uint64_t i = 0; i < count; ++i) a->data[i] = Real(sample(i), -sample(i + 1), 0.5 * sample(i));
    setFaceZoneTransformationRecipes<double>("/bench", {{"rotor", {}}}, {});
    builtSize = n;
}

void account(benchmark::State& state, std::int64_t n) {
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * n * static_cast<std::int64_t>(3 * sizeof(double)));
}

// What a host does on the reading thread between two reads, as the demo's
// checks do, long enough (3 ms or more) for a pool's waiting threads to go
// to sleep: computation that leaves the caches alone, or a pass over more
// memory than the last-level cache holds, so that the read finds its
// source in memory.
enum class HostWork { none, compute, memory };

void hostWork(HostWork work) {
    static std::vector<double> scratch(std::size_t(8) << 20);  // 64 MiB
    if (work == HostWork::compute) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
        while (std::chrono::steady_clock::now() < until) {
        }
    } else if (work == HostWork::memory) {
        for (double& d : scratch) d += 1.0;
        benchmark::DoNotOptimize(scratch.data());
        benchmark::ClobberMemory();
    }
}

void road(benchmark::State& state, std::int64_t n, const Pool& pool, HostWork between = HostWork::none) {
    setUpZone(n);
    geomutil::setParallelFor(pool.parallelFor);
    const auto count = static_cast<std::uint64_t>(n);
    getComputedArray<Real>("/bench", "centroid-frame-rotor", count, false);  // creation is not measured
    Database db;
    for (auto _ : state) {
        hostWork(between);  // not timed
        const auto start = std::chrono::steady_clock::now();
        db.touch("/bench/recipe/centroid-frame-rotor");
        const auto variant = getComputedArray<Real>("/bench", "centroid-frame-rotor", count, false);
        benchmark::DoNotOptimize(variant->data);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    geomutil::setParallelFor({});
    account(state, n);
}

bench_support::BareLoopBuffers buffers;

template <class Body>
void bufferLoop(benchmark::State& state, std::int64_t n, Body body) {
    bench_support::timeBareLoop(state, buffers, static_cast<std::size_t>(n) * 3, body);
    account(state, n);
}

void registerAll() {
    const auto add = [](const std::string& name, auto body) {
        benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMicrosecond)->UseRealTime();
    };
    for (const std::int64_t n : {1'000, 10'000, 1'000'000, 10'000'000})
        for (const Pool& pool : pools())
            add("Road/" + std::string(pool.name) + "/" + std::to_string(n),
                [n, &pool](benchmark::State& s) { road(s, n, pool); });
    const auto addManual = [](const std::string& name, auto body) {
        benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);
    };
    // The road after the host's own work: only the read is timed.
    for (const auto& [label, between] : {std::pair{"compute", HostWork::compute}, std::pair{"memory", HostWork::memory}})
        for (const std::int64_t n : {20'000, 100'000, 1'000'000})
            for (const Pool& pool : pools())
                addManual("AfterHost/" + std::string(label) + "/" + pool.name + "/" + std::to_string(n),
                          [n, &pool, between = between](benchmark::State& s) { road(s, n, pool, between); });
    for (const std::int64_t n : {1'000'000, 10'000'000})
        add("Stream/8/" + std::to_string(n), [n](benchmark::State& s) {
            const Real f(0.5, -0.5, 0.25);
            bufferLoop(s, n, [&](const double* in, double* out) {
                const auto* a = reinterpret_cast<const Real*>(in);
                auto* b = reinterpret_cast<Real*>(out);
                split8(static_cast<std::size_t>(n), [&](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i) b[i] = a[i] + f;
                });
            });
        });
    // The split itself with no minimum, against the unsplit loop: where the
    // split starts to pay is where parallelMinimumElements belongs.
    const geomutil::internal::ArrayTransformPath& path = geomutil::internal::chosenArrayTransformPath();
    const geomutil::internal::SplitLoop loop{path.loops.positions, path.streamingLoops.positions, 3};
    const auto constants = geomutil::internal::rotationConstants(geomutil::Transform<double>(rotorMatrix, rotorOrigin));
    for (const std::int64_t n : {8'192, 16'384, 32'768, 65'536, 131'072, 262'144})
        for (const Pool& pool : pools())
            add("Split/" + std::string(pool.name) + "/" + std::to_string(n), [n, &pool, loop, constants](benchmark::State& s) {
                bufferLoop(s, n, [&](const double* in, double* out) {
                    geomutil::internal::runElementLoop(loop, constants, in, out, static_cast<std::uint64_t>(n),
                                                       pool.parallelFor ? &pool.parallelFor : nullptr, 0);
                });
            });
}

const bool registered = [] {
    registerAll();
    return true;
}();

}  // namespace
