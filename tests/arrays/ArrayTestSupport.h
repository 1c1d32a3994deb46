// Shared fixture of the array suites: a store emptied before every test,
// recipes that dispatch to per-test lambdas, and the store-wide checks made
// after failing reads (reference counts, arrays left invalid).
#pragma once

#include "ElementKinds.h"

#include <GeomUtil/Vector.h>
#include <Kernel/Kernel.h>
#include <Kernel/Table.h>

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace arraytest {

using Real = Vector<double, 3>;
using Complex = Vector<std::complex<double>, 3>;
template <class E>
using Items = Array<E, DataArray<E>>;
using RealArray = Items<Real>;
/// Every element type the kernel compiles array items for.
using ElementTypes =
    ::testing::Types<Real, Complex, double, std::complex<double>, SquareTensor<double, 3>,
                     SquareTensor<std::complex<double>, 3>, SymmTensor<double, 3>, SymmTensor<std::complex<double>, 3>>;

/// Component-wise equality (the value type defines none).
template <class T, int N>
bool same(const Vector<T, N>& a, const Vector<T, N>& b) {
    for (int i = 0; i < N; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

/// What a stored function does, by array name; set by each test.
using Action = std::function<void(const std::string& dir, const std::string& name)>;

inline std::map<std::string, Action>& actions() {
    static std::map<std::string, Action> a;
    return a;
}

/// The one function stored as recipe or init function: runs the action set
/// for the array's name.
inline void dispatch(const std::string& dir, const std::string& name) { actions().at(name)(dir, name); }

/// Every item's reference count, by key.
inline std::map<std::string, std::int32_t> referenceCounts() {
    std::map<std::string, std::int32_t> counts;
    Database::_data.forEach([&](const std::string& key, void* item) {
        counts[key] = static_cast<Database::GenericData*>(item)->refCount;
    });
    return counts;
}

/// Keys of the arrays whose valid flag is false.
inline std::vector<std::string> invalidArrays() {
    std::vector<std::string> keys;
    Database::_data.forEach([&](const std::string& key, void* item) {
        auto* array = static_cast<Database::GenericData*>(item)->asGenericArray();
        if (array && !array->valid) keys.push_back(key);
    });
    return keys;
}

/// The message of `fn`'s exception of type Ex (fails when none is thrown).
template <class Ex, class Fn>
std::string messageOf(Fn&& fn) {
    try {
        fn();
    } catch (const Ex& e) {
        return e.what();
    }
    ADD_FAILURE() << "no exception of the expected type";
    return {};
}

class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        EXPECT_EQ(Database::checkInvariants(), "");
        EXPECT_EQ(ArrayTracer::checkInvariants(), "");
        EXPECT_EQ(ArrayScavenger::checkInvariants(), "");
        EXPECT_TRUE(ArrayTracer::evaluating().empty());
        EXPECT_EQ(invalidArrays(), std::vector<std::string>{});
        reset();
    }

    static void reset() {
        MemoryManagement::_enableMemoryLimit = false;
        MemoryManagement::_memoryLimit = std::numeric_limits<std::uint64_t>::max();
        ArrayScavenger::purge();
        Database::clear();
        actions().clear();
        Database().makeDirAndParents("/zone/recipe");
    }

    /// Stores the dispatching function as the recipe of /zone/<name>.
    void recipe(const std::string& name, Action action) {
        actions()[name] = std::move(action);
        db.get<RecipeFunction>("/zone/recipe/" + name) = &dispatch;
    }

    /// Stores the dispatching function as the init function of /zone/<name>.
    void initFunction(const std::string& name, Action action) {
        actions()[name] = std::move(action);
        db.makeDirAndParents("/zone/init-fcn");
        db.get<RecipeFunction>("/zone/init-fcn/" + name) = &dispatch;
    }

    /// A plain stored array /zone/<name> of n elements (i, 0, 0).
    void source(const std::string& name, std::uint64_t n) {
        ArrayHandle<RealArray> h = db.get<RealArray>("/zone/" + name, n);
        for (std::uint64_t i = 0; i < n; ++i) (*h)[i] = Real(double(i), 0.0, 0.0);
    }

    template <class E = Real>
    ArrayHandle<Items<E>> read(const std::string& name, std::uint64_t n = 0, bool optional = false) {
        return getComputedArray<E>("/zone", name, n, optional);
    }

    bool exists(const std::string& name) const { return db.exists("/zone/" + name); }
    Database::GenericData& item(const std::string& name) const { return *Database::_data.find("/zone/" + name); }

    Database db;
};

/// A recipe action: target[i] = (scale * source[i].x, calls, 0) with `source`
/// read through getComputedArray, then the target's stamp renewed as the
/// library's recipes do. Counts its calls in `calls`.
inline Action scaled(const std::string& sourceName, double scale, int& calls) {
    return [sourceName, scale, &calls](const std::string& dir, const std::string& name) {
        ++calls;
        Database db;
        ArrayHandle<RealArray> target = db.find<RealArray>(dir + "/" + name, 0, false);
        ArrayHandle<RealArray> src = getComputedArray<Real>(dir, sourceName, target->size(), false);
        for (std::uint64_t i = 0; i < target->size(); ++i)
            (*target)[i] = Real(scale * (*src)[i][0], double(calls), 0.0);
        target.item->touch();
    };
}

/// A recipe action with no source: target[i] = (i, calls, 0).
inline Action counting(int& calls) {
    return [&calls](const std::string& dir, const std::string& name) {
        ++calls;
        Database db;
        ArrayHandle<RealArray> target = db.find<RealArray>(dir + "/" + name, 0, false);
        for (std::uint64_t i = 0; i < target->size(); ++i) (*target)[i] = Real(double(i), double(calls), 0.0);
        target.item->touch();
    };
}

}  // namespace arraytest
