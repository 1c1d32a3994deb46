// Internal: how a captured call stack becomes the text that the database's
// exceptions end with. The capture is the platform's (Diagnostics.cpp); the
// text is the same everywhere.
//
// Not installed; exported from the kernel only so that its tests can reach it.
#pragma once

#include <Kernel/Export.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kernel::internal {

/// One captured frame: the readable function name ("" when the platform has
/// none, as for functions local to a file), the module it lies in and,
/// where the platform names no function without it, the offset in that
/// module (0: not known).
struct StackFrame {
    std::string function;
    std::string module;
    std::uintptr_t offset = 0;
};

/// Frames a trace shows at most: the caller's own and a few above it. The
/// deeper frames (the host's main, the runtime) say nothing about the error.
inline constexpr int stackTraceLines = 4;

/// The trace text of `frames`, innermost first: "\nStack trace:" and one
/// line "\n  #i function" per frame shown, or "" when none is left. Left
/// out: the frames of the capture and of the exception constructors at the
/// top, the kernel's own lookup and evaluation machinery (named, or unnamed
/// in the module of the first frame, the capture's), and the C runtime.
/// Unnamed frames elsewhere show their module (and offset, when known), one
/// line for a run of them in one module. Standard string types are written std::string.
KERNEL_API std::string stackTraceText(const std::vector<StackFrame>& frames);

}  // namespace kernel::internal
