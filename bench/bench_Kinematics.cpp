// The kinematic recipes as a host meets them, beside their references in one
// run: each array recomputed through getComputedArray after its recipe stamp
// was renewed (Road), a streaming loop that reads and writes the same bytes
// of the same arrays (Stream: out = a + b, or out = a + f for one input), and
// the same formula written with Eigen's cross product, built -O2 (EigenO2),
// on 10^5 and 10^7 elements. Names read <what>/<variant>/<elements>; the
// ratios Road/Stream at 10^7 and Road/EigenO2 at 10^5 are the figures to
// watch (bench/README.md).
#include <GeomUtil/FrameMotion.h>
#include <GeomUtil/KinematicsRecipes.h>
#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Rotation.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#if defined(GEOMUTIL_BENCH_EIGEN)
#include "EigenKinematics.h"
#endif

#include "BareLoopBuffers.h"
#include "BenchZone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Real = Vector<double, 3>;
using Complex = Vector<std::complex<double>, 3>;

enum class Formula { grid, centrifugal, euler, relative, absolute, complexRelative, coriolis, complexCoriolis, flux };

struct Variant {
    const char* name;   // in benchmark names
    Formula formula;
    const char* array;  // computed in the zone "/bench"
    const char* velocity;  // the velocity source read besides the positions, or null
    bool positions;     // whether the positions are read
    bool complex;       // elements of the velocity and the target
};

constexpr Variant variants[] = {
    {"grid", Formula::grid, "grid-velocity-of-rotor", nullptr, true, false},
    {"centrifugal", Formula::centrifugal, "centrifugal-of-rotor", nullptr, true, false},
    {"euler", Formula::euler, "euler-of-rotor", nullptr, true, false},
    {"relative", Formula::relative, "velocity-relative-to-rotor", "velocity", true, false},
    {"absolute", Formula::absolute, "velocity", "velocity-relative-to-rotor", true, false},
    {"complex-relative", Formula::complexRelative, "harmonic-relative-to-rotor", "harmonic", true, true},
    {"coriolis", Formula::coriolis, "velocity-coriolis-of-rotor", "velocity-relative-to-rotor", false, false},
    {"complex-coriolis", Formula::complexCoriolis, "harmonic-coriolis-of-rotor", "harmonic-relative-to-rotor", false,
     true},
    {"relative-flux", Formula::flux, "flux-relative-to-rotor", nullptr, true, false},
};

constexpr std::int64_t sizes[] = {100'000, 10'000'000};

using bench_support::sample;

geomutil::FrameMotion<double> rotorMotion() {
    geomutil::FrameMotion<double> m;
    m.angularVelocity = Real(0.3, -0.4, 31.4);
    m.centre = Real(0.5, -1.0, 2.0);
    m.translationalVelocity = Real(0.25, 0.0, -0.5);
    m.angularAcceleration = Real(0.0, 0.0, 2.5);
    return m;
}

template <class E>
using Elements = Array<E, DataArray<E>>;

template <class E>
void fill(const std::string& path, std::uint64_t n) {
    const auto a = Database().get<Elements<E>>(path, n);
    for (std::uint64_t i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<E, Real>)
            a->data[i] = Real(sample(i), -sample(i + 1), 0.5 * sample(i));
        else
            a->data[i] = Complex(std::complex<double>(sample(i), 1.0), std::complex<double>(0.5, -sample(i)),
                                 std::complex<double>(sample(i), sample(i + 1)));
    }
}

void catalogue(const std::string& variable, const char* dataType) {
    Database db;
    const std::string entry = "/Variables/bench/" + variable;
    db.makeDirAndParents(entry);
    db.get<std::string>(entry + "/TensorType") = "Vector";
    db.get<std::string>(entry + "/DataType") = dataType;
    db.get<std::string>(entry + "/QuantityType") = "Velocity";
}

/// Reads the variant's array through the road.
void compute(const Variant& v, std::uint64_t n) {
    if (v.formula == Formula::flux)
        getComputedArray<double>("/bench", v.array, n, false);
    else if (v.complex)
        getComputedArray<Complex>("/bench", v.array, n, false);
    else
        getComputedArray<Real>("/bench", v.array, n, false);
}

/// The zone "/bench" of n faces with only what variant v reads, its array
/// declared and computed once; rebuilt only when n or v changes.
void setUpZone(std::int64_t n, const Variant& v) {
    static const Variant* builtVariant = nullptr;
    static std::int64_t builtSize = -1;
    if (builtVariant == &v && builtSize == n) return;
    const auto count = static_cast<std::uint64_t>(n);
    bench_support::freshBenchZone(count);
    geomutil::getReferenceFrameDB<double>()->setMotion("rotor", rotorMotion());
    Database db;
    if (v.positions) fill<Real>("/bench/centroid", count);
    catalogue("velocity", "Real");
    catalogue("harmonic", "Complex");
    geomutil::KinematicVariables k;
    switch (v.formula) {
        case Formula::grid: k.gridVelocity = true; break;
        case Formula::centrifugal: k.centrifugal = true; break;
        case Formula::euler: k.euler = true; break;
        case Formula::relative: k.relativeVelocities = {"velocity"}; break;
        case Formula::absolute: k.absoluteVelocities = {"velocity"}; break;
        case Formula::complexRelative: k.relativeVelocities = {"harmonic"}; break;
        case Formula::coriolis: k.coriolis = {"velocity"}; break;
        case Formula::complexCoriolis: k.coriolis = {"harmonic"}; break;
        case Formula::flux: k.relativeFluxes = {"flux"}; break;
    }
    if (v.formula == Formula::flux) {
        // The face zone's area vectors and the host's flux.
        fill<Real>("/bench/area", count);
        const auto flux = db.get<Elements<double>>("/bench/flux", count);
        for (std::uint64_t i = 0; i < count; ++i) flux->data[i] = sample(i);
        catalogue("flux", "Real");
    }
    if (v.velocity != nullptr) {
        // The host's array: the velocity, or the relative velocity the
        // absolute one and the Coriolis terms are computed from.
        if (v.complex)
            fill<Complex>(std::string("/bench/") + v.velocity, count);
        else
            fill<Real>(std::string("/bench/") + v.velocity, count);
    }
    setFaceZoneKinematicsRecipes<double>("/bench", {{"rotor", k}});
    if (v.formula == Formula::coriolis || v.formula == Formula::complexCoriolis) {
        // The host provides the relative velocity itself here, so that only
        // the Coriolis term is measured.
        const std::string relative = std::string("/bench/recipe/") + v.velocity;
        db.remove(relative);
    }
    compute(v, count);
    builtVariant = &v;
    builtSize = n;
}

/// Bytes read and written per element.
std::int64_t bytesPerElement(const Variant& v) {
    if (v.formula == Formula::flux) return 24 + 24 + 8 + 8;
    const std::int64_t vector = v.complex ? 48 : 24;
    return (v.positions ? 24 : 0) + (v.velocity != nullptr ? vector : 0) + vector;
}

void account(benchmark::State& state, std::int64_t n, const Variant& v) {
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * n * bytesPerElement(v));
}

template <class E>
void road(benchmark::State& state, std::int64_t n, const Variant& v) {
    setUpZone(n, v);
    const std::string recipe = std::string("/bench/recipe/") + v.array;
    const auto count = static_cast<std::uint64_t>(n);
    Database db;
    for (auto _ : state) {
        db.touch(recipe);
        const auto array = getComputedArray<E>("/bench", v.array, count, false);
        benchmark::DoNotOptimize(array->data);
        benchmark::ClobberMemory();
    }
    account(state, n, v);
}

/// The doubles of the zone's arrays that the variant reads and writes.
struct Doubles {
    const double* positions = nullptr;
    const double* velocity = nullptr;  // the area vectors of the flux
    const double* flux = nullptr;
    double* target = nullptr;
};

template <class E>
double* doublesOf(const std::string& name) {
    return reinterpret_cast<double*>(Database().find<Elements<E>>("/bench/" + name, 0, false)->data);
}

Doubles doublesOf(const Variant& v) {
    Doubles d;
    if (v.positions) d.positions = doublesOf<Real>("centroid");
    if (v.velocity != nullptr)
        d.velocity = v.complex ? doublesOf<Complex>(v.velocity) : doublesOf<Real>(v.velocity);
    if (v.formula == Formula::flux) {
        d.velocity = doublesOf<Real>("area");
        d.flux = doublesOf<double>("flux");
        d.target = doublesOf<double>(v.array);
        return d;
    }
    d.target = v.complex ? doublesOf<Complex>(v.array) : doublesOf<Real>(v.array);
    return d;
}

/// Runs `body` over the zone's own arrays (the handles' references are given
/// back at once: nothing else runs meanwhile).
template <class Body>
void overTheArrays(benchmark::State& state, std::int64_t n, const Variant& v, Body body) {
    setUpZone(n, v);
    const Doubles d = doublesOf(v);
    body(d);  // warm: the first pass is not measured
    for (auto _ : state) {
        body(d);
        benchmark::DoNotOptimize(d.target);
        benchmark::ClobberMemory();
    }
    account(state, n, v);
}

// out = a + b over the same bytes: the positions (real) added to the real
// parts of a complex velocity, the imaginary parts copied.
void stream(const Doubles& d, std::int64_t n, const Variant& v) {
    const auto count = static_cast<std::size_t>(n);
    if (d.flux != nullptr) {
        // Every byte of the three inputs read, one double written.
        for (std::size_t i = 0; i < count; ++i)
            d.target[i] = d.flux[i] + ((d.positions[3 * i] + d.positions[3 * i + 1]) + d.positions[3 * i + 2]) +
                          ((d.velocity[3 * i] + d.velocity[3 * i + 1]) + d.velocity[3 * i + 2]);
    } else if (d.positions != nullptr && d.velocity != nullptr && v.complex) {
        for (std::size_t i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) {
                d.target[6 * i + 2 * k] = d.velocity[6 * i + 2 * k] + d.positions[3 * i + k];
                d.target[6 * i + 2 * k + 1] = d.velocity[6 * i + 2 * k + 1];
            }
    } else if (d.positions != nullptr && d.velocity != nullptr) {
        for (std::size_t j = 0; j < 3 * count; ++j) d.target[j] = d.velocity[j] + d.positions[j];
    } else {
        const double* in = d.positions != nullptr ? d.positions : d.velocity;
        const std::size_t doubles = (v.complex ? 6 : 3) * count;
        for (std::size_t j = 0; j < doubles; ++j) d.target[j] = in[j] + 0.5;
    }
}

#if defined(GEOMUTIL_BENCH_EIGEN)
void eigen(const Doubles& d, std::int64_t n, const Variant& v) {
    namespace ek = bench_eigen::kinematics;
    const geomutil::FrameMotion<double> m = rotorMotion();
    const Real& w = m.angularVelocity;
    const Real& a = *m.angularAcceleration;
    const Real& c = m.centre;
    const Real& t = *m.translationalVelocity;
    const double factor = v.formula == Formula::coriolis || v.formula == Formula::complexCoriolis ? 2.0 : 1.0;
    const Real& o = v.formula == Formula::euler ? a : w;
    const ek::Motion motion{{factor * o[0], factor * o[1], factor * o[2]}, {c[0], c[1], c[2]}, {t[0], t[1], t[2]}};
    const auto count = static_cast<std::uint64_t>(n);
    switch (v.formula) {
        case Formula::grid: ek::gridVelocity(motion, d.positions, d.target, count); break;
        case Formula::centrifugal: ek::centrifugal(motion, d.positions, d.target, count); break;
        case Formula::euler: ek::turning(motion, d.positions, d.target, count); break;
        case Formula::relative: ek::relativeVelocity(motion, d.positions, d.velocity, d.target, count); break;
        case Formula::absolute: ek::absoluteVelocity(motion, d.positions, d.velocity, d.target, count); break;
        case Formula::complexRelative:
            ek::complexRelativeVelocity(motion, d.positions, d.velocity, d.target, count);
            break;
        case Formula::coriolis: ek::cross(motion, d.velocity, d.target, count); break;
        case Formula::complexCoriolis: ek::complexCross(motion, d.velocity, d.target, count); break;
        case Formula::flux: ek::relativeFlux(motion, d.positions, d.velocity, d.flux, d.target, count); break;
    }
}

/// Whether the Eigen loop computed what the road did, to rounding.
bool computesLikeTheRoad(std::int64_t n, const Variant& v) {
    const auto count = static_cast<std::uint64_t>(std::min<std::int64_t>(n, 1024));
    const std::size_t doubles = (v.formula == Formula::flux ? 1 : v.complex ? 6 : 3) * count;
    std::vector<double> eigenValues(doublesOf(v).target, doublesOf(v).target + doubles);
    Database().touch(std::string("/bench/recipe/") + v.array);
    const Doubles d = doublesOf(v);
    compute(v, static_cast<std::uint64_t>(n));
    for (std::size_t i = 0; i < doubles; ++i)
        if (std::abs(d.target[i] - eigenValues[i]) > 1e-12 * (1.0 + std::abs(eigenValues[i]))) return false;
    return true;
}
#endif

void registerSize(std::int64_t n) {
    const std::string size = "/" + std::to_string(n);
    auto add = [&](const std::string& name, auto body) {
        benchmark::RegisterBenchmark((name + size).c_str(), body)->Unit(benchmark::kMicrosecond);
    };
    for (const Variant& v : variants) {
        const std::string variant = std::string("/") + v.name;
        add("Road" + variant, [n, &v](benchmark::State& s) {
            if (v.formula == Formula::flux)
                road<double>(s, n, v);
            else if (v.complex)
                road<Complex>(s, n, v);
            else
                road<Real>(s, n, v);
        });
        add("Stream" + variant, [n, &v](benchmark::State& s) {
            overTheArrays(s, n, v, [&](const Doubles& d) { stream(d, n, v); });
        });
#if defined(GEOMUTIL_BENCH_EIGEN)
        add("EigenO2" + variant, [n, &v](benchmark::State& s) {
            overTheArrays(s, n, v, [&](const Doubles& d) { eigen(d, n, v); });
            if (!computesLikeTheRoad(n, v)) s.SkipWithError("the Eigen loop does not compute the road's formula");
        });
#endif
    }
}

const bool registered = [] {
    for (const std::int64_t n : sizes) registerSize(n);
    return true;
}();

}  // namespace
