// A C++17 host: every installed header compiles as C++17, the interface is
// reached through the geomutil:: names, and the library's version is the
// headers' version. Built both with find_package and with pkg-config alone.
#include "../../consumer/MotionAndImages.h"

#include <GeomUtil/GeomUtil.h>
#include <GeomUtil/ParallelForPool.h>
#include <GeomUtil/ParallelForThreads.h>
#include <Kernel/Kernel.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

static_assert(__cplusplus == 201703L, "this consumer must be built as C++17, not as what the package prefers");

int main() {
    if (geomutil::libraryVersion() != GEOMUTIL_VERSION) {
        std::printf("headers are %s, library is %s\n", GEOMUTIL_VERSION_STRING, geomutil::libraryVersionString());
        return 1;
    }

    using V = geomutil::Vector<double, 3>;
    const double quarterTurn = std::acos(0.0);
    auto* frames = geomutil::getReferenceFrameDB<double>();
    frames->updateOrAddItem("rotor", geomutil::rotationMatrix(V(0.0, 0.0, 1.0), quarterTurn), V(1.0, 0.0, 0.0));

    geomutil::Database db;
    db.makeDirAndParents("/nodes");
    db.get<std::vector<std::string>>("/node-zones") = {"/nodes"};
    db.get<std::uint64_t>("/nodes/size") = 1;
    {
        auto coords = db.get<geomutil::Array<V>>("/nodes/node-coord", 1);
        (*coords)[0] = V(1.0, 0.0, 0.0);
    }
    geomutil::setNodeZonesTransformationRecipes<double>({"rotor"});
    // Too short to be split; the installed parallel-for changes nothing here.
    geomutil::setParallelFor(geomutil::threadParallelFor(2));

    const geomutil::ArrayHandle<geomutil::Array<V>> mapped =
        geomutil::getComputedArray<V>("/nodes", "node-coord-frame-rotor", 1, false);
    const V& p = (*mapped)[0];
    std::printf("GeomUtil %s: node (1, 0, 0) in the rotor frame: (%g, %g, %g)\n", geomutil::libraryVersionString(), p[0],
                p[1], p[2]);
    const bool ok = std::abs(p[0] - 1.0) < 1e-12 && std::abs(p[1] - 1.0) < 1e-12 && std::abs(p[2]) < 1e-12;
    return ok && readsMotionAndImageArrays() ? 0 : 1;
}
