// The version the library was built as: the values of <GeomUtil/Version.h> at
// build time, so a host compiled against other headers can tell.
#include <GeomUtil/Version.h>

namespace geomutil {

int libraryVersion() noexcept { return GEOMUTIL_VERSION; }

const char* libraryVersionString() noexcept { return GEOMUTIL_VERSION_STRING; }

}  // namespace geomutil
