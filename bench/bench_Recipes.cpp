// The recipe loops as a host meets them, beside every reference in one run:
// a frame variant recomputed through getComputedArray after its recipe stamp
// was renewed (Database::touch), the bare loop of each compiled path, the
// streaming loop out[i] = in[i] + f, std::memcpy of the same bytes and the
// fastest Eigen loops a user would write (built -O2 and -O3 -march=native), on
// 10^3, 10^5 and 10^7 elements. Names read <what>/<kind>/<elements>; the
// ratios between them are the figures to watch (bench/run-benchmarks).
#include "ArrayTransformPaths.h"
#include "ArrayTransforms.h"

#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Rotation.h>
#include <GeomUtil/TransformationRecipes.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#include "BareLoopBuffers.h"
#include "BenchZone.h"

#if defined(GEOMUTIL_BENCH_EIGEN)
#include "EigenLoops.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using Real = Vector<double, 3>;
using Complex = Vector<std::complex<double>, 3>;
using geomutil::internal::ElementLoop;

struct Kind {
    const char* name;      // in benchmark names
    const char* source;    // the zone's global-frame array
    const char* dataType;  // catalogue "DataType", or null for geometry
    bool complex;
    ElementLoop geomutil::internal::ElementLoops::*loop;
};

constexpr Kind kinds[] = {
    {"positions", "centroid", nullptr, false, &geomutil::internal::ElementLoops::positions},
    {"vectors", "velocity", "Real", false, &geomutil::internal::ElementLoops::vectors},
    {"complex", "harmonic", "Complex", true, &geomutil::internal::ElementLoops::complexVectors},
};

constexpr std::int64_t sizes[] = {1'000, 100'000, 10'000'000};

std::size_t widthOf(const Kind& k) { return k.complex ? 6 : 3; }

using bench_support::sample;

using bench_support::rotorMatrix;
using bench_support::rotorOrigin;

/// The same rotation (with an offset) for the bare loops and the Eigen ones.
geomutil::Transform<double> bareTransform() {
    geomutil::Transform<double> t(rotorMatrix, rotorOrigin);
    t.setOffset(Real(0.5, -0.5, 0.25));
    return t;
}

bench_support::BareLoopBuffers buffers;

void account(benchmark::State& state, std::int64_t n, const Kind& k) {
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * n * static_cast<std::int64_t>(widthOf(k) * sizeof(double)));
}

/// Runs `body` on the shared buffers of n elements of kind k.
template <class Body>
void bufferLoop(benchmark::State& state, std::int64_t n, const Kind& k, Body body) {
    // The largest kind, so kinds share one allocation.
    bench_support::timeBareLoop(state, buffers, static_cast<std::size_t>(n) * 12, body);
    account(state, n, k);
}

/// Whether the shared buffers hold the map of kind k of the first elements
/// of the source, as the scalar path computes it, to rounding: a reference
/// that did less work would flatter nobody but itself.
bool mapsLikeTheScalarPath(const Kind& k, std::int64_t n) {
    const std::size_t checked = std::min<std::size_t>(static_cast<std::size_t>(n), 1024);
    std::vector<double> expected(checked * widthOf(k));
    const ElementLoop scalar = geomutil::internal::arrayTransformPaths().front().loops.*k.loop;
    scalar(geomutil::internal::rotationConstants(bareTransform()), buffers.source.data(), expected.data(), checked);
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::abs(buffers.target[i] - expected[i]) > 1e-12 * (1.0 + std::abs(expected[i]))) return false;
    return true;
}

/// A face zone "/bench" of n faces holding only the source of kind k, with
/// its "rotor" variant declared; rebuilt only when n or k changes.
void setUpZone(std::int64_t n, const Kind& k) {
    static const Kind* builtKind = nullptr;
    static std::int64_t builtSize = -1;
    if (builtKind == &k && builtSize == n) return;
    buffers.clear();  // the store needs the room now
    const auto count = static_cast<std::uint64_t>(n);
    bench_support::freshBenchZone(count);
    Database db;
    const std::string source = std::string("/bench/") + k.source;
    if (k.complex) {
        const auto a = db.get<Array<Complex, DataArray<Complex>>>(source, count);
        for (std::uint64_t i = 0; i < count; ++i)
            a->data[i] = Complex(std::complex<double>(sample(i), 1.0), std::complex<double>(0.5, -sample(i)),
                                 std::complex<double>(sample(i), sample(i + 1)));
    } else {
        const auto a = db.get<Array<Real, DataArray<Real>>>(source, count);
        for (std::uint64_t i = 0; i < count; ++i) a->data[i] = Real(sample(i), -sample(i + 1), 0.5 * sample(i));
    }
    if (k.dataType != nullptr) {
        const std::string entry = std::string("/Variables/bench/") + k.source;
        db.makeDirAndParents(entry);
        db.get<std::string>(entry + "/TensorType") = "Vector";
        db.get<std::string>(entry + "/DataType") = k.dataType;
        db.get<std::string>(entry + "/QuantityType") = "Unspecified";
        setFaceZoneTransformationRecipes<double>("/bench", {{"rotor", {k.source}}}, {});
    } else {
        setFaceZoneTransformationRecipes<double>("/bench", {{"rotor", {}}}, {});
    }
    builtKind = &k;
    builtSize = n;
}

template <class E>
void road(benchmark::State& state, std::int64_t n, const Kind& k) {
    setUpZone(n, k);
    const std::string array = std::string(k.source) + "-frame-rotor";
    const std::string recipe = "/bench/recipe/" + array;
    const auto count = static_cast<std::uint64_t>(n);
    getComputedArray<E>("/bench", array, count, false);  // creation is not measured
    Database db;
    for (auto _ : state) {
        db.touch(recipe);
        const auto variant = getComputedArray<E>("/bench", array, count, false);
        benchmark::DoNotOptimize(variant->data);
        benchmark::ClobberMemory();
    }
    account(state, n, k);
}

void registerSize(std::int64_t n) {
    const std::string size = "/" + std::to_string(n);
    auto add = [&](const std::string& name, auto body) {
        benchmark::RegisterBenchmark((name + size).c_str(), body)->Unit(benchmark::kMicrosecond);
    };
    for (const Kind& k : kinds) {
        const std::string kind = std::string("/") + k.name;
        add("Road" + kind, [n, &k](benchmark::State& s) {
            if (k.complex)
                road<Complex>(s, n, k);
            else
                road<Real>(s, n, k);
        });
        for (const auto& path : geomutil::internal::arrayTransformPaths()) {
            if (!path.runsHere()) continue;
            add(std::string("Path-") + path.name + kind, [n, &k, &path](benchmark::State& s) {
                const auto c = geomutil::internal::rotationConstants(bareTransform());
                const ElementLoop loop = path.loops.*k.loop;
                bufferLoop(s, n, k, [&](const double* in, double* out) {
                    loop(c, in, out, static_cast<std::uint64_t>(n));
                });
            });
        }
#if defined(GEOMUTIL_BENCH_EIGEN)
        using EigenLoop = void (*)(const bench_eigen::Rotation&, const double*, double*, std::uint64_t);
        struct Build {
            const char* name;
            EigenLoop loops[3];
        };
        static constexpr Build builds[] = {
            {"EigenO2", {&bench_eigen::o2::positions, &bench_eigen::o2::vectors, &bench_eigen::o2::complexVectors}},
            {"EigenNative",
             {&bench_eigen::native::positions, &bench_eigen::native::vectors, &bench_eigen::native::complexVectors}},
        };
        for (const Build& b : builds) {
            const EigenLoop loop = b.loops[&k - kinds];
            add(b.name + kind, [n, &k, loop](benchmark::State& s) {
                const geomutil::Transform<double> t = bareTransform();
                const Quaternion<double>& q = t.quaternion;
                const bench_eigen::Rotation r{q.w, q.x, q.y, q.z, t.offset[0], t.offset[1], t.offset[2]};
                bufferLoop(s, n, k, [&](const double* in, double* out) {
                    loop(r, in, out, static_cast<std::uint64_t>(n));
                });
                if (!mapsLikeTheScalarPath(k, n)) s.SkipWithError("the Eigen loop does not compute the frame map");
            });
        }
#endif
    }
    // The references that depend only on the element's size.
    for (const Kind* k : {&kinds[0], &kinds[2]}) {
        const std::string kind = k->complex ? "/complex" : "/real";
        add("Stream" + kind, [n, k](benchmark::State& s) {
            bufferLoop(s, n, *k, [&](const double* in, double* out) {
                if (k->complex) {
                    const Complex f(std::complex<double>(0.5, 0.25), std::complex<double>(-0.5, 1.0),
                                    std::complex<double>(0.25, -2.0));
                    const auto* a = reinterpret_cast<const Complex*>(in);
                    auto* b = reinterpret_cast<Complex*>(out);
                    for (std::int64_t i = 0; i < n; ++i) b[i] = a[i] + f;
                } else {
                    const Real f(0.5, -0.5, 0.25);
                    const auto* a = reinterpret_cast<const Real*>(in);
                    auto* b = reinterpret_cast<Real*>(out);
                    for (std::int64_t i = 0; i < n; ++i) b[i] = a[i] + f;
                }
            });
        });
        add("Memcpy" + kind, [n, k](benchmark::State& s) {
            bufferLoop(s, n, *k, [&](const double* in, double* out) {
                std::memcpy(out, in, static_cast<std::size_t>(n) * widthOf(*k) * sizeof(double));
            });
        });
    }
}

const bool registered = [] {
    for (const std::int64_t n : sizes) registerSize(n);
    return true;
}();

}  // namespace
