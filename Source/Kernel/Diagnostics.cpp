// Stack traces and demangling. The platform code lives here alone.
#include <Kernel/Diagnostics.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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

#if defined(KERNEL_HAVE_EXECINFO)
// Whether a stack line is this file's own or an exception constructor's.
bool isOwnFrame(const std::string& line) {
    for (const char* own : {"StackTrace::print", "Database::Exception::Exception(", "Database::NotFound::NotFound(",
                            "Database::WrongType::WrongType(", "Database::LengthError::LengthError("})
        if (line.find(own) != std::string::npos) return true;
    return false;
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
    std::string text = "\nStack trace:";
    int shown = 0;
    bool leading = true;
    for (int i = 0; i < count; ++i) {
        std::string line = symbols.get()[i];
        // glibc writes "module(mangled+0x1f) [0x...]": show the function readably.
        const std::size_t open = line.find('(');
        const std::size_t plus = line.find('+', open);
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
#  if defined(KERNEL_HAVE_CXXABI)
            const std::string mangled = line.substr(open + 1, plus - open - 1);
            if (std::string name = demangle(mangled.c_str()); !name.empty())
                line = line.substr(0, open + 1) + name + line.substr(plus);
#  endif
        }
        // The trace starts where the caller is: this function and the
        // constructors of the database's exceptions are left out.
        if (leading && isOwnFrame(line)) continue;
        leading = false;
        text += "\n  #" + std::to_string(shown++) + ' ' + line;
    }
    return text;
#else
    return {};
#endif
}
