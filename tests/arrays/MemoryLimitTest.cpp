// Creation under a memory limit: room made before creating, three attempts
// when allocation fails, and a small limit that keeps the registered arrays
// within bounds while every read still gives the right values.
#include "ArrayTestSupport.h"

#include <new>

namespace arraytest {
namespace {

class MemoryLimitTest : public ArrayTest {
protected:
    void limitTo(std::uint64_t bytes) {
        MemoryManagement::_enableMemoryLimit = true;
        MemoryManagement::_memoryLimit = bytes;
    }
};

class FailingAttempts : public MemoryLimitTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailingAttempts, RecipeFailingWithBadAllocIsRetried) {
    const int failures = GetParam();
    int calls = 0;
    recipe("x", [&](const std::string& dir, const std::string& name) {
        if (calls < failures) {
            ++calls;
            throw std::bad_alloc();
        }
        counting(calls)(dir, name);
    });
    limitTo(1u << 20);
    const auto before = referenceCounts();
    ArrayHandle<RealArray> h = read("x", 5);
    EXPECT_EQ(calls, failures + 1);
    EXPECT_TRUE(h.item->valid);
    EXPECT_EQ((*h)[4][0], 4.0);
    EXPECT_TRUE(invalidArrays().empty());
    h.reset();
    auto after = referenceCounts();
    after.erase("/zone/x");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(OneOrTwo, FailingAttempts, ::testing::Values(1, 2));

TEST_F(MemoryLimitTest, WithoutLimitingBadAllocLeavesAtOnce) {
    int calls = 0;
    recipe("x", [&](const std::string&, const std::string&) {
        ++calls;
        throw std::bad_alloc();
    });
    EXPECT_THROW(read("x", 5), std::bad_alloc);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(exists("x"));
}

// Each attempt sees what the step before it released: the configured limit
// before attempt 0, the store's total bytes before attempt 1 (the configured
// limit would have released r2 then), and everything before attempt 2.
TEST_F(MemoryLimitTest, AlwaysFailingRecipeGetsThreeAttemptsThenBadAlloc) {
    int calls = 0;
    recipe("r1", counting(calls));
    recipe("r2", counting(calls));
    read("r1", 10);  // 336 bytes each
    read("r2", 10);
    source("big", 1000);  // not registered: keeps the store's total well above
    std::vector<std::pair<bool, bool>> seen;  // (r1 there, r2 there) per attempt
    recipe("x", [&](const std::string&, const std::string&) {
        seen.emplace_back(exists("r1"), exists("r2"));
        throw std::bad_alloc();
    });
    limitTo(600);  // 672 + 240 needed does not fit, 336 + 240 does
    const auto before = referenceCounts();

    EXPECT_THROW(read("x", 10), std::bad_alloc);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {false, true}, {false, false}}));
    EXPECT_FALSE(exists("x"));
    EXPECT_TRUE(invalidArrays().empty());
    EXPECT_TRUE(ArrayScavenger::registered().empty());
    auto expected = before;
    expected.erase("/zone/r1");
    expected.erase("/zone/r2");
    EXPECT_EQ(referenceCounts(), expected);
}

template <class E>
class MemoryLimitKinds : public MemoryLimitTest {};
TYPED_TEST_SUITE(MemoryLimitKinds, ElementTypes);

// Bytes an element counts for the memory limit, written out rather than
// taken from sizeof: real vectors 24, complex ones 48, real scalars 8,
// complex ones 16, square tensors 72 and 144, symmetric ones 48 and 96,
// whatever the header.
template <class E>
constexpr std::uint64_t bytesPerElement() {
    if constexpr (std::is_same_v<E, Real>) return 24;
    if constexpr (std::is_same_v<E, Complex>) return 48;
    if constexpr (std::is_same_v<E, double>) return 8;
    if constexpr (std::is_same_v<E, std::complex<double>>) return 16;
    if constexpr (std::is_same_v<E, SquareTensor<double, 3>>) return 72;
    if constexpr (std::is_same_v<E, SquareTensor<std::complex<double>, 3>>) return 144;
    if constexpr (std::is_same_v<E, SymmTensor<double, 3>>) return 48;
    if constexpr (std::is_same_v<E, SymmTensor<std::complex<double>, 3>>) return 96;
}

TYPED_TEST(MemoryLimitKinds, NeedIsCountTimesElementBytes) {
    const std::uint64_t perElement = bytesPerElement<TypeParam>();
    int calls = 0;
    this->recipe("r", counting(calls));
    for (const std::uint64_t slack : {0, 1}) {
        SCOPED_TRACE(slack);
        this->db.remove("/zone/x");
        this->read("r", 10);  // 336 bytes registered
        this->limitTo(336 + 10 * perElement - slack);
        this->template read<TypeParam>("x", 10, true);
        EXPECT_EQ(this->exists("r"), slack == 0);
        MemoryManagement::_enableMemoryLimit = false;
    }
}

// An array of any kind the limit released is computed again, with the same
// values, on its next read, and the limit then holds it instead of the other.
TYPED_TEST(MemoryLimitKinds, ReleasedArrayIsComputedAgainOnItsNextRead) {
    using E = TypeParam;
    constexpr std::uint64_t n = 20;
    std::map<std::string, int> calls;
    for (const char* name : {"a", "b"})
        this->recipe(name, [&calls](const std::string& dir, const std::string& nm) {
            ++calls[nm];
            Database db;
            ArrayHandle<Items<E>> t = db.find<Items<E>>(dir + "/" + nm, 0, false);
            const double seed = nm == "a" ? 1.0 : 100.0;
            for (std::uint64_t i = 0; i < t->size(); ++i) (*t)[i] = elementkinds::patterned<E>(seed + double(i));
            t.item->touch();
        });
    // Room for one array: reading the second releases the first.
    this->limitTo(n * bytesPerElement<E>() + 96);
    const auto check = [&](const char* name, double seed) {
        ArrayHandle<Items<E>> h = this->template read<E>(name, n);
        for (std::uint64_t i = 0; i < n; ++i)
            EXPECT_TRUE(elementkinds::same((*h)[i], elementkinds::patterned<E>(seed + double(i)))) << name << i;
    };
    check("a", 1.0);
    check("b", 100.0);
    EXPECT_FALSE(this->exists("a"));
    EXPECT_EQ(ArrayScavenger::registered(), std::vector<std::string>{"/zone/b"});
    check("a", 1.0);
    EXPECT_EQ(calls["a"], 2) << "released, then computed again";
    EXPECT_EQ(calls["b"], 1);
    EXPECT_EQ(ArrayScavenger::registered(), std::vector<std::string>{"/zone/a"});
}

// n * bytes per element used to wrap for huge n, asking for almost nothing.
TEST(SaturatingProductTest, RegressionHugeCountsSaturate) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t n, per, product;
    };
    for (const Case c : {Case{0, 48, 0}, Case{10, 24, 240}, Case{max / 24, 24, max / 24 * 24},
                         Case{max / 24 + 1, 24, max}, Case{std::uint64_t{1} << 62, 24, max}, Case{max, 48, max},
                         Case{max, 0, 0}})
        EXPECT_EQ(kernel::internal::saturatingProduct(c.n, c.per), c.product) << c.n << " * " << c.per;
}

TEST_F(MemoryLimitTest, SmallLimitKeepsRegisteredBytesWithinItAndValuesRight) {
    constexpr std::uint64_t n = 50, arrayBytes = n * 24 + 96;
    constexpr int arrays = 20;
    // A whole number of arrays: the limit makes room for the elements of the
    // new array (n * 24), its 96-byte header comes on top.
    constexpr std::uint64_t limit = 4 * arrayBytes;
    std::map<std::string, int> calls;
    auto name = [](int k) { return std::string("v") + std::to_string(k); };
    for (int k = 0; k < arrays; ++k)
        recipe(name(k), [&calls, k](const std::string& dir, const std::string& nm) {
            ++calls[nm];
            Database db;
            ArrayHandle<RealArray> t = db.find<RealArray>(dir + "/" + nm, 0, false);
            for (std::uint64_t i = 0; i < t->size(); ++i) (*t)[i] = Real(double(k), double(i), 0.0);
            t.item->touch();
        });
    limitTo(limit);
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < arrays; ++k) {
            SCOPED_TRACE(name(k));
            {
                ArrayHandle<RealArray> h = read(name(k), n);
                EXPECT_EQ((*h)[n - 1][0], double(k));
                EXPECT_EQ((*h)[n - 1][1], double(n - 1));
            }
            EXPECT_LE(ArrayScavenger::registeredBytes(), limit);
        }
    EXPECT_EQ(ArrayScavenger::registered().size(), 4u);
    EXPECT_EQ(calls["v0"], 2) << "released, then computed again";
    EXPECT_TRUE(invalidArrays().empty());
}

}  // namespace
}  // namespace arraytest
