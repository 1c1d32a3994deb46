// The recipe loops as a host meets them: a frame variant recomputed through
// getComputedArray after its recipe stamp was renewed (Database::touch), on
// 10^3, 10^5 and 10^7 elements, beside a std::memcpy of the same bytes in
// the same run. Items per second are elements; the ratio to the copy is the
// figure to watch.
#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Rotation.h>
#include <GeomUtil/TransformationRecipes.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Real = Vector<double, 3>;
using Complex = Vector<std::complex<double>, 3>;

/// A face zone "/bench" of n faces with its centroids, a real and a complex
/// variable, and their "rotor" variants declared.
void setUpZone(std::uint64_t n) {
    Database::clear();
    geomutil::getReferenceFrameDB<double>()->updateOrAddItem(
        "rotor", geomutil::rotationMatrix(Real(0.6, 0.0, 0.8), 0.7), Real(0.5, -1.0, 2.0));
    Database db;
    db.makeDirAndParents("/bench");
    db.get<std::uint64_t>("/bench/size") = n;
    const auto centroid = db.get<Array<Real, DataArray<Real>>>("/bench/centroid", n);
    const auto velocity = db.get<Array<Real, DataArray<Real>>>("/bench/velocity", n);
    const auto harmonic = db.get<Array<Complex, DataArray<Complex>>>("/bench/harmonic", n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const double x = 1.0 + 1e-6 * static_cast<double>(i);
        centroid->data[i] = Real(x, -x, 0.5 * x);
        velocity->data[i] = Real(-x, 2.0, x);
        harmonic->data[i] = Complex(std::complex<double>(x, 1.0), std::complex<double>(0.5, -x),
                                    std::complex<double>(x, x));
    }
    for (const auto& [name, dataType] : {std::pair{"velocity", "Real"}, std::pair{"harmonic", "Complex"}}) {
        const std::string entry = std::string("/Variables/bench/") + name;
        db.makeDirAndParents(entry);
        db.get<std::string>(entry + "/TensorType") = "Vector";
        db.get<std::string>(entry + "/DataType") = dataType;
        db.get<std::string>(entry + "/QuantityType") = "Unspecified";
    }
    setFaceZoneTransformationRecipes<double>("/bench", {{"rotor", {"velocity", "harmonic"}}}, {});
}

template <class E>
void recompute(benchmark::State& state, const char* array) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    setUpZone(n);
    const std::string recipe = std::string("/bench/recipe/") + array;
    getComputedArray<E>("/bench", array, n, false);  // creation is not measured
    Database db;
    for (auto _ : state) {
        db.touch(recipe);
        const auto variant = getComputedArray<E>("/bench", array, n, false);
        benchmark::DoNotOptimize(variant->data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * static_cast<std::int64_t>(sizeof(E)));
    Database::clear();
}

void BM_Recompute(benchmark::State& state, const char* array) { recompute<Real>(state, array); }
void BM_RecomputeComplex(benchmark::State& state, const char* array) { recompute<Complex>(state, array); }

/// The reference: copying the source's bytes into a target of the same size.
template <class E>
void BM_Memcpy(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<E> source(n, E());
    std::vector<E> target(n);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), n * sizeof(E));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * static_cast<std::int64_t>(sizeof(E)));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1'000)->Arg(100'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_Recompute, transformPositionsToFrame, "centroid-frame-rotor")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Recompute, transformVectorsToFrame, "velocity-frame-rotor")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Memcpy, Real)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RecomputeComplex, transformComplexVectorsToFrame, "harmonic-frame-rotor")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Memcpy, Complex)->Apply(sizes);

}  // namespace
