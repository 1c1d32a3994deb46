// A parent program that uses GeomUtil built as its subproject, in the
// parent's C++17, next to the parent's own Kernel library.
#include <GeomUtil/GeomUtil.h>

#include <cstdio>

static_assert(__cplusplus == 201703L, "the parent's language standard must stay C++17");

int parentKernelAnswer();

int main() {
    using V = geomutil::Vector<double, 3>;
    auto* frames = geomutil::getReferenceFrameDB<double>();
    frames->updateOrAddItem("shifted", geomutil::rotationMatrix(V(0.0, 0.0, 1.0), 0.0), V(0.0, 0.0, 0.0));
    const V p = frames->transformPositionVector(V(1.0, 2.0, 3.0), "shifted", "GlobalReferenceFrame");
    std::printf("GeomUtil %s as a subproject: (%g, %g, %g)\n", geomutil::libraryVersionString(), p[0], p[1], p[2]);
    const bool same = p[0] == 1.0 && p[1] == 2.0 && p[2] == 3.0;
    return same && parentKernelAnswer() == 42 && geomutil::libraryVersion() == GEOMUTIL_VERSION ? 0 : 1;
}
