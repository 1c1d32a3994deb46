// The text of a captured call stack.
#include <Kernel/internal/StackTraceText.h>

#include <cstdio>
#include <string_view>

namespace kernel::internal {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The capture itself and the constructors of the exceptions it is made for.
bool isCapture(const std::string& function) {
    for (const char* own : {"StackTrace::print", "Database::Exception::Exception(", "Database::NotFound::NotFound(",
                            "Database::WrongType::WrongType(", "Database::LengthError::LengthError("})
        if (contains(function, own)) return true;
    return false;
}

// Frames that sit between the caller and the failure on every path, so they
// tell the caller nothing: the path lookup under find/get and the
// evaluator's compiled core. The caller's own find, get or getComputedArray
// call stays, as the line the trace starts at.
bool isMachinery(const std::string& function) {
    for (const char* prefix : {"kernel::internal::", "Database::lookup(", "Database::tableSearch(", "Database::findData(",
                               "Database::findDir("})
        if (startsWith(function, prefix)) return true;
    for (const char* runtime : {"__libc_start_main", "__libc_start_call_main", "_start"})
        if (function == runtime) return true;
    return false;
}

std::string shortened(std::string function) {
    static constexpr std::string_view longName =
        "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    for (std::size_t at = function.find(longName); at != std::string::npos; at = function.find(longName, at))
        function.replace(at, longName.size(), "std::string");
    return function;
}

// "+0x1a2b", or "" for an offset not known.
std::string offsetText(std::uintptr_t offset) {
    if (offset == 0) return {};
    char text[2 + 2 * sizeof offset + 2];
    std::snprintf(text, sizeof text, "+0x%llx", static_cast<unsigned long long>(offset));
    return text;
}

}  // namespace

std::string stackTraceText(const std::vector<StackFrame>& frames) {
    // The trace starts below the capture's own frames, and below anything
    // that called the platform's stack walk on the capture's behalf (such as
    // a sanitizer's interceptor, innermost of all). The capture runs in the
    // kernel's own module: its unnamed frames there are the kernel's
    // internals.
    std::size_t first = 0;
    std::string kernelModule = frames.empty() ? std::string() : frames.front().module;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (isCapture(frames[i].function)) {
            if (first == 0) kernelModule = frames[i].module;
            first = i + 1;
        } else if (first != 0) {
            break;
        }
    }
    std::string text;
    int shown = 0;
    std::string lastUnnamedModule;
    for (std::size_t i = first; i < frames.size() && shown < stackTraceLines; ++i) {
        const StackFrame& frame = frames[i];
        if (isMachinery(frame.function)) continue;
        std::string line;
        if (frame.function.empty()) {
            // A run of unnamed frames in one module says only which module.
            if (frame.module.empty() || frame.module == lastUnnamedModule || frame.module == kernelModule ||
                startsWith(frame.module, "libc.so"))
                continue;
            lastUnnamedModule = frame.module;
            line = "[" + frame.module + offsetText(frame.offset) + "]";
        } else {
            lastUnnamedModule.clear();
            line = shortened(frame.function);
        }
        text += "\n  #" + std::to_string(shown++) + ' ' + line;
    }
    return text.empty() ? text : "\nStack trace:" + text;
}

}  // namespace kernel::internal
