// The other library of TypeNameAcrossLibrariesTest.cpp.
#include "ItemMaker.h"

#include <GeomUtil/Vector.h>
#include <Kernel/Kernel.h>

namespace {
using RealArray = Array<Vector<double, 3>, DataArray<Vector<double, 3>>>;
using QuadArray = Array<Vector<double, 4>, DataArray<Vector<double, 4>>>;
}  // namespace

// Names two types and stores a zero-filled array with code compiled into this library, so a caller
// can compare the results with its own.
const char* itemMakerArrayTypeName() { return TypeName<RealArray>::name(); }

const char* itemMakerStringTypeName() { return TypeName<std::string>::name(); }

void itemMakerStoreArray(const std::string& path, std::uint64_t count) {
    Database db;
    // The returned handle is dropped at once.
    db.get<QuadArray>(path, count);
}
