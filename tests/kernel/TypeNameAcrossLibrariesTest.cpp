// Type names of items that another shared library created or names: every
// library gets one address per text, so a lookup tells the type by that
// address alone, whichever library made the item.
#include "ItemMaker.h"
#include "KernelTestSupport.h"

namespace {

using TypeNameAcrossLibraries = StoreFixture;

TEST_F(TypeNameAcrossLibraries, EveryLibraryNamesATypeByTheSameAddress) {
    // The kernel's own name of a string item: its Data<std::string> is
    // compiled there.
    const Database::Data<std::string> kernelString;
    struct Names {
        const char* type;
        const char* here;
        const char* there;
    };
    const Names names[] = {
        {"string, the kernel", TypeName<std::string>::name(), kernelString.typeName()},
        {"string, the other library", TypeName<std::string>::name(), itemMakerStringTypeName()},
        {"array", TypeName<RealArray>::name(), itemMakerArrayTypeName()},
    };
    for (const Names& n : names) {
        SCOPED_TRACE(n.type);
        EXPECT_STREQ(n.here, n.there);
        EXPECT_EQ(static_cast<const void*>(n.here), static_cast<const void*>(n.there));
    }
}

TEST_F(TypeNameAcrossLibraries, ArrayMadeByAnotherLibraryIsTypedByAddress) {
    using QuadArray = Array<Vector<double, 4>, DataArray<Vector<double, 4>>>;
    itemMakerStoreArray("/other", 4);
    const kernel::internal::TableNode* node = Database::_data.search("/other");
    ASSERT_NE(node, nullptr);
    auto* item = static_cast<Database::GenericData*>(node->item);
    // The item's class is the other library's; its name is still ours.
    EXPECT_EQ(static_cast<const void*>(item->typeName()), static_cast<const void*>(TypeName<QuadArray>::name()));
    EXPECT_EQ(static_cast<const void*>(node->typeName), static_cast<const void*>(TypeName<QuadArray>::name()));
    Database db;
    const ArrayHandle<QuadArray> found = db.find<QuadArray>("/other", 4, false);
    EXPECT_EQ(found.item, item);
    EXPECT_EQ(item->refCount, 2);
}

TEST_F(TypeNameAcrossLibraries, StringMadeByTheKernelIsTypedByAddress) {
    Database db;
    db.get<std::string>("/text") = "made";
    const kernel::internal::TableNode* node = Database::_data.search("/text");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<const void*>(node->typeName), static_cast<const void*>(TypeName<std::string>::name()));
    EXPECT_EQ(db.find<std::string>("/text"), "made");
}

}  // namespace
