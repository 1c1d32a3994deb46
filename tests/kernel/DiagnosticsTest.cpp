// Stack traces and demangled type names.
#include "KernelTestSupport.h"

#include <Kernel/internal/StackTraceText.h>

// Exported and not inlined, so that it shows in the trace by name (a Windows
// program names only what its export table holds).
#if defined(_WIN32)
__declspec(dllexport)
#endif
#if defined(__GNUC__)
[[gnu::noinline, gnu::visibility("default")]]
#endif
std::string traceFromNamedFunction();
std::string traceFromNamedFunction() { return StackTrace::print(); }

namespace {

TEST(StackTrace, NamesTheCallersReadably) {
    const std::string trace = traceFromNamedFunction();
#if defined(__GLIBC__)
    EXPECT_EQ(trace.rfind("\nStack trace:\n  #0 ", 0), 0u) << trace;
    EXPECT_NE(trace.find("traceFromNamedFunction"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("_Z"), std::string::npos) << "mangled names left:\n" << trace;
#elif defined(_WIN32)
    // The exported function, by its readable name.
    EXPECT_EQ(trace.rfind("\nStack trace:\n  #0 traceFromNamedFunction", 0), 0u) << trace;
    EXPECT_EQ(trace.find("_Z"), std::string::npos) << "mangled names left:\n" << trace;
#else
    GTEST_SKIP() << "no stack trace on this platform: \"" << trace << '"';
#endif
}

// A database error's trace shows no frame of the trace's own. (Under
// AddressSanitizer the innermost frame is the sanitizer's interceptor of the
// stack walk; the trace's own frames were shown after it.) On Windows the
// first frame names the exported kernel function that threw.
TEST(StackTrace, DatabaseErrorShowsNoFrameOfTheTracesOwn) {
    std::string text;
    try {
        Database().changeDir("/no-such-directory");
    } catch (const Database::NotFound& e) {
        text = e.what();
    }
#if defined(__GLIBC__)
    const char* function = "";  // glibc may name only the function's cold part, which has no dynamic symbol
#elif defined(_WIN32)
    const char* function = "Database::changeDir(";
#else
    const char* function = nullptr;
#endif
    if (function == nullptr) GTEST_SKIP() << "no stack on this platform";
    const std::string head = "\nStack trace:\n  #0 ";
    const std::size_t trace = text.find(head);
    ASSERT_NE(trace, std::string::npos) << text;
    const std::size_t start = trace + head.size();
    const std::string first = text.substr(start, text.find('\n', start) - start);
    EXPECT_NE(first.find(function), std::string::npos) << text;
    EXPECT_EQ(text.find("StackTrace::print"), std::string::npos) << text;
    EXPECT_EQ(text.find("NotFound::NotFound"), std::string::npos) << text;
}

// The trace text from captured frames, the same on every platform.
struct TraceCase {
    const char* what;
    std::vector<kernel::internal::StackFrame> frames;
    std::string text;
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.what; }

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
        // A sanitizer's interceptor of the stack walk stands innermost.
        TraceCase{"FramesBeforeTheCaptureLeftOut",
                  {{"__interceptor_backtrace", "libasan.so.8"},
                   {"StackTrace::print[abi:cxx11]()", "libk.so"},
                   {"Database::NotFound::NotFound(a, b)", "libk.so"},
                   {"", "libk.so"},
                   {"host::read()", "app"}},
                  "\nStack trace:\n  #0 host::read()"},
        // Where the platform names no function (a DLL's unexported ones),
        // the offset in the module says where.
        TraceCase{"UnnamedFrameShowsItsOffsetWhenKnown",
                  {{"StackTrace::print[abi:cxx11]()", "GeomUtilKernel.dll", 0x10},
                   {"", "GeomUtil.dll", 0x1a2b},
                   {"main", "host.exe", 0x99}},
                  "\nStack trace:\n  #0 [GeomUtil.dll+0x1a2b]\n  #1 main"},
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
