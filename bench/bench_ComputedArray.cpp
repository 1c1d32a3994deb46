// getComputedArray against a plain find of the same array, in one run:
// a fresh read (no recomputation; with 0 or 8 recorded dependencies) and a
// first read that creates the array and runs a trivial recipe (the timed
// loop also removes the array again, so that every read is a first one),
// and a failed read (no recipe) in an empty store and in one of 10^6 items,
// whose clean-up must not cost in proportion to the store.
#include <GeomUtil/Vector.h>
#include <Kernel/Kernel.h>

#include <benchmark/benchmark.h>

#include <complex>
#include <string>

namespace {

template <class E>
using Items = Array<E, DataArray<E>>;

constexpr std::uint64_t elements = 1000;
// A zone path and an array name of realistic length (past the short-string
// buffer, so the two path values allocate as they do in a host).
const std::string zone = "/zones/fluid-3", array = "centroid-frame-rotor", arrayPath = zone + "/" + array;

template <class E>
void trivialRecipe(const std::string& dir, const std::string& name) {
    Database db;
    ArrayHandle<Items<E>> target = db.find<Items<E>>(dir + "/" + name, 0, false);
    target.item->touch();
}

// x's recipe reads the k arrays s0 .. s<k-1>.
int s_dependencies = 0;

template <class E>
void readingRecipe(const std::string& dir, const std::string& name) {
    for (int i = 0; i < s_dependencies; ++i) getComputedArray<E>(dir, "source-" + std::to_string(i), 0, false);
    trivialRecipe<E>(dir, name);
}

template <class E>
void prepare(int dependencies) {
    Database::clear();
    Database db;
    db.makeDirAndParents(zone + "/recipe");
    for (int i = 0; i < dependencies; ++i) db.get<Items<E>>(zone + "/source-" + std::to_string(i), elements);
    s_dependencies = dependencies;
    db.get<RecipeFunction>(zone + "/recipe/" + array) = &readingRecipe<E>;
    getComputedArray<E>(zone, array, elements, false);
}

template <class E>
void BM_Find(benchmark::State& state) {
    prepare<E>(0);
    Database db;
    for (auto _ : state) benchmark::DoNotOptimize(db.find<Items<E>>(arrayPath, elements, true).array);
}

template <class E>
void BM_FreshRead(benchmark::State& state) {
    prepare<E>(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(getComputedArray<E>(zone, array, elements, false).array);
    if (getComputedArray<E>(zone, array, 0, false).item->stamp != Database::_counter)
        state.SkipWithError("the array was recomputed");
}

// A stored array without recipe, read as recipes read their sources.
template <class E>
void BM_FreshReadPlain(benchmark::State& state) {
    prepare<E>(1);
    for (auto _ : state) benchmark::DoNotOptimize(getComputedArray<E>(zone, "source-0", elements, false).array);
}

template <class E>
void BM_FirstRead(benchmark::State& state) {
    prepare<E>(0);
    Database db;
    for (auto _ : state) {
        db.remove(arrayPath);
        benchmark::DoNotOptimize(getComputedArray<E>(zone, array, elements, false).array);
    }
}

// A read that fails (nothing to compute the array from) with `range(0)`
// plain items elsewhere in the store.
template <class E>
void BM_FailedRead(benchmark::State& state) {
    Database::clear();
    Database db;
    const std::int64_t count = state.range(0);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string dir = "/store/dir" + std::to_string(i / 1000);
        if (i % 1000 == 0) db.makeDirAndParents(dir);
        db.get<int>(dir + "/item" + std::to_string(i % 1000)) = 1;
    }
    db.makeDirAndParents(zone);
    for (auto _ : state) {
        try {
            getComputedArray<E>(zone, "missing", elements, false);
            state.SkipWithError("the read did not fail");
        } catch (const Database::NotFound& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
    Database::clear();
}

using Real = Vector<double, 3>;
using Complex = Vector<std::complex<double>, 3>;

BENCHMARK_TEMPLATE(BM_Find, Real);
BENCHMARK_TEMPLATE(BM_FreshRead, Real)->Arg(0)->Arg(8);
BENCHMARK_TEMPLATE(BM_FreshReadPlain, Real);
BENCHMARK_TEMPLATE(BM_FirstRead, Real);
BENCHMARK_TEMPLATE(BM_FailedRead, Real)->Arg(0)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Find, Complex);
BENCHMARK_TEMPLATE(BM_FreshRead, Complex)->Arg(0)->Arg(8);
BENCHMARK_TEMPLATE(BM_FreshReadPlain, Complex);
BENCHMARK_TEMPLATE(BM_FirstRead, Complex);

}  // namespace
