// Typed lookup by full key against std::unordered_map<std::string, void*>::find
// on the same keys (40 to 60 bytes, like a mesh's paths), in the same run, on
// stores of 10^3 and 10^6 items.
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

// Keys like a mesh's, 40 to 60 bytes: /mesh/<zone kind>/<zone>/<variable>
// followed by -frame-<frame> for most, such as
// "/mesh/cell-zones/fluid-3/centroid-frame-rotor"; a hundred items a zone.
std::vector<std::string> makeKeys(std::int64_t count) {
    static const char* const zoneKinds[] = {"cell-zones", "face-zones", "node-zones"};
    static const char* const zoneNames[] = {"fluid", "interface", "wall"};
    static const char* const variables[] = {"centroid", "velocity", "area", "nVector", "fe-area",
                                            "node-coord", "harmonic", "pressure", "wall-shear", "vorticity"};
    static const char* const frames[] = {"", "-frame-rotor", "-frame-stator", "-frame-rotor-2", "-frame-blade-row",
                                         "-frame-hub", "-frame-casing", "-frame-inlet", "-frame-outlet", "-frame-spin"};
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t zone = i / 100;
        std::string key = std::string("/mesh/") + zoneKinds[zone % 3] + "/" + zoneNames[(zone / 3) % 3] + "-" +
                          std::to_string(zone) + "/" + variables[i % 10] + frames[(i / 10) % 10];
        if (key.size() < 40) key.insert(key.rfind('/'), std::string(40 - key.size(), 'x'));
        keys.push_back(std::move(key));
    }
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

// Every size in turn, the small one first (bench/run-benchmarks also runs
// each size in a process of its own): a store built after a store of
// 10^6 items was cleared gets its nodes from all over the freed heap, while
// the map it is compared with was built in a fresh one.
BENCHMARK(BM_MapFind)->Arg(1000);
BENCHMARK(BM_FindString)->Arg(1000);
BENCHMARK(BM_FindArray)->Arg(1000);
BENCHMARK(BM_MapFind)->Arg(1000000);
BENCHMARK(BM_FindString)->Arg(1000000);
BENCHMARK(BM_FindArray)->Arg(1000000);

}  // namespace
