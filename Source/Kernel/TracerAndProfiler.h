// The scope tracer.
//
// TODO(kernel): definitions; off by default and then nearly free.
#pragma once

#include <Kernel/Export.h>

#include <iosfwd>
#include <string>

namespace kernel::tracer {

class KERNEL_API TracerAndProfiler {
public:
    TracerAndProfiler(bool trace, const char* function, const char* file, int line, const std::string& text);
    TracerAndProfiler(const TracerAndProfiler&) = delete;
    TracerAndProfiler& operator=(const TracerAndProfiler&) = delete;
    ~TracerAndProfiler();
};

}  // namespace kernel::tracer
