// The interface's unsigned 64-bit counts are the platform's own type (on
// Windows `unsigned __int64`), and their type name is "size_t" everywhere.
#include <GeomUtil/Vector.h>
#include <Kernel/Kernel.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

using kernel::UnsignedInt64;
using Real = Vector<double, 3>;

// Signatures of the interface where a count is passed or returned.
static_assert(std::is_same_v<decltype(&ArrayTracer::stale), bool (*)(Database::Path&, UnsignedInt64, int)>);
static_assert(
    std::is_same_v<decltype(&ArrayScavenger::limit), void (ArrayScavenger::*)(UnsignedInt64, UnsignedInt64)>);
static_assert(
    std::is_same_v<decltype(&Database::GenericArray::size), UnsignedInt64 (Database::GenericArray::*)() const>);
static_assert(
    std::is_same_v<decltype(&Database::GenericData::memory), UnsignedInt64 (Database::GenericData::*)() const>);
static_assert(std::is_same_v<decltype(Database::_counter), UnsignedInt64>);
#if defined(_WIN32)
static_assert(std::is_same_v<UnsignedInt64, unsigned long long>);
#endif

TEST(Portability, CountsAreNamedSizeT) {
    EXPECT_STREQ(TypeName<UnsignedInt64>::name(), "size_t");
    Database::clear();
    Database db;
    db.get<UnsignedInt64>("/zone-size") = 7;
    EXPECT_EQ(db.type("/zone-size"), "size_t");
    EXPECT_EQ(db.find<UnsignedInt64>("/zone-size"), 7u);
    { db.get<Array<Real, DataArray<Real>>>("/zone-array", 3); }
    EXPECT_EQ(db.size("/zone-array"), UnsignedInt64(3));
    Database::clear();
}

}  // namespace
