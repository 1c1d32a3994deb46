// The tensor recipes as a host meets them, beside every reference in one
// run: a tensor variant recomputed through getComputedArray after its recipe
// stamp was renewed (Database::touch), the bare tensor loop of each compiled
// path, the streaming loop out[i] = in[i] + f over the same bytes, and the
// plain Eigen loop of R T R^T built -O2, on 10^3, 10^5 and 10^7 tensors.
// Names read <what>/<kind>/<elements>; the ratios between them are the
// figures to watch (bench/README.md).
#include "ArrayTransformPaths.h"
#include "ArrayTransforms.h"

#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Rotation.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/TensorTransform.h>
#include <GeomUtil/TransformationRecipes.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#include "BareLoopBuffers.h"
#include "BenchZone.h"

#if defined(GEOMUTIL_BENCH_EIGEN)
#include "EigenTensorLoops.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

using geomutil::internal::TensorLoop;

struct Kind {
    const char* name;        // in benchmark names
    const char* tensorType;  // catalogue "TensorType"
    const char* dataType;    // catalogue "DataType"
    std::size_t width;       // doubles an element
    TensorLoop geomutil::internal::ElementLoops::*loop;
#if defined(GEOMUTIL_BENCH_EIGEN)
    void (*eigen)(const double*, const double*, double*, std::uint64_t);
#endif
};

#if defined(GEOMUTIL_BENCH_EIGEN)
#define GEOMUTIL_EIGEN(f) , &bench_eigen::o2::f
#else
#define GEOMUTIL_EIGEN(f)
#endif

const Kind kinds[] = {
    {"tensors", "Tensor", "Real", 9, &geomutil::internal::ElementLoops::tensors GEOMUTIL_EIGEN(tensors)},
    {"symmTensors", "SymmTensor", "Real", 6, &geomutil::internal::ElementLoops::symmTensors GEOMUTIL_EIGEN(symmTensors)},
    {"complexTensors", "Tensor", "Complex", 18,
     &geomutil::internal::ElementLoops::complexTensors GEOMUTIL_EIGEN(complexTensors)},
    {"complexSymmTensors", "SymmTensor", "Complex", 12,
     &geomutil::internal::ElementLoops::complexSymmTensors GEOMUTIL_EIGEN(complexSymmTensors)},
};

constexpr std::int64_t sizes[] = {1'000, 100'000, 10'000'000};

using bench_support::sample;

using bench_support::rotorMatrix;
using bench_support::rotorOrigin;

/// R of the frame "rotor" as its recipes take it.
SquareTensor<double, 3> recipeMatrix() {
    return geomutil::rotationMatrixOf(geomutil::Transform<double>(rotorMatrix, rotorOrigin));
}

bench_support::BareLoopBuffers buffers;

void account(benchmark::State& state, std::int64_t n, const Kind& k) {
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * n * static_cast<std::int64_t>(k.width * sizeof(double)));
}

template <class Body>
void bufferLoop(benchmark::State& state, std::int64_t n, const Kind& k, Body body) {
    // The largest kind, so kinds share one allocation.
    bench_support::timeBareLoop(state, buffers, static_cast<std::size_t>(n) * 18, body);
    account(state, n, k);
}

/// The kind and size the store holds now (one store for every element type).
const Kind* builtKind = nullptr;
std::int64_t builtSize = -1;

/// A face zone "/bench" holding the variable "stress" of kind k (n tensors)
/// and its "rotor" variant declared; rebuilt only when n or k changes.
template <class E>
void setUpZone(std::int64_t n, const Kind& k) {
    if (builtKind == &k && builtSize == n) return;
    buffers.clear();  // the store needs the room now
    const auto count = static_cast<std::uint64_t>(n);
    bench_support::freshBenchZone(count);
    Database db;
    const auto a = db.get<Array<E, DataArray<E>>>("/bench/stress", count);
    auto* d = reinterpret_cast<double*>(a->data);
    for (std::size_t i = 0; i < count * k.width; ++i) d[i] = sample(i);
    const std::string entry = "/Variables/bench/stress";
    db.makeDirAndParents(entry);
    db.get<std::string>(entry + "/TensorType") = k.tensorType;
    db.get<std::string>(entry + "/DataType") = k.dataType;
    db.get<std::string>(entry + "/QuantityType") = "Stress";
    setFaceZoneTransformationRecipes<double>("/bench", {{"rotor", {"stress"}}}, {});
    builtKind = &k;
    builtSize = n;
}

template <class E>
void road(benchmark::State& state, std::int64_t n, const Kind& k) {
    setUpZone<E>(n, k);
    const auto count = static_cast<std::uint64_t>(n);
    getComputedArray<E>("/bench", "stress-frame-rotor", count, false);  // creation is not measured
    Database db;
    for (auto _ : state) {
        db.touch("/bench/recipe/stress-frame-rotor");
        const auto variant = getComputedArray<E>("/bench", "stress-frame-rotor", count, false);
        benchmark::DoNotOptimize(variant->data);
        benchmark::ClobberMemory();
    }
    account(state, n, k);
}

void roadOf(benchmark::State& s, std::int64_t n, const Kind& k) {
    if (k.width == 9) return road<SquareTensor<double, 3>>(s, n, k);
    if (k.width == 6) return road<SymmTensor<double, 3>>(s, n, k);
    if (k.width == 18) return road<SquareTensor<std::complex<double>, 3>>(s, n, k);
    road<SymmTensor<std::complex<double>, 3>>(s, n, k);
}

/// Whether the target holds the first tensors of the source mapped as the
/// scalar path maps them, to rounding: a reference that did less work would
/// flatter nobody but itself.
bool mapsLikeTheScalarPath(const Kind& k, std::int64_t n) {
    const std::size_t checked = std::min<std::size_t>(static_cast<std::size_t>(n), 1024);
    std::vector<double> expected(checked * k.width);
    const TensorLoop scalar = geomutil::internal::arrayTransformPaths().front().loops.*k.loop;
    scalar(geomutil::internal::tensorRotation(recipeMatrix()), buffers.source.data(), expected.data(), checked);
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::abs(buffers.target.data()[i] - expected[i]) > 1e-12 * (1.0 + std::abs(expected[i]))) return false;
    return true;
}

/// out[i] = in[i] + f over `width` doubles an element.
template <std::size_t width>
void stream(const double* in, double* out, std::int64_t n) {
    double f[width];
    for (std::size_t c = 0; c < width; ++c) f[c] = 0.25 * double(c) - 1.0;
    for (std::int64_t i = 0; i < n; ++i, in += width, out += width)
        for (std::size_t c = 0; c < width; ++c) out[c] = in[c] + f[c];
}

void registerSize(std::int64_t n) {
    const std::string size = "/" + std::to_string(n);
    auto add = [&](const std::string& name, auto body) {
        benchmark::RegisterBenchmark((name + size).c_str(), body)->Unit(benchmark::kMicrosecond);
    };
    for (const Kind& k : kinds) {
        const std::string kind = std::string("/") + k.name;
        add("Road" + kind, [n, &k](benchmark::State& s) { roadOf(s, n, k); });
        for (const auto& path : geomutil::internal::arrayTransformPaths()) {
            if (!path.runsHere()) continue;
            add(std::string("Path-") + path.name + kind, [n, &k, &path](benchmark::State& s) {
                const auto r = geomutil::internal::tensorRotation(recipeMatrix());
                const TensorLoop loop = path.loops.*k.loop;
                bufferLoop(s, n, k, [&](const double* in, double* out) {
                    loop(r, in, out, static_cast<std::uint64_t>(n));
                });
            });
        }
#if defined(GEOMUTIL_BENCH_EIGEN)
        add("EigenO2" + kind, [n, &k](benchmark::State& s) {
            const SquareTensor<double, 3> r = recipeMatrix();
            bufferLoop(s, n, k, [&](const double* in, double* out) {
                k.eigen(r.m, in, out, static_cast<std::uint64_t>(n));
            });
            if (!mapsLikeTheScalarPath(k, n)) s.SkipWithError("the Eigen loop does not compute R T R^T");
        });
#endif
        add("Stream" + kind, [n, &k](benchmark::State& s) {
            bufferLoop(s, n, k, [&](const double* in, double* out) {
                switch (k.width) {
                    case 6: return stream<6>(in, out, n);
                    case 9: return stream<9>(in, out, n);
                    case 12: return stream<12>(in, out, n);
                    default: return stream<18>(in, out, n);
                }
            });
        });
    }
}

const bool registered = [] {
    for (const std::int64_t n : sizes) registerSize(n);
    return true;
}();

}  // namespace
