// Stack traces and demangled type names.
#include "KernelTestSupport.h"

#include <Kernel/internal/StackTraceText.h>

// Exported and not inlined, so that it shows in the trace by name.
#if defined(__GNUC__)
[[gnu::noinline, gnu::visibility("default")]]
#endif
std::string traceFromNamedFunction();
std::string traceFromNamedFunction() { return StackTrace::print(); }

namespace {

TEST(StackTrace, NamesTheCallersReadably) {
    const std::string trace = traceFromNamedFunction();
#if !defined(__GLIBC__)
    GTEST_SKIP() << "no stack trace on this platform: \"" << trace << '"';
#endif
    EXPECT_EQ(trace.rfind("\nStack trace:\n  #0 ", 0), 0u) << trace;
    EXPECT_NE(trace.find("traceFromNamedFunction"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("_Z"), std::string::npos) << "mangled names left:\n" << trace;
}

// The trace text from captured frames, the same on every platform.
struct TraceCase {
    const char* what;
    std::vector<kernel::internal::StackFrame> frames;
    std::string text;
};

class StackTraceText : public ::testing::TestWithParam<TraceCase> {};

TEST_P(StackTraceText, ShowsTheCallersOnly) {
    EXPECT_EQ(kernel::internal::stackTraceText(GetParam().frames), GetParam().text);
}

const std::string longString = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";

INSTANTIATE_TEST_SUITE_P(
    Cases, StackTraceText,
    ::testing::Values(
        TraceCase{"Nothing", {}, ""},
        TraceCase{"OnlyTheCapture",
                  {{"StackTrace::print[abi:cxx11]()", "libk.so"}, {"Database::NotFound::NotFound(a, b)", "libk.so"}},
                  ""},
        TraceCase{"MachineryAndRuntimeLeftOut",
                  {{"StackTrace::print[abi:cxx11]()", "libk.so"},
                   {"Database::Exception::Exception(a)", "libk.so"},
                   {"", "libk.so"},
                   {"Database::lookup(a) const", "app"},
                   {"kernel::internal::getComputedArrayImpl(a)", "libk.so"},
                   {"unsigned long& Database::get<unsigned long>(" + longString + " const&)", "app"},
                   {"main", "app"},
                   {"", "libc.so.6"},
                   {"__libc_start_main", "libc.so.6"},
                   {"_start", "app"}},
                  "\nStack trace:\n  #0 unsigned long& Database::get<unsigned long>(std::string const&)\n  #1 main"},
        TraceCase{"UnnamedFramesShowTheirModuleOnce",
                  {{"StackTrace::print[abi:cxx11]()", "libk.so"},
                   {"", "libgeom.so.0"},
                   {"", "libgeom.so.0"},
                   {"", "libk.so"},
                   {"host::read()", "app"},
                   {"", "app"},
                   {"main", "app"}},
                  "\nStack trace:\n  #0 [libgeom.so.0]\n  #1 host::read()\n  #2 [app]\n  #3 main"},
        TraceCase{"AtMostFourLines",
                  {{"StackTrace::print[abi:cxx11]()", "libk.so"},
                   {"f1()", "app"},
                   {"f2()", "app"},
                   {"f3()", "app"},
                   {"f4()", "app"},
                   {"f5()", "app"}},
                  "\nStack trace:\n  #0 f1()\n  #1 f2()\n  #2 f3()\n  #3 f4()"}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.what); });

TEST(TypeDemangle, ReadableAndStable) {
    const TypeDemangle demangle;
    EXPECT_EQ(demangle(typeid(int).name()), "int");
#if defined(__GNUG__)
    EXPECT_EQ(demangle(typeid(Real).name()), "Vector<double, 3>");
    EXPECT_EQ(demangle(typeid(Complex).name()), "Vector<std::complex<double>, 3>");
    EXPECT_EQ(demangle("not a mangled name"), "not a mangled name");
#else
    // The platform's own names, the class-key dropped.
    EXPECT_EQ(demangle(typeid(Real).name()), "Vector<double,3>");
    EXPECT_EQ(demangle("struct Vector<double,3>"), "Vector<double,3>");
#endif
    EXPECT_EQ(demangle(nullptr), "");
}

}  // namespace
