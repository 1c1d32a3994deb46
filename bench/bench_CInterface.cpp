// A fresh read through the C interface (gu_computed_array, then
// gu_array_release) against the same read through C++ (getComputedArray and
// the handle's release), in one run: what crossing the boundary costs on
// the call a host makes most. Goal: at most 1.2 x the C++ call. The texts
// are given both ways a C host can: nul-terminated, and with their lengths
// (gu_computed_array_n), as a host holding its names as std::string or
// Fortran texts does.
#include <GeomUtil/Vector.h>
#include <GeomUtil/geomutil_c.h>
#include <Kernel/Kernel.h>

#include <benchmark/benchmark.h>

#include <complex>
#include <string>

namespace {

template <class E>
using Items = Array<E, DataArray<E>>;

constexpr std::uint64_t elements = 1000;
// Past the short-string buffer, as a host's paths are.
const std::string zone = "/zones/fluid-3", array = "centroid-frame-rotor";

template <class E>
void trivialRecipe(const std::string& dir, const std::string& name) {
    Database db;
    ArrayHandle<Items<E>> target = db.find<Items<E>>(dir + "/" + name, 0, false);
    target.item->touch();
}

// The array computed once: every timed read finds it fresh.
template <class E>
void prepare() {
    Database::clear();
    Database db;
    db.makeDirAndParents(zone + "/recipe");
    db.get<RecipeFunction>(zone + "/recipe/" + array) = &trivialRecipe<E>;
    getComputedArray<E>(zone, array, elements, false);
}

template <class E>
void BM_CxxFreshRead(benchmark::State& state) {
    prepare<E>();
    for (auto _ : state) benchmark::DoNotOptimize(getComputedArray<E>(zone, array, elements, false).array->data);
}

template <class E>
void BM_CFreshRead(benchmark::State& state) {
    constexpr bool complex = sizeof(E) == 6 * sizeof(double);
    const auto read = complex ? &gu_computed_complex_array : &gu_computed_array;
    prepare<E>();
    const char* const z = zone.c_str();
    const char* const a = array.c_str();
    for (auto _ : state) {
        gu_array* handle = nullptr;
        const double* data = nullptr;
        std::uint64_t count = 0;
        if (read(z, a, elements, 0, &handle, &data, &count) != GU_OK) state.SkipWithError(gu_last_error());
        benchmark::DoNotOptimize(data);
        gu_array_release(handle);
    }
}

template <class E>
void BM_CFreshReadN(benchmark::State& state) {
    constexpr bool complex = sizeof(E) == 6 * sizeof(double);
    const auto read = complex ? &gu_computed_complex_array_n : &gu_computed_array_n;
    prepare<E>();
    for (auto _ : state) {
        gu_array* handle = nullptr;
        const double* data = nullptr;
        std::uint64_t count = 0;
        if (read(zone.data(), zone.size(), array.data(), array.size(), elements, 0, &handle, &data, &count) != GU_OK)
            state.SkipWithError(gu_last_error());
        benchmark::DoNotOptimize(data);
        gu_array_release(handle);
    }
}

using Real = Vector<double, 3>;
using Complex = Vector<std::complex<double>, 3>;

BENCHMARK(BM_CxxFreshRead<Real>)->Name("BM_CxxFreshRead<Real>");
BENCHMARK(BM_CFreshRead<Real>)->Name("BM_CFreshRead<Real>");
BENCHMARK(BM_CFreshReadN<Real>)->Name("BM_CFreshReadN<Real>");
BENCHMARK(BM_CxxFreshRead<Complex>)->Name("BM_CxxFreshRead<Complex>");
BENCHMARK(BM_CFreshRead<Complex>)->Name("BM_CFreshRead<Complex>");
BENCHMARK(BM_CFreshReadN<Complex>)->Name("BM_CFreshReadN<Complex>");

}  // namespace
