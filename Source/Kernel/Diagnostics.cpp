// Stack traces and demangling. The platform code lives here alone.
#include <Kernel/Diagnostics.h>
#include <Kernel/internal/StackTraceText.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__GNUG__)
#  include <cxxabi.h>
#  define KERNEL_HAVE_CXXABI 1
#endif
#if defined(__GLIBC__) || defined(__APPLE__)
#  include <execinfo.h>
#  define KERNEL_HAVE_EXECINFO 1
#endif

namespace {

#if defined(KERNEL_HAVE_CXXABI)
// The demangled text of `mangled`, or "" when it is not a mangled name.
std::string demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string();
}
#endif

}  // namespace

std::string TypeDemangle::operator()(const char* mangled) const {
    if (mangled == nullptr) return {};
#if defined(KERNEL_HAVE_CXXABI)
    if (std::string text = demangle(mangled); !text.empty()) return text;
    return mangled;
#else
    // Names such as "struct Vector<double,3>": drop the class-key.
    std::string text = mangled;
    for (const char* key : {"class ", "struct "})
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.erase(at, std::strlen(key));
    return text;
#endif
}

std::string StackTrace::print() {
#if defined(KERNEL_HAVE_EXECINFO)
    constexpr int maxFrames = 64;
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    if (!symbols) return {};
    std::vector<kernel::internal::StackFrame> captured;
    for (int i = 0; i < count; ++i) {
        // glibc writes "module(mangled+0x1f) [0x...]": keep the module's file
        // name and the function, readably.
        const std::string line = symbols.get()[i];
        const std::size_t open = line.find('(');
        const std::size_t plus = line.find('+', open);
        kernel::internal::StackFrame frame;
        const std::string module = line.substr(0, open);
        const std::size_t slash = module.find_last_of('/');
        frame.module = slash == std::string::npos ? module : module.substr(slash + 1);
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            frame.function = line.substr(open + 1, plus - open - 1);
#  if defined(KERNEL_HAVE_CXXABI)
            if (std::string name = demangle(frame.function.c_str()); !name.empty()) frame.function = name;
#  endif
        }
        captured.push_back(std::move(frame));
    }
    return kernel::internal::stackTraceText(captured);
#else
    return {};
#endif
}
