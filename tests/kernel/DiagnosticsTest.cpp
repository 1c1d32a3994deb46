// Stack traces and demangled type names.
#include "KernelTestSupport.h"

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
    // Module and offset, then the exported function: "kernel.exe+0x1a2b traceFromNamedFunction[abi:cxx11]()+0x1f".
    EXPECT_EQ(trace.rfind("\nStack trace:\n  #0 kernel.exe+0x", 0), 0u) << trace;
    EXPECT_NE(trace.find(" traceFromNamedFunction"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("_Z"), std::string::npos) << "mangled names left:\n" << trace;
#else
    GTEST_SKIP() << "no stack trace on this platform: \"" << trace << '"';
#endif
}

// A database error thrown inside the kernel library starts its trace in that
// library, with no frame of the trace's own. (Under AddressSanitizer the
// innermost frame is the sanitizer's interceptor of the stack walk; the
// trace's own frames were shown after it.) On Windows the frame also names
// the exported function (glibc may see only the function's cold part, which
// has no dynamic symbol).
TEST(StackTrace, DatabaseErrorNamesTheKernelFunction) {
    std::string text;
    try {
        Database().changeDir("/no-such-directory");
    } catch (const Database::NotFound& e) {
        text = e.what();
    }
#if defined(__GLIBC__)
    const char* kernelModule = "libGeomUtilKernel.so";
    const char* function = "";
#elif defined(_WIN32)
    const char* kernelModule = "GeomUtilKernel.dll+0x";
    const char* function = " Database::changeDir(";
#else
    const char* kernelModule = nullptr;
    const char* function = "";
#endif
    if (kernelModule == nullptr) GTEST_SKIP() << "no stack on this platform";
    const std::string head = "\nStack trace:\n  #0 ";
    const std::size_t trace = text.find(head);
    ASSERT_NE(trace, std::string::npos) << text;
    const std::size_t start = trace + head.size();
    const std::string first = text.substr(start, text.find('\n', start) - start);
    EXPECT_NE(first.find(kernelModule), std::string::npos) << text;
    EXPECT_NE(first.find(function), std::string::npos) << text;
    EXPECT_EQ(text.find("StackTrace::print"), std::string::npos) << text;
    EXPECT_EQ(text.find("NotFound::NotFound"), std::string::npos) << text;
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
