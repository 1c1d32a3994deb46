// Typed lookup by full key against std::unordered_map<std::string, void*>::find
// on the same keys, in the same run, on stores of 10^3 and 10^6 items.
//
// BM_MapFind is the reference; compare BM_FindString and BM_FindArray with
// it at the same size.
#include <GeomUtil/Vector.h>
#include <Kernel/Kernel.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Real = Vector<double, 3>;
using RealArray = Array<Real, DataArray<Real>>;

enum class Kind { strings, arrays };

// Keys like a mesh's: /mesh/zone<k>/var<i>, a thousand items a zone at most.
std::vector<std::string> makeKeys(std::int64_t count) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(count));
    const std::int64_t perZone = std::min<std::int64_t>(count, 1000);
    for (std::int64_t i = 0; i < count; ++i)
        keys.push_back("/mesh/zone" + std::to_string(i / perZone) + "/var-" + std::to_string(i % perZone));
    return keys;
}

// The keys in a fixed shuffled order, so consecutive lookups do not walk
// memory in insertion order.
std::vector<std::string> shuffled(std::vector<std::string> keys) {
    std::mt19937 random(12345);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

// The store holds `count` items of one kind; rebuilt only when that changes.
const std::vector<std::string>& store(Kind kind, std::int64_t count) {
    static Kind builtKind = Kind::strings;
    static std::int64_t builtCount = -1;
    static std::vector<std::string> queries;
    if (builtKind != kind || builtCount != count) {
        Database::clear();
        Database db;
        const std::vector<std::string> keys = makeKeys(count);
        for (const std::string& key : keys) {
            std::string dir, name;
            Database::split(key, dir, name);
            if (!db.exists(dir)) db.makeDirAndParents(dir);
            if (kind == Kind::strings)
                db.get<std::string>(key) = name;
            else
                db.get<RealArray>(key, 0);
        }
        queries = shuffled(keys);
        builtKind = kind;
        builtCount = count;
    }
    return queries;
}

void BM_MapFind(benchmark::State& state) {
    const std::vector<std::string> keys = makeKeys(state.range(0));
    std::unordered_map<std::string, void*> map;
    for (const std::string& key : keys) map.emplace(key, nullptr);
    const std::vector<std::string> queries = shuffled(keys);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(queries[i]));
        if (++i == queries.size()) i = 0;
    }
}

void BM_FindString(benchmark::State& state) {
    const std::vector<std::string>& queries = store(Kind::strings, state.range(0));
    Database db;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&db.find<std::string>(queries[i]));
        if (++i == queries.size()) i = 0;
    }
}

void BM_FindArray(benchmark::State& state) {
    const std::vector<std::string>& queries = store(Kind::arrays, state.range(0));
    Database db;
    std::size_t i = 0;
    for (auto _ : state) {
        ArrayHandle<RealArray> h = db.find<RealArray>(queries[i], 0, false);
        benchmark::DoNotOptimize(h.array);
        if (++i == queries.size()) i = 0;
    }
}

BENCHMARK(BM_MapFind)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_FindString)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_FindArray)->Arg(1000)->Arg(1000000);

}  // namespace
