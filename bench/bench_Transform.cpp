// Transform<T> over an array of 10^5 vectors, for both scalar kinds, beside a
// plain copy of the same bytes in the same run: the ratio of the two is the
// figure to watch, not the absolute times.
#include <GeomUtil/GeomUtil.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using geomutil::Transform;
constexpr std::size_t kCount = 100000;

template <class T>
std::vector<Vector<T, 3>> inputs() {
    std::vector<Vector<T, 3>> v(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        const double s = static_cast<double>(i) * 1e-3;
        v[i] = Vector<T, 3>(T(s), T(1.0 - s), T(0.5 * s));
    }
    return v;
}

template <class T>
Transform<T> sampleTransform() {
    // The rotation of the quaternion (1, 2, 3, 4) / sqrt(30), with an offset.
    Transform<T> t(SquareTensor<T, 3>(-2.0 / 3.0, 2.0 / 15.0, 11.0 / 15.0, 2.0 / 3.0, -1.0 / 3.0, 2.0 / 3.0,
                                      1.0 / 3.0, 14.0 / 15.0, 2.0 / 15.0),
                   Vector<T, 3>(T(1.0), T(2.0), T(3.0)));
    t.setOffset(Vector<T, 3>(T(0.5), T(-0.5), T(0.25)));
    return t;
}

template <class T>
void BM_Copy(benchmark::State& state) {
    const auto in = inputs<T>();
    std::vector<Vector<T, 3>> out(kCount);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kCount * sizeof(Vector<T, 3>));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * kCount));
}

/// Times map over every element of the input array; setup stays outside.
template <class T, class Map>
void mapArray(benchmark::State& state, Map map) {
    const auto in = inputs<T>();
    const Transform<T> t = sampleTransform<T>();
    std::vector<Vector<T, 3>> out(kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i) out[i] = map(t, in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * kCount));
}

template <class T>
void BM_TransformPositionVector(benchmark::State& state) {
    mapArray<T>(state, [](const Transform<T>& t, const Vector<T, 3>& v) { return t.transformPositionVector(v); });
}

template <class T>
void BM_TransformVariable(benchmark::State& state) {
    mapArray<T>(state, [](const Transform<T>& t, const Vector<T, 3>& v) { return t.transformVariable(v); });
}

// The inline element formula that array loops inside the library call; the
// gap to BM_TransformVariable is the cost of one library call per element.
template <class T>
void BM_RotateVectorInline(benchmark::State& state) {
    mapArray<T>(state, [](const Transform<T>& t, const Vector<T, 3>& v) { return rotateVector(t.quaternion, v); });
}

using Td = Tangent<double, 2>;
BENCHMARK_TEMPLATE(BM_Copy, double);
BENCHMARK_TEMPLATE(BM_TransformPositionVector, double);
BENCHMARK_TEMPLATE(BM_TransformVariable, double);
BENCHMARK_TEMPLATE(BM_RotateVectorInline, double);
BENCHMARK_TEMPLATE(BM_Copy, Td);
BENCHMARK_TEMPLATE(BM_TransformPositionVector, Td);
BENCHMARK_TEMPLATE(BM_TransformVariable, Td);
BENCHMARK_TEMPLATE(BM_RotateVectorInline, Td);

}  // namespace
