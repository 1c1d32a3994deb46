// Stack traces and demangled type names.
#include "KernelTestSupport.h"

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
