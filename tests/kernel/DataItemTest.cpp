// Item classes, type names, array storage and the array handle.
#include "ElementKinds.h"
#include "KernelTestSupport.h"

#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

namespace {

TEST(TypeName, FixedTexts) {
    // These names are fixed texts and not the compiler's own: the 64-bit unsigned type reads
    // "size_t", and std:: is dropped from the string types.
    EXPECT_STREQ(TypeName<std::uint64_t>::name(), "size_t");
    EXPECT_STREQ(TypeName<int>::name(), "int");
    EXPECT_STREQ(TypeName<std::string>::name(), "string");
    EXPECT_STREQ(TypeName<const std::string&>::name(), "string const&");
    EXPECT_STREQ(TypeName<Recipe>::name(), "void(*)(string const&, string const&)");
    // The length follows from the parts: 7 for void(*), 2 for the parentheses, 2 x 13 for the
    // parameters and 2 for the comma and space make 37.
    EXPECT_EQ(std::strlen(TypeName<Recipe>::name()), 37u);
    EXPECT_STREQ(TypeName<std::vector<std::string>>::name(), "vector<string>");
}

TEST(TypeName, VectorsAndArraysUseTheDemangledName) {
    // What typeid gives is up to the implementation, so the expected text is built at run time
    // with the same demangler instead of being written out.
    const std::string real = TypeDemangle()(typeid(Real).name());
    const std::string complex = TypeDemangle()(typeid(Complex).name());
    EXPECT_EQ(TypeName<Real>::name(), real);
    EXPECT_EQ(TypeName<Complex>::name(), complex);
    EXPECT_NE(real, complex);
    EXPECT_EQ(TypeName<RealArray>::name(), "Array<" + real + ">");
    EXPECT_EQ(TypeName<ComplexArray>::name(), "Array<" + complex + ">");
}

TEST(TypeName, BuiltOnceAlsoUnderConcurrentFirstUse) {
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    // No other test in this file names this type, so the threads can meet on its first use. Each
    // thread writes its own slot of a vector that is not resized, so the slots need no lock.
    for (auto& s : seen) threads.emplace_back([&s] { s = TypeName<Array<Vector<double, 2>, DataArray<Vector<double, 2>>>>::name(); });
    for (auto& t : threads) t.join();
    // EXPECT_EQ on const char* compares addresses, so equal texts in separate buffers would fail.
    for (const char* s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(TypeName, OneAddressPerTextFromAnyBuffer) {
    // Texts no type has, so that each test run sees them first here.
    const std::string built = "Array<TypeNameTest first>";
    const std::string same = built;
    const char* kept = kernel::internal::internTypeName(built);
    EXPECT_STREQ(kept, built.c_str());
    // The table must keep its own copy; returning the caller's buffer would leave a dangling name
    // once that string is gone.
    EXPECT_NE(static_cast<const void*>(kept), static_cast<const void*>(built.c_str()));
    EXPECT_EQ(kernel::internal::internTypeName(same), kept);
    // The view covers the first 25 characters, up to and including the '>', and no NUL follows
    // them. Interning must go by the length and end its stored copy itself.
    EXPECT_EQ(kernel::internal::internTypeName(std::string_view("Array<TypeNameTest first>xx", 25)), kept);
    const char* other = kernel::internal::internTypeName("Array<TypeNameTest second>");
    EXPECT_NE(other, kept);
    EXPECT_STREQ(other, "Array<TypeNameTest second>");
    // An empty text gives an empty string and not a null pointer, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(kernel::internal::internTypeName(""), "");
    // A built text that spells a fixed one gets the fixed address.
    for (const char* fixed : {TypeName<std::uint64_t>::name(), TypeName<int>::name(), TypeName<std::string>::name(),
                              TypeName<const std::string&>::name(), TypeName<Recipe>::name(),
                              TypeName<std::vector<std::string>>::name()})
        EXPECT_EQ(kernel::internal::internTypeName(std::string(fixed)), fixed) << fixed;
}

TEST(TypeName, InternedOnceUnderConcurrentCalls) {
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    // Each thread passes its own temporary string, so one address can come out just when a single
    // stored copy wins the race.
    for (auto& s : seen)
        threads.emplace_back([&s] { s = kernel::internal::internTypeName(std::string("Array<TypeNameTest race>")); });
    for (auto& t : threads) t.join();
    for (const char* s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_STREQ(seen[0], "Array<TypeNameTest race>");
}

TEST(TypeName, SameTypeNameComparesTheTextWhereTheAddressesDiffer) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // "string" against "strin" is tried both ways round, since a comparison that stops at the end
    // of the shorter text would call them equal in one order or both.
    const Case cases[] = {
        {"string", "string", true}, {"string", "strin", false}, {"strin", "string", false},
        {"", "", true},             {"", "int", false},         {"Array<x>", "Array<y>", false},
    };
    for (const Case& c : cases) {
        // Copies, so that no two arguments share an address.
        const std::string a = c.a;
        const std::string b = c.b;
        EXPECT_EQ(kernel::internal::sameTypeName(a.c_str(), b.c_str()), c.same) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
    // Here both arguments are the same pointer, the case the copies above exclude.
    EXPECT_TRUE(kernel::internal::sameTypeName(TypeName<RealArray>::name(), TypeName<RealArray>::name()));
}

TEST(DataArray, ElementTypeNames) {
    // Element texts have a form of their own, with a space before the '>' and a bare "complex".
    // They are not interchangeable with what TypeName gives.
    EXPECT_EQ(DataArray<Real>::elementTypeName(), "Vector<double, 3 >");
    EXPECT_EQ(DataArray<Complex>::elementTypeName(), "Vector<complex, 3 >");
    // The sizes show that no terminator is counted: "Vector<double, 3 >" has 18 characters, and
    // "complex" is one longer than "double".
    EXPECT_EQ(DataArray<Real>::elementTypeName().size(), 18u);
    EXPECT_EQ(DataArray<Complex>::elementTypeName().size(), 19u);
}

// The texts hosts and the library's code name the scalar and tensor arrays
// by: each kind has its own, none spells another's.
TEST(TypeName, ScalarAndTensorArraysHaveNamesOfTheirOwn) {
    // Sizes follow from 8 bytes per double and twice that per complex: a full tensor has 9
    // components (72 and 144 bytes), a symmetric one stores 6 (48 and 96).
    struct Case {
        const char* arrayName;
        std::string_view elementText;
        std::uint64_t elementSize;
        const char* expectedArray;
        const char* expectedElement;
        std::uint64_t expectedSize;
    };
    const Case cases[] = {
        {TypeName<RealScalarArray>::name(), DataArray<double>::elementTypeName(), DataArray<double>::elementSize,
         "Array<double>", "double", 8},
        {TypeName<ComplexScalarArray>::name(), DataArray<std::complex<double>>::elementTypeName(),
         DataArray<std::complex<double>>::elementSize, "Array<std::complex<double>>", "complex", 16},
        {TypeName<RealTensorArray>::name(), DataArray<RealTensor>::elementTypeName(), DataArray<RealTensor>::elementSize,
         "Array<SquareTensor<double, 3>>", "SquareTensor<double, 3 >", 72},
        {TypeName<ComplexTensorArray>::name(), DataArray<ComplexTensor>::elementTypeName(),
         DataArray<ComplexTensor>::elementSize, "Array<SquareTensor<std::complex<double>, 3>>",
         "SquareTensor<complex, 3 >", 144},
        {TypeName<RealSymmTensorArray>::name(), DataArray<RealSymmTensor>::elementTypeName(),
         DataArray<RealSymmTensor>::elementSize, "Array<SymmTensor<double, 3>>", "SymmTensor<double, 3 >", 48},
        {TypeName<ComplexSymmTensorArray>::name(), DataArray<ComplexSymmTensor>::elementTypeName(),
         DataArray<ComplexSymmTensor>::elementSize, "Array<SymmTensor<std::complex<double>, 3>>",
         "SymmTensor<complex, 3 >", 96},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.arrayName, c.expectedArray);
        EXPECT_EQ(c.elementText, c.expectedElement);
        EXPECT_EQ(c.elementSize, c.expectedSize) << c.expectedArray;
    }
    // The two vector arrays join the six kinds of the table here. Each name is held against each
    // of the others in both orders, and a != b skips an entry paired with itself.
    const char* all[] = {TypeName<RealScalarArray>::name(),        TypeName<ComplexScalarArray>::name(),
                         TypeName<RealArray>::name(),              TypeName<ComplexArray>::name(),
                         TypeName<RealTensorArray>::name(),        TypeName<ComplexTensorArray>::name(),
                         TypeName<RealSymmTensorArray>::name(),    TypeName<ComplexSymmTensorArray>::name()};
    for (const char* a : all)
        for (const char* b : all)
            if (a != b) {
                EXPECT_FALSE(kernel::internal::sameTypeName(a, b)) << a << " vs " << b;
            }
}

TEST(DataItem, ValueInitialisedAndTypeRecognisedByTextAlone) {
    Database::Data<int> i;
    Database::Data<std::string> s;
    Database::Data<Recipe> r;
    // No initialiser is given above, so these values show that a default-made item holds zero, an
    // empty string or a null pointer rather than leftover memory.
    EXPECT_EQ(i.value, 0);
    EXPECT_EQ(s.value, "");
    EXPECT_EQ(r.value, nullptr);
    EXPECT_STREQ(s.typeName(), "string");
    EXPECT_EQ(i.memory(), 0u);
    // The as... calls tell the kinds of item apart by returning null for what an item is not, so a
    // plain value answers null to all three.
    EXPECT_EQ(i.asGenericArray(), nullptr);
    EXPECT_EQ(i.asDirectory(), nullptr);
    EXPECT_EQ(i.asLink(), nullptr);
}

TEST(DataItem, StampsFollowTheCounterAndCloneIsFresh) {
    Database::Data<int> a(4);
    Database::Data<int> b;
    // Each new item takes the next value of a shared counter, so nothing else may create or touch
    // an item between a and b.
    EXPECT_EQ(b.stamp, a.stamp + 1);
    EXPECT_EQ(b.stamp, Database::_counter);
    EXPECT_EQ(a.refCount, 1);
    // Raising the source to two references first shows that the clone starts at 1 instead of
    // copying the count.
    a.increment();
    Database::GenericData* copy = a.clone();
    EXPECT_EQ(copy->refCount, 1);
    EXPECT_GT(copy->stamp, b.stamp);
    EXPECT_EQ(static_cast<Database::Data<int>*>(copy)->value, 4);
    copy->decrement();  // the last reference: disposed of (ASan would see a leak otherwise)
    // The clone has moved the counter past a's stamp, so touch() must draw a new value for a to be
    // the newest again.
    a.touch();
    EXPECT_EQ(a.stamp, Database::_counter);
}

// The fixture holds no state. It lets each typed test below run once per kind in AllArrayKinds,
// with TypeParam as the array type and E as its element type.
template <class X>
class ArrayItem : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayItem, AllArrayKinds);

using elementkinds::patterned;
using elementkinds::same;

TYPED_TEST(ArrayItem, NewArrayHoldsZerosAndReportsItsFigures) {
    using E = typename TypeParam::element_type;
    Database::Array<TypeParam> a(10);
    EXPECT_EQ(a.array.count, 10u);
    EXPECT_EQ(a.size(), 10u);
    EXPECT_FALSE(a.array.borrowed);
    EXPECT_TRUE(a.valid);
    EXPECT_EQ(a.array.elementType, DataArray<E>::elementTypeName());
    EXPECT_EQ(a.array.elementSize, sizeof(E));
    // The figure is the element bytes plus a fixed 96: ten elements of 72 bytes report 816.
    EXPECT_EQ(a.memory(), 10 * sizeof(E) + 96);
    EXPECT_EQ(a.asGenericArray(), &a);
    EXPECT_STREQ(a.typeName(), TypeName<TypeParam>::name());
    for (const E& e : a.array) EXPECT_TRUE(elementkinds::zero(e));
    // Storage has to start on a 64-byte boundary, whatever the element type.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.array.data) % 64, 0u);
}

TYPED_TEST(ArrayItem, EmptyArray) {
    Database::Array<TypeParam> a(0);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.memory(), 96u);
    // Growing from nothing and shrinking back to nothing must both work, since zero is an ordinary
    // count here.
    a.resize(2);
    EXPECT_EQ(a.size(), 2u);
    a.resize(0);
    EXPECT_EQ(a.size(), 0u);
}

TYPED_TEST(ArrayItem, ResizeKeepsThePrefixAndZeroesTheRest) {
    using E = typename TypeParam::element_type;
    Database::Array<TypeParam> a(4);
    for (std::uint64_t i = 0; i < 4; ++i) a.array[i] = patterned<E>(double(i + 1));
    a.resize(2);
    // The count is asserted before elements are read, so a wrong resize stops the test instead of
    // reading past the end.
    ASSERT_EQ(a.array.count, 2u);
    EXPECT_TRUE(same(a.array[0], patterned<E>(1.0)));
    EXPECT_TRUE(same(a.array[1], patterned<E>(2.0)));
    // Elements 2 and 3 held patterns before the shrink. Growing again must show zeros there, so
    // old values cannot come back from reused storage.
    a.resize(6);
    ASSERT_EQ(a.array.count, 6u);
    EXPECT_TRUE(same(a.array[1], patterned<E>(2.0)));
    for (std::uint64_t i = 2; i < 6; ++i) EXPECT_TRUE(elementkinds::zero(a.array[i])) << i;
}

TYPED_TEST(ArrayItem, CloneCopiesEveryElementIntoOwnStorage) {
    using E = typename TypeParam::element_type;
    Database::Array<TypeParam> a(3);
    a.array[2] = patterned<E>(7.0);
    // valid is cleared in the source to show that a clone does not inherit it: the copy must come
    // out valid.
    a.valid = false;
    auto* copy = static_cast<Database::Array<TypeParam>*>(a.clone());
    EXPECT_NE(copy->array.data, a.array.data);
    EXPECT_EQ(copy->array.count, 3u);
    EXPECT_TRUE(same(copy->array[2], patterned<E>(7.0)));
    EXPECT_TRUE(elementkinds::zero(copy->array[1]));
    EXPECT_EQ(copy->array.elementType, a.array.elementType);
    EXPECT_EQ(copy->array.elementSize, a.array.elementSize);
    EXPECT_FALSE(copy->array.borrowed);
    EXPECT_TRUE(copy->valid);
    EXPECT_EQ(copy->refCount, 1);
    EXPECT_GT(copy->stamp, a.stamp);
    copy->decrement();
}

TYPED_TEST(ArrayItem, BorrowedStorageCannotBeResized) {
    using E = typename TypeParam::element_type;
    E outside[2]{};
    // The item is declared after the storage it will borrow, so it is destroyed first, while that
    // storage still exists.
    Database::Array<TypeParam> a(0);
    a.array.data = outside;
    a.array.count = 2;
    a.array.borrowed = true;
    EXPECT_EQ(messageOf<ArrayMemoryError>([&] { a.resize(5); }),
              "ArrayMemoryError: Source/Kernel/Containers/DataArrayMethods(149)");
    // The refusal must come before any change: the pointer and the count are still those of the
    // borrowed storage.
    EXPECT_EQ(a.array.data, outside);
    EXPECT_EQ(a.array.count, 2u);
    // The destructor leaves borrowed storage alone.
}

// Regression: a count whose byte size wraps must not hand out a small block.
TYPED_TEST(ArrayItem, OverflowingSizeFailsInsteadOfWrapping) {
    // Read through a volatile, so that the optimiser does not build the
    // refused count into the zero fill the allocation never lets it reach
    // (GCC 12 at -O3 warns about that fill's size).
    // The smallest count whose byte size wraps, for every element size.
    volatile std::uint64_t hugeCount =
        std::numeric_limits<std::uint64_t>::max() / sizeof(typename TypeParam::element_type) + 1;
    // With 16-byte elements this count is 2^60, whose byte size wraps to 0. With 48-byte elements
    // it wraps to 32 bytes, room for less than one element.
    const std::uint64_t huge = hugeCount;
    // std::bad_alloc, the base of this type, would not satisfy the check: the size has to be
    // refused before an allocation of that size is tried.
    EXPECT_THROW(Database::Array<TypeParam>{huge}, std::bad_array_new_length);
    Database::Array<TypeParam> a(3);
    EXPECT_THROW(a.resize(huge), std::bad_array_new_length);
    EXPECT_EQ(a.array.count, 3u);  // a failed resize leaves the array as it was
}

TEST(ArrayHandle, HoldsOneReferenceCopyAddsMoveTransfers) {
    auto* item = new Database::Array<RealArray>(2);  // refCount 1: the owner's
    {
        // The handle takes over a reference and does not add one, so the caller increments first.
        // Without this the handle and the owner would share one count, and the item would be
        // released twice.
        item->increment();
        ArrayHandle<RealArray> h(item);
        EXPECT_EQ(h.array, &item->array);
        EXPECT_EQ(item->refCount, 2);
        {
            ArrayHandle<RealArray> copy = h;
            EXPECT_EQ(item->refCount, 3);
            // A move passes the reference on, so the count stays at 3 and the source becomes
            // empty; the copy assignment below adds one. Leaving the scope releases two, as the
            // emptied handle holds none.
            ArrayHandle<RealArray> moved = std::move(copy);
            EXPECT_EQ(item->refCount, 3);
            EXPECT_FALSE(copy);
            ArrayHandle<RealArray> assigned;
            assigned = moved;
            EXPECT_EQ(item->refCount, 4);
        }
        EXPECT_EQ(item->refCount, 2);
        // reset() releases the reference and clears the pointer, so the handle's destructor has
        // nothing left to release and the owner's count stays at 1.
        h.reset();
        EXPECT_EQ(item->refCount, 1);
        EXPECT_EQ(h.array, nullptr);
    }
    item->decrement();
}

}  // namespace
