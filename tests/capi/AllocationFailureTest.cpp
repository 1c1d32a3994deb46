// An allocation failing inside a C call, at every point of the call in
// turn: the call returns GU_NO_MEMORY with "std::bad_alloc" as the thread's
// last error (or, where the failure left no trace, GU_OK), nothing thrown
// leaves it, the store passes its invariant checks, the call made again
// succeeds, and once the store is emptied no more allocations are live than
// after a run that never failed.
#include "FailingAllocator.h"

#include <GeomUtil/geomutil_c.h>
#include <Kernel/Kernel.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

namespace {

const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double origin[3] = {1, 2, 3};

// A cell zone with its solver node zone, catalogued velocity and the
// "rotor" frame: what the road declares and reads.
void makeZones() {
    const char* const nodeZones[] = {"/n"};
    gu_array* array = nullptr;
    double* data = nullptr;
    ASSERT_EQ(gu_make_dir("/c"), GU_OK);
    ASSERT_EQ(gu_make_dir("/n"), GU_OK);
    ASSERT_EQ(gu_set_strings("/face-zones", nullptr, 0), GU_OK);
    ASSERT_EQ(gu_set_strings("/node-zones", nodeZones, 1), GU_OK);
    ASSERT_EQ(gu_set_string("/c/solver-node-zone", "/n"), GU_OK);
    for (const char* path : {"/c/centroid", "/c/velocity", "/n/node-coord", "/n/velocity"}) {
        ASSERT_EQ(gu_array_get(path, 4, &array, &data), GU_OK);
        for (int i = 0; i < 12; ++i) data[i] = i;
        gu_array_release(array);
    }
    ASSERT_EQ(gu_catalogue("/c", "velocity", "Vector", "Real", "Velocity"), GU_OK);
    ASSERT_EQ(gu_catalogue("/n", "velocity", "Vector", "Real", "Velocity"), GU_OK);
    ASSERT_EQ(gu_frame_set("rotor", identity, origin), GU_OK);
}

void declare() {
    const char* const frames[] = {"rotor"};
    const char* const variables[] = {"velocity"};
    ASSERT_EQ(gu_set_cell_zone_recipes("/c", frames, variables, 1, nullptr, nullptr, 0), GU_OK);
}

struct Call {
    const char* label;
    std::function<void()> prepare;
    std::function<gu_status()> run;
    bool persistentToo;  // reads: single failures only (their purge needs memory)
};

std::string storeFaults() {
    std::string faults;
    for (const std::string& fault :
         {Database::checkInvariants(), ArrayTracer::checkInvariants(), ArrayScavenger::checkInvariants()})
        if (!fault.empty()) faults += fault + "; ";
    return faults;
}

void cleanUp() {
    Database::clear();
    gu_frame_remove("rotor");
    gu_frame_remove("added");
}

// Fails allocation k alone (or every one from k on) for k = 0, 1, ...
// until the call runs past them all; returns the points tried.
long sweepOnce(const Call& c, bool persistent) {
    long baseline = 0;
    for (int i = 0; i < 2; ++i) {
        c.prepare();
        EXPECT_EQ(c.run(), GU_OK) << c.label << ": " << gu_last_error();
        cleanUp();
        baseline = failing::live();
    }
    for (long k = 0;; ++k) {
        c.prepare();
        failing::failAt(k, persistent);
        const gu_status status = c.run();
        failing::disarm();
        if (!failing::failed()) {
            EXPECT_EQ(status, GU_OK) << c.label;
            cleanUp();
            std::cout << "[ points   ] " << c.label << (persistent ? ", failing from N on: " : ", failing N alone: ")
                      << k << " allocation points tried\n";
            return k;
        }
        if (status != GU_OK) {
            EXPECT_EQ(status, GU_NO_MEMORY) << c.label << ", allocation " << k << ": " << gu_last_error();
            EXPECT_STREQ(gu_last_error(), "std::bad_alloc") << c.label << ", allocation " << k;
        }
        EXPECT_EQ(storeFaults(), "") << c.label << ", allocation " << k;
        EXPECT_EQ(c.run(), GU_OK) << c.label << ", run again after allocation " << k << ": " << gu_last_error();
        cleanUp();
        EXPECT_EQ(failing::live(), baseline) << c.label << ": allocations held after allocation " << k << " failed";
        if (::testing::Test::HasFailure()) return k;
    }
}

gu_status readVariant() {
    gu_array* array = nullptr;
    const double* data = nullptr;
    std::uint64_t count = 0;
    const gu_status status = gu_computed_array("/c", "velocity-frame-rotor", 4, 0, &array, &data, &count);
    gu_array_release(array);
    return status;
}

gu_status listRecipes() {
    gu_strings* names = nullptr;
    const gu_status status = gu_list("/c/recipe", &names);
    gu_strings_release(names);
    return status;
}

const Call calls[] = {
    {"gu_set_cell_zone_recipes", makeZones, [] {
         const char* const frames[] = {"rotor"};
         const char* const variables[] = {"velocity"};
         return gu_set_cell_zone_recipes("/c", frames, variables, 1, nullptr, nullptr, 0);
     }, true},
    {"gu_computed_array (first read)", [] { makeZones(); declare(); }, readVariant, false},
    {"gu_list", [] { makeZones(); declare(); }, listRecipes, true},
    {"gu_frame_set", makeZones, [] { return gu_frame_set("added", identity, origin); }, true},
    {"gu_catalogue", makeZones, [] { return gu_catalogue("/c", "pressure", "Scalar", "Real", "Pressure"); }, true},
    {"gu_set_strings", makeZones, [] {
         const char* const zones[] = {"/a/zone/with/a/long/path", "/another/zone/with/a/long/path"};
         return gu_set_strings("/face-zones", zones, 2);
     }, true},
};

// GoogleTest would otherwise name each case by the struct's bytes.
void PrintTo(const Call& c, std::ostream* os) { *os << c.label; }

class CAllocationFailure : public ::testing::TestWithParam<Call> {};

TEST_P(CAllocationFailure, ReturnsNoMemoryAndLeaksNothing) {
    const Call& c = GetParam();
    const long points = sweepOnce(c, false);
    EXPECT_GT(points, 0) << c.label << " allocates nothing: the sweep tried no point";
    if (c.persistentToo && !HasFailure()) {
        EXPECT_EQ(sweepOnce(c, true), points) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, CAllocationFailure, ::testing::ValuesIn(calls),
                         [](const ::testing::TestParamInfo<Call>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p && *p != ' '; ++p)
                                 if (*p != '_') name += *p;
                             return name;
                         });

}  // namespace
