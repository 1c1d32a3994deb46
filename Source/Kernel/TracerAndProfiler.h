/// @file
/// The scope tracer and profiler (kernel::tracer::TracerAndProfiler).
#pragma once

#include <Kernel/Export.h>

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace kernel::tracer {

/// The scope tracer and profiler.
///
/// A TracerAndProfiler object spans a traced call. The tracer is off by
/// default, and then a traced scope costs one relaxed load of a flag. When a
/// host switches it on with enable(true), every scope adds one call and its
/// duration to the record of its function (name, file, line), and report()
/// prints the records by total time, largest first. A scope constructed with
/// `trace` true also writes an indented "enter" line and a "leave" line to
/// std::clog while the tracer is on.
///
/// Records are shared process state guarded by a mutex; scopes may run on
/// any thread.
class KERNEL_API TracerAndProfiler {
public:
    /// Opens a scope of `function` in `file` at `line`; `text` is written
    /// after the name on the trace lines.
    TracerAndProfiler(bool trace, const char* function, const char* file, int line, const std::string& text)
        : _record(nullptr), _start(0), _trace(false) {
        if (_enabled.load(std::memory_order_relaxed)) begin(trace, function, file, line, text);
    }
    TracerAndProfiler(const TracerAndProfiler&) = delete;
    TracerAndProfiler& operator=(const TracerAndProfiler&) = delete;
    /// Closes the scope: adds its duration to its record.
    ~TracerAndProfiler() {
        if (_record != nullptr) end();
    }

    /// Switches recording on or off (off at start). Scopes already open when
    /// it is switched on are not recorded.
    static void enable(bool on) noexcept;
    /// Whether recording is on.
    static bool enabled() noexcept { return _enabled.load(std::memory_order_relaxed); }
    /// Writes one line per traced function: calls, total and mean time,
    /// function, file and line, the largest total time first.
    static void report(std::ostream& os);
    /// Sets every record back to no calls.
    static void reset() noexcept;

    struct Record;

private:
    void begin(bool trace, const char* function, const char* file, int line, const std::string& text) noexcept;
    void end() noexcept;

    static std::atomic<bool> _enabled;

    Record* _record;
    std::int64_t _start;
    bool _trace;
};

}  // namespace kernel::tracer
