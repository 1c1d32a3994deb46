// Every allocation of a read, failed in turn: each failing read must leave
// the store as it was (reference counts, no array left invalid) and the
// bookkeeping consistent, and the read after it must give the right values.
#include "ArrayTestSupport.h"

#include <cstdlib>
#include <new>

namespace {
// Allocations left before the one that fails; negative: none fails.
long s_allocationsLeft = -1;
bool s_failed = false;  // whether the countdown ran out
}  // namespace

// The replaced pair keeps malloc and free together; g++ cannot see that
// through inlining and warns about the pairing at every delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    if (s_allocationsLeft >= 0 && s_allocationsLeft-- == 0) {
        s_failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace arraytest {
namespace {

struct Sweep {
    const char* label;
    bool computedBefore;  // b and c exist and s changed since: the recompute path
    bool limitOn;
};

void PrintTo(const Sweep& c, std::ostream* os) { *os << c.label; }

class AllocationFailure : public ArrayTest, public ::testing::WithParamInterface<Sweep> {
protected:
    void prepare() {
        reset();
        // Names past the short-string buffer, as real zone arrays have.
        source(s, 4);
        recipe(b, scaled(s, 2.0, bCalls));
        recipe(c, scaled(b, 10.0, cCalls));
        if (GetParam().computedBefore) {
            read(c, 4);
            db.touch("/zone/" + s);
        }
        MemoryManagement::_enableMemoryLimit = GetParam().limitOn;
    }

    const std::string s = "source-of-the-variants", b = "intermediate-variant", c = "final-frame-variant";
    int bCalls = 0, cCalls = 0;
};

TEST_P(AllocationFailure, EveryFailingAllocationLeavesACleanStore) {
#if defined(_WIN32)
    // Each DLL has its own operator new: the program's replacement fails
    // only the program's allocations, not the kernel's.
    GTEST_SKIP() << "the kernel DLL's allocations are out of this program's reach";
#endif
    for (long k = 0;; ++k) {
        SCOPED_TRACE(k);
        prepare();
        const auto before = referenceCounts();
        s_failed = false;
        s_allocationsLeft = k;
        try {
            read(c, 4);
        } catch (const std::bad_alloc&) {
            EXPECT_TRUE(s_failed);
        }
        s_allocationsLeft = -1;
        EXPECT_EQ(invalidArrays(), std::vector<std::string>{});
        EXPECT_EQ(ArrayTracer::checkInvariants(), "");
        EXPECT_EQ(ArrayScavenger::checkInvariants(), "");
        EXPECT_TRUE(ArrayTracer::evaluating().empty());
        for (const auto& [key, count] : referenceCounts()) {
            if (before.count(key)) {
                EXPECT_EQ(count, before.at(key)) << key;
            }
        }
        EXPECT_EQ((*read(c, 4))[3][0], 60.0);
        if (!s_failed) {
            EXPECT_GT(k, 3) << "the sweep reached the read's allocations";
            break;
        }
        ASSERT_LT(k, 10000);
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, AllocationFailure,
                         ::testing::Values(Sweep{"Creation", false, false}, Sweep{"Recomputation", true, false},
                                           Sweep{"CreationUnderLimit", false, true},
                                           Sweep{"RecomputationUnderLimit", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace arraytest
