// The status of every kind of exception at the boundary, including those a
// C host cannot provoke on purpose (ArrayMemoryError, the other thread's
// refusal, a kind added later to the database's errors, an unknown throw),
// and the text kept as the thread's last error.
#include "Boundary.h"

#include <GeomUtil/FrameErrors.h>
#include <Kernel/Kernel.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// A kind of the database's errors that the boundary does not name.
class OtherDatabaseError : public Database::Exception {
public:
    OtherDatabaseError() : Database::Exception("Other: text") {}
};

struct Thrown {
    const char* label;
    std::function<void()> raise;
    gu_status status;
    std::string text;  // the last error begins with it
};

const Thrown kinds[] = {
    {"NotFound", [] { throw Database::NotFound("/z", "find: /z/a"); }, GU_NOT_FOUND, "Exception: NotFound: find: /z/a at /z"},
    {"WrongType", [] { throw Database::WrongType("/z", "d"); }, GU_WRONG_TYPE, "Exception: WrongType: d at /z"},
    {"LengthError", [] { throw Database::LengthError("get: /z/a", 10, 8); }, GU_LENGTH_ERROR,
     "Exception:  LengthError: get: /z/a Expected: 10 Found: 8"},
    {"OtherDatabaseError", [] { throw OtherDatabaseError(); }, GU_DATABASE_ERROR, "Exception: Other: text"},
    {"ArrayMemoryError", [] { throw ArrayMemoryError("Source/Kernel/Containers/DataArrayMethods", 149); },
     GU_ARRAY_MEMORY_ERROR, "ArrayMemoryError: Source/Kernel/Containers/DataArrayMethods(149)"},
    {"RecursiveDependency", [] { throw ArrayTracer::RecursiveDependency(""); }, GU_RECURSIVE_DEPENDENCY,
     "RecursiveDependency: "},
    {"FrameNotRegistered", [] { throw geomutil::FrameNotRegistered("ghost", "/z", "centroid-frame-ghost"); },
     GU_FRAME_NOT_REGISTERED, "invalid map<K, T> key"},
    {"out_of_range", [] { throw std::out_of_range("invalid map<K, T> key"); }, GU_OUT_OF_RANGE,
     "invalid map<K, T> key"},
    {"invalid_argument", [] { throw std::invalid_argument("bad"); }, GU_INVALID_ARGUMENT, "bad"},
    {"length_error", [] { throw std::length_error("vector::reserve"); }, GU_INVALID_ARGUMENT, "vector::reserve"},
    {"logic_error", [] { throw std::logic_error("another thread evaluates"); }, GU_LOGIC_ERROR,
     "another thread evaluates"},
    {"bad_alloc", [] { throw std::bad_alloc(); }, GU_NO_MEMORY, "std::bad_alloc"},
    {"bad_array_new_length", [] { throw std::bad_array_new_length(); }, GU_NO_MEMORY, "std::bad_array_new_length"},
    {"runtime_error", [] { throw std::runtime_error("other"); }, GU_ERROR, "other"},
    {"not an exception", [] { throw 42; }, GU_ERROR, "unknown exception"},
};

// GoogleTest would otherwise name each case by the struct's bytes.
void PrintTo(const Thrown& k, std::ostream* os) { *os << k.label; }

class Boundary : public ::testing::TestWithParam<Thrown> {};

TEST_P(Boundary, GivesTheKindsStatusAndText) {
    const Thrown& k = GetParam();
    EXPECT_EQ(geomutil::capi::guarded(k.raise), k.status) << k.label;
    const std::string last = gu_last_error();
    EXPECT_EQ(last.substr(0, k.text.size()), k.text) << k.label;
    // Only the database's kinds carry a stack trace after their text.
    if (k.text.rfind("Exception: ", 0) != 0) {
        EXPECT_EQ(last, k.text) << k.label;
    }
    const std::string advice = gu_last_error_advice();
    EXPECT_EQ(advice.find("ghost") != std::string::npos, k.status == GU_FRAME_NOT_REGISTERED) << advice;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Boundary, ::testing::ValuesIn(kinds), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.label; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

TEST(BoundaryLastError, IsKeptPerThread) {
    geomutil::capi::fail(GU_ERROR, "on the main thread");
    std::thread([] {
        EXPECT_STREQ(gu_last_error(), "");
        geomutil::capi::fail(GU_ERROR, "on another thread");
        EXPECT_STREQ(gu_last_error(), "on another thread");
    }).join();
    EXPECT_STREQ(gu_last_error(), "on the main thread");
}

}  // namespace
