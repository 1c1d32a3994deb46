// Texts and catch behaviour of the database's exceptions.
#include "KernelTestSupport.h"

#include <functional>

namespace {

// The exception is made by a callable, not stored, because the test throws it twice and catches it
// by different types.
struct ErrorCase {
    const char* label;
    std::function<void()> raise;
    std::string text;  // the complete text up to the stack trace
    bool isDatabaseException;
    bool hasTrace;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Failures then show the label instead of raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

class DatabaseErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DatabaseErrors, TextAndCatchAndCopy) {
    const ErrorCase& c = GetParam();
    try {
        c.raise();
        FAIL() << "nothing thrown";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        // Where no stack trace is available the heading is missing too, and the expected suffix
        // becomes empty.
        const std::string trace = StackTrace::print().empty() ? "" : "\nStack trace:";
        if (c.hasTrace) {
            // This has to be an ASSERT: a text shorter than expected would make the next substr
            // throw std::out_of_range.
            ASSERT_EQ(text.substr(0, c.text.size()), c.text);
            EXPECT_EQ(text.substr(c.text.size(), trace.size()), trace);
        } else {
            EXPECT_EQ(text, c.text);
        }
        // ArrayMemoryError and RecursiveDependency stand outside Database::Exception, so a handler
        // for that base does not catch them.
        EXPECT_EQ(dynamic_cast<const Database::Exception*>(&e) != nullptr, c.isDatabaseException);
    }
    // A copy made by the runtime keeps the text.
    try {
        c.raise();
    } catch (const Database::Exception& e) {
        // The copy has the base type, so what() must give the full text without the derived part.
        const Database::Exception copy = e;
        EXPECT_STREQ(copy.what(), e.what());
    } catch (const ArrayMemoryError& e) {
        const ArrayMemoryError copy = e;
        EXPECT_STREQ(copy.what(), e.what());
    } catch (const ArrayTracer::RecursiveDependency& e) {
        const ArrayTracer::RecursiveDependency copy = e;
        EXPECT_STREQ(copy.what(), e.what());
    }
}

// Labels become part of the test names, so they must be unique and hold just letters and digits.
// Expected texts are exact, down to the two spaces before LengthError.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, DatabaseErrors,
    ::testing::Values(
        ErrorCase{"NotFound", [] { throw Database::NotFound("/", "D"); }, "Exception: NotFound: D at /", true, true},
        ErrorCase{"WrongType", [] { throw Database::WrongType("/z/", "find<int>: x"); },
                  "Exception: WrongType: find<int>: x at /z/", true, true},
        ErrorCase{"LengthError", [] { throw Database::LengthError("D", 10, 8); },
                  "Exception:  LengthError: D Expected: 10 Found: 8", true, true},
        ErrorCase{"ArrayMemoryError", [] { throw ArrayMemoryError("F", 149); }, "ArrayMemoryError: F(149)", false,
                  false},
        ErrorCase{"ArrayMemoryErrorNegativeLine", [] { throw ArrayMemoryError("F", -3); }, "ArrayMemoryError: F(-3)",
                  false, false},
        ErrorCase{"RecursiveDependency", [] { throw ArrayTracer::RecursiveDependency(""); }, "RecursiveDependency: ",
                  false, false}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

}  // namespace
