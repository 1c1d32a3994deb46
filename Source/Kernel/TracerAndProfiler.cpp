// Records of the scope tracer.
#include <Kernel/TracerAndProfiler.h>

#include <Runtime/StandardStreams.h>

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <ostream>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace kernel::tracer {

/// Calls and total time of one traced function.
struct TracerAndProfiler::Record {
    std::string function;
    std::string file;
    int line = 0;
    std::uint64_t calls = 0;
    std::int64_t nanoseconds = 0;
};

// Decides only whether a new scope calls begin(); the mutex orders the records, so relaxed access
// is enough. A scope opened while it was true still records itself after it turns false, because
// the destructor looks at _record alone.
std::atomic<bool> TracerAndProfiler::_enabled{false};

namespace {

using Key = std::tuple<std::string, std::string, int>;

// Records are never erased (reset() zeroes them), so open scopes may keep
// pointers to them.
struct Records {
    std::mutex mutex;
    std::map<Key, TracerAndProfiler::Record> byKey;
};

Records& records() {
    static Records* shared = new Records;  // lives to the end: scopes may close during exit
    return *shared;
}

// Counts the recorded scopes open on this thread, logged or not, so an unlogged scope still
// indents the logged ones inside it.
thread_local int t_depth = 0;

std::int64_t now() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void TracerAndProfiler::enable(bool on) noexcept { _enabled.store(on, std::memory_order_relaxed); }

void TracerAndProfiler::begin(bool trace, const char* function, const char* file, int line,
                              const std::string& text) noexcept {
    try {
        Records& shared = records();
        std::lock_guard lock(shared.mutex);
        Key key{function != nullptr ? function : "", file != nullptr ? file : "", line};
        auto [it, added] = shared.byKey.try_emplace(std::move(key));
        if (added) {
            // Taken from the stored key, since the local one has been moved from.
            it->second.function = std::get<0>(it->first);
            it->second.file = std::get<1>(it->first);
            it->second.line = line;
        }
        _record = &it->second;
        if (trace) {
            _trace = true;
            runtime::standardLog() << std::string(static_cast<std::size_t>(2 * t_depth), ' ') << "enter "
                                   << it->second.function << (text.empty() ? "" : " ") << text << '\n';
        }
    } catch (...) {
        // Tracing must never make the traced call fail: this scope goes unrecorded.
        _record = nullptr;
        return;
    }
    // Skipped when the scope goes unrecorded, as the destructor then skips end() too: each
    // increment keeps its matching decrement.
    ++t_depth;
    // Read last, so that the lookup and the log line are not timed.
    _start = now();
}

void TracerAndProfiler::end() noexcept {
    // Read before the lock is taken, so waiting for it is not counted; time spent in nested scopes
    // is.
    const std::int64_t elapsed = now() - _start;
    // Lowered before the leave line is written so that it lines up with the enter line: at depth 1
    // begin() indents by 2 spaces and moves to 2, and here 2 becomes 1 again.
    --t_depth;
    Records& shared = records();
    std::lock_guard lock(shared.mutex);
    ++_record->calls;
    _record->nanoseconds += elapsed;
    if (_trace) {
        try {
            runtime::standardLog() << std::string(static_cast<std::size_t>(2 * t_depth), ' ') << "leave "
                                   << _record->function << '\n';
        } catch (...) {
        }
    }
}

void TracerAndProfiler::report(std::ostream& os) {
    std::vector<Record> sorted;
    {
        Records& shared = records();
        std::lock_guard lock(shared.mutex);
        // Copied under the lock, so sorting and printing hold up no scope. Leaving out records
        // without calls also keeps the mean from dividing by zero.
        for (const auto& [key, record] : shared.byKey)
            if (record.calls != 0) sorted.push_back(record);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Record& a, const Record& b) { return a.nanoseconds > b.nanoseconds; });
    const auto flags = os.flags();
    const auto precision = os.precision();
    os << std::setw(10) << "calls" << std::setw(14) << "total [ms]" << std::setw(14) << "mean [us]"
       << "  function (file:line)\n";
    os << std::fixed << std::setprecision(3);
    // 3 calls totalling 1,500,000 ns print as 1.500 ms and a mean of 500.000 us.
    for (const Record& r : sorted)
        os << std::setw(10) << r.calls << std::setw(14) << static_cast<double>(r.nanoseconds) / 1e6 << std::setw(14)
           << static_cast<double>(r.nanoseconds) / 1e3 / static_cast<double>(r.calls) << "  " << r.function << " ("
           << r.file << ':' << r.line << ")\n";
    os.flags(flags);
    os.precision(precision);
}

// A scope open across the reset keeps a valid record pointer and later adds its whole duration,
// including the part before the reset.
void TracerAndProfiler::reset() noexcept {
    Records& shared = records();
    std::lock_guard lock(shared.mutex);
    for (auto& [key, record] : shared.byKey) {
        record.calls = 0;
        record.nanoseconds = 0;
    }
}

}  // namespace kernel::tracer
