// Diagnostics: readable call stacks and type names.
//
// TODO(kernel): definitions.
#pragma once

#include <Kernel/Export.h>

#include <string>

struct KERNEL_API StackTrace {
    /// Text of the current call stack.
    static std::string print();
};

struct KERNEL_API TypeDemangle {
    /// A readable, stable name for the platform's type name `mangled`.
    std::string operator()(const char* mangled) const;
};
