/// @file
/// Diagnostics: readable call stacks and type names.
///
/// Both depend on what the platform offers; where it offers nothing the
/// stack trace is empty and type names are passed through unchanged.
#pragma once

#include <Kernel/Export.h>

#include <string>

/// The current call stack as text, for the database's exception messages.
struct KERNEL_API StackTrace {
    /// Text of the current call stack, one demangled frame a line, each line
    /// starting with "\n" (so it can be appended to a message directly);
    /// "" where the platform gives no stack. A frame whose function its
    /// module does not export reads "[module+0xoffset]" (on Linux the offset
    /// of the call in the file, for addr2line).
    static std::string print();
};

/// Readable type names from the platform's names, for TypeName.
struct KERNEL_API TypeDemangle {
    /// A readable, stable name for the platform's type name `mangled`, such
    /// as "Vector<double, 3>" for the mangled name of Vector<double,3>;
    /// `mangled` itself when it cannot be demangled.
    std::string operator()(const char* mangled) const;
};
