// The scope tracer: off by default, records calls and time when on.
#include "KernelTestSupport.h"

#include <sstream>

namespace {

using kernel::tracer::TracerAndProfiler;

// The scope object lives just as long as the call, so each call made while tracing is on counts
// once under its `line`.
void traced(int line) { TracerAndProfiler scope(false, "traced", "tests/kernel/TracerAndProfilerTest", line, ""); }

// The tracer's switch and records are static, shared by the whole process, so the fixture clears
// them around each test.
class Tracer : public ::testing::Test {
protected:
    void SetUp() override { TracerAndProfiler::reset(); }
    void TearDown() override {
        // A switch left on would break the test that expects tracing to be off at its start.
        TracerAndProfiler::enable(false);
        TracerAndProfiler::reset();
    }
    static std::string report() {
        std::ostringstream out;
        TracerAndProfiler::report(out);
        return out.str();
    }
    /// The "calls" column (the first) of the report's line for `record`
    /// ("function (file:line)", the line's end); empty when no line ends so.
    static std::string callsOf(const std::string& text, const std::string& record) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // The size test comes first because the unsigned subtraction would wrap on a line
            // shorter than `record`.
            if (line.size() < record.size() || line.compare(line.size() - record.size(), record.size(), record) != 0)
                continue;
            std::istringstream fields(line);
            std::string calls;
            fields >> calls;
            return calls;
        }
        return {};
    }
};

TEST_F(Tracer, OffByDefaultRecordsNothing) {
    EXPECT_FALSE(TracerAndProfiler::enabled());
    traced(10);
    const std::string text = report();
    EXPECT_EQ(text.find("traced"), std::string::npos) << text;
}

TEST_F(Tracer, CountsCallsPerFunctionAndSortsByTotalTime) {
    TracerAndProfiler::enable(true);
    for (int i = 0; i < 3; ++i) traced(10);
    traced(20);  // another line: another record
    {
        TracerAndProfiler slow(false, "slow", "file", 1, "");
        // Being volatile keeps the loop from being optimized away, so this scope outlasts the
        // short `traced` calls together.
        volatile double sink = 0;
        for (int i = 0; i < 2000000; ++i) sink = sink + 1.0;
    }
    TracerAndProfiler::enable(false);
    traced(10);  // not recorded
    const std::string text = report();
    // The two leading spaces keep a longer function name that merely ends in "traced" from
    // matching.
    EXPECT_EQ(callsOf(text, "  traced (tests/kernel/TracerAndProfilerTest:10)"), "3") << text;
    EXPECT_EQ(callsOf(text, "  traced (tests/kernel/TracerAndProfilerTest:20)"), "1") << text;
    EXPECT_EQ(callsOf(text, "  slow (file:1)"), "1") << text;
    EXPECT_LT(text.find("slow (file:1)"), text.find("traced ("));  // largest total first
    TracerAndProfiler::reset();
    EXPECT_EQ(report().find("traced"), std::string::npos);
}

TEST_F(Tracer, TraceLinesGoToTheLog) {
    TracerAndProfiler::enable(true);
    std::ostringstream log;
    // `std::clog` is global: its old buffer must be put back before `log` is destroyed.
    std::streambuf* old = std::clog.rdbuf(log.rdbuf());
    {
        // Locals are destroyed in reverse order, so `inner` leaves before `outer`, both while the
        // log is still redirected.
        TracerAndProfiler outer(true, "outer", "f", 1, "zone 3");
        TracerAndProfiler inner(true, "inner", "f", 2, "");
    }
    std::clog.rdbuf(old);
    EXPECT_EQ(log.str(), "enter outer zone 3\n  enter inner\n  leave inner\nleave outer\n");
}

}  // namespace
