// Reading computed arrays through the C interface: the texts reach the
// evaluator as views, so a read of another array than the last, a read
// nested in a recipe and a read refused on another thread must each behave
// as the C++ read does (same item, same recomputations, same text). The
// calls taking the texts with their lengths read exactly those bytes.
#include <GeomUtil/GeomUtil.h>
#include <GeomUtil/geomutil_c.h>
#include <Kernel/Kernel.h>

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using Vec3 = Vector<double, 3>;
using Items = Array<Vec3, DataArray<Vec3>>;

int s_calls = 0;
std::string s_refused;
gu_status s_refusedStatus = GU_OK;

// Fills every element with its array's name length, so that each array's
// values tell whose they are.
void fillRecipe(const std::string& dir, const std::string& name) {
    ++s_calls;
    Database db;
    ArrayHandle<Items> target = db.find<Items>(dir + "/" + name, 0, false);
    for (Vec3& e : *target.array) e = Vec3(double(name.size()), 0.0, 0.0);
    target.item->touch();
}

// Reads "a" through C from inside its own recipe's computation of "nested".
void nestedRecipe(const std::string& dir, const std::string& name) {
    gu_array* handle = nullptr;
    const double* data = nullptr;
    std::uint64_t count = 0;
    ASSERT_EQ(gu_computed_array(dir.c_str(), "a", 2, 0, &handle, &data, &count), GU_OK) << gu_last_error();
    ASSERT_EQ(count, 2u);
    gu_array_release(handle);
    fillRecipe(dir, name);
}

// Starts a thread that reads "a" through C while this evaluation is under way.
void threadRecipe(const std::string& dir, const std::string& name) {
    std::thread reader([&] {
        gu_array* handle = nullptr;
        const double* data = nullptr;
        std::uint64_t count = 0;
        s_refusedStatus = gu_computed_array(dir.c_str(), "a", 2, 0, &handle, &data, &count);
        s_refused = gu_last_error();
        gu_array_release(handle);
    });
    reader.join();
    fillRecipe(dir, name);
}

class CComputedRead : public ::testing::Test {
protected:
    // Past the short-string buffer, so that forming the paths anew allocates.
    const std::string zone = "/zones/a-zone-with-a-long-name";

    void SetUp() override {
        Database::clear();
        s_calls = 0;
        Database db;
        db.makeDirAndParents(zone + "/recipe");
        for (const char* name : {"a", "a-much-longer-array-name"}) db.get<RecipeFunction>(zone + "/recipe/" + name) = &fillRecipe;
    }
    void TearDown() override { Database::clear(); }

    // The C read of `name`: its first element's x and its item.
    double read(const char* name, gu_array** handle) const {
        const double* data = nullptr;
        std::uint64_t count = 0;
        EXPECT_EQ(gu_computed_array(zone.c_str(), name, 2, 0, handle, &data, &count), GU_OK) << gu_last_error();
        EXPECT_EQ(count, 2u);
        return data != nullptr ? data[0] : -1.0;
    }
};

TEST_F(CComputedRead, AlternatingArraysEachGetTheirOwnItemComputedOnce) {
    const std::string names[] = {"a", "a-much-longer-array-name"};
    for (int step = 0; step < 3; ++step) {
        for (const std::string& name : names) {
            gu_array* handle = nullptr;
            EXPECT_EQ(read(name.c_str(), &handle), double(name.size()));
            const ArrayHandle<Items> cxx = getComputedArray<Vec3>(zone, name, 2, false);
            EXPECT_EQ(static_cast<void*>(handle), static_cast<void*>(cxx.item)) << name;
            gu_array_release(handle);
        }
    }
    EXPECT_EQ(s_calls, 2);
}

TEST_F(CComputedRead, ReadNestedInARecipeIsItsOwn) {
    Database().get<RecipeFunction>(zone + "/recipe/nested") = &nestedRecipe;
    gu_array* handle = nullptr;
    EXPECT_EQ(read("nested", &handle), 6.0);
    gu_array_release(handle);
    EXPECT_EQ(read("a", &handle), 1.0);  // computed by the nested read
    gu_array_release(handle);
    EXPECT_EQ(s_calls, 2);
}

TEST_F(CComputedRead, ReadOnAnotherThreadMeanwhileIsRefusedWithTheCxxText) {
    Database().get<RecipeFunction>(zone + "/recipe/threaded") = &threadRecipe;
    gu_array* handle = nullptr;
    EXPECT_EQ(read("threaded", &handle), 8.0);
    gu_array_release(handle);
    EXPECT_EQ(s_refusedStatus, GU_LOGIC_ERROR);
    EXPECT_EQ(s_refused, "getComputedArray: " + zone +
                             "/a read while another thread evaluates arrays; evaluate on one thread at a time");
    EXPECT_EQ(s_calls, 1);  // "a" was not computed by the refused read
}

// The C calls know real and complex 3-vectors only; an array of another of
// the kernel's element kinds (scalars, tensors) stored by C++ is refused as a
// wrong type naming what is stored, and no handle is handed out.
TEST_F(CComputedRead, ArraysOfOtherElementKindsAreWrongTypeNotMisread) {
    using Tensors = Array<SymmTensor<std::complex<double>, 3>, DataArray<SymmTensor<std::complex<double>, 3>>>;
    Database db;
    db.get<Array<double, DataArray<double>>>(zone + "/flux", 2);
    db.get<Tensors>(zone + "/stress", 2);
    struct Case {
        const char* name;
        const char* stored;
    };
    for (const Case c : {Case{"flux", "Array<double>"}, Case{"stress", "Array<SymmTensor<std::complex<double>, 3>>"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = zone + "/" + c.name;
        gu_array* handle = nullptr;
        const double* data = nullptr;
        std::uint64_t count = 0;
        EXPECT_EQ(gu_computed_array(zone.c_str(), c.name, 2, 0, &handle, &data, &count), GU_WRONG_TYPE);
        EXPECT_NE(std::string(gu_last_error()).find(std::string("found: ") + c.stored), std::string::npos)
            << gu_last_error();
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(gu_computed_complex_array(zone.c_str(), c.name, 2, 0, &handle, &data, &count), GU_WRONG_TYPE);
        EXPECT_EQ(handle, nullptr);
        double* elements = nullptr;
        EXPECT_EQ(gu_array_get(path.c_str(), 2, &handle, &elements), GU_WRONG_TYPE);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(Database::_data.find(path)->refCount, 1) << "no reference kept";
        EXPECT_TRUE(Database::_data.find(path)->asGenericArray()->valid);
    }
}

// A host's names inside longer buffers (no nul where they end): each read
// takes the bytes its lengths cover, never up to a nul.
TEST_F(CComputedRead, TextsGivenByLengthAreReadToTheirLengthsOnly) {
    const std::string zoneBuffer = zone + "/recipe";
    const std::string nameBuffer = "a-much-longer-array-name";
    struct Case {
        std::size_t nameLength;
        std::string name;
    } const cases[] = {{1, "a"}, {nameBuffer.size(), nameBuffer}};
    for (const Case& c : cases) {
        gu_array* handle = nullptr;
        const double* data = nullptr;
        std::uint64_t count = 0;
        ASSERT_EQ(gu_computed_array_n(zoneBuffer.data(), zone.size(), nameBuffer.data(), c.nameLength, 2, 0, &handle,
                                      &data, &count),
                  GU_OK)
            << gu_last_error();
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(data[0], double(c.name.size()));
        const ArrayHandle<Items> cxx = getComputedArray<Vec3>(zone, c.name, 2, false);
        EXPECT_EQ(static_cast<void*>(handle), static_cast<void*>(cxx.item)) << c.name;
        gu_array_release(handle);
    }
    EXPECT_EQ(s_calls, 2);

    // The complex read: an optional array without recipe, made of zeros.
    using Complex = Vector<std::complex<double>, 3>;
    gu_array* handle = nullptr;
    const double* data = nullptr;
    std::uint64_t count = 0;
    ASSERT_EQ(gu_computed_complex_array_n(zoneBuffer.data(), zone.size(), "zeros-and-more", 5, 3, 1, &handle, &data,
                                          &count),
              GU_OK)
        << gu_last_error();
    EXPECT_EQ(count, 3u);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(data[i], 0.0) << i;
    const ArrayHandle<Array<Complex, DataArray<Complex>>> cxx = getComputedArray<Complex>(zone, "zeros", 3, false);
    EXPECT_EQ(static_cast<void*>(handle), static_cast<void*>(cxx.item));
    gu_array_release(handle);
}

}  // namespace
