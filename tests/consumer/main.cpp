// A host program built against the installed package only: it registers a
// frame, stores a node zone, declares its frame variant and reads it back,
// then reads a kinematic array and a periodic image (MotionAndImages.cpp).
#include "MotionAndImages.h"

#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <cmath>
#include <cstdio>
#include <numbers>

int main() {
    const double quarterTurn = std::numbers::pi / 2;
    auto* frames = geomutil::getReferenceFrameDB<double>();
    frames->updateOrAddItem("rotor", geomutil::rotationMatrix(Vector<double, 3>(0.0, 0.0, 1.0), quarterTurn),
                            Vector<double, 3>(1.0, 0.0, 0.0));

    Database db;
    db.makeDirAndParents("/nodes");
    db.get<std::vector<std::string>>("/node-zones") = {"/nodes"};
    db.get<std::uint64_t>("/nodes/size") = 1;
    {
        auto coords = db.get<Array<Vector<double, 3>, DataArray<Vector<double, 3>>>>("/nodes/node-coord", 1);
        (*coords)[0] = Vector<double, 3>(1.0, 0.0, 0.0);
    }
    setNodeZonesTransformationRecipes<double>({"rotor"});

    const auto mapped = getComputedArray<Vector<double, 3>>("/nodes", "node-coord-frame-rotor", 1, false);
    const Vector<double, 3>& p = (*mapped)[0];
    std::printf("node (1, 0, 0) in the rotor frame: (%g, %g, %g)\n", p[0], p[1], p[2]);
    const bool ok = std::abs(p[0] - 1.0) < 1e-12 && std::abs(p[1] - 1.0) < 1e-12 && std::abs(p[2]) < 1e-12;
    return ok && readsMotionAndImageArrays() ? 0 : 1;
}
