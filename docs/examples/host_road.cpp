// The whole road of a host, in one short program built against the installed
// package: create a zone's directories and arrays with the kernel's calls,
// catalogue a variable, register a frame, declare the frame variants, read
// them, move the frame and read again. docs/guide.md explains each step.
#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

using Vec3 = geomutil::Vector<double, 3>;
using RealArray = geomutil::Array<Vec3>;

const std::string cells = "/mesh/cells/rotor";
const std::string nodes = "/mesh/nodes/rotor";
constexpr std::uint64_t cellCount = 4;
constexpr std::uint64_t nodeCount = 8;
constexpr double pi = 3.14159265358979323846;  // std::numbers::pi is C++20

// A frame turned by `angle` about z, its origin at the global origin. Its
// item maps global positions to frame coordinates, p_F = R(-angle) p;
// frameFromPose builds it from the frame's pose.
void placeRotor(double angle) {
    const auto turn = geomutil::rotationMatrix<double>({0.0, 0.0, 1.0}, angle);
    geomutil::getReferenceFrameDB<double>()->setItem("rotor", geomutil::frameFromPose(turn, Vec3(0.0, 0.0, 0.0)));
}

// A variable's catalogue entry: the library copies these texts to the
// variant's entry and checks only whether DataType is "Complex".
void catalogue(const std::string& zone, const std::string& name, const char* quantity) {
    const std::string entry = "/Variables" + zone + "/" + name;
    geomutil::Database root;
    root.makeDirAndParents(entry);
    geomutil::Database db(entry);
    db.get<std::string>("TensorType") = "Vector";
    db.get<std::string>("DataType") = "Real";
    db.get<std::string>("QuantityType") = quantity;
}

// An array of n elements in a zone, filled with points on the unit circle.
void storeRing(const std::string& zone, const std::string& name, std::uint64_t n) {
    geomutil::Database db(zone);
    geomutil::ArrayHandle<RealArray> array = db.get<RealArray>(name, n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const double a = 2.0 * pi * double(i) / double(n);
        (*array)[i] = Vec3(std::cos(a), std::sin(a), 0.0);
    }
}

int main() try {
    // 1. The zones. get() creates items, never directories: make those first.
    geomutil::Database root;
    root.makeDirAndParents(cells);
    root.makeDirAndParents(nodes);
    root.get<std::vector<std::string>>("/face-zones") = {};
    root.get<std::vector<std::string>>("/node-zones") = {nodes};
    root.get<std::uint64_t>(cells + "/size") = cellCount;
    root.get<std::uint64_t>(nodes + "/size") = nodeCount;
    root.get<std::string>(cells + "/solver-node-zone") = nodes;
    storeRing(cells, "centroid", cellCount);
    storeRing(nodes, "node-coord", nodeCount);
    storeRing(cells, "velocity", cellCount);
    storeRing(nodes, "velocity", nodeCount);
    // The cell setter passes its lists on to the solver node zone, so the
    // variable is catalogued there too.
    catalogue(cells, "velocity", "Velocity");
    catalogue(nodes, "velocity", "Velocity");

    // 2. The frame, under its own name (recipes do not follow aliases).
    placeRotor(pi / 2);

    // 3. Declare; nothing is computed yet. The recipes land in cells + "/recipe".
    geomutil::setCellZoneTransformationRecipes<double>(cells, {{"rotor", {"velocity"}}}, {});
    for (const std::string& name : root.list(cells + "/recipe")) std::printf("declared %s/%s\n", cells.c_str(), name.c_str());

    // 4. Read: the first read computes the variant.
    {
        const auto centroids = geomutil::getComputedArray<Vec3>(cells, "centroid-frame-rotor", cellCount, false);
        const Vec3& p = (*centroids)[0];
        std::printf("centroid 0 in the rotor frame: (%.3f, %.3f, %.3f)\n", p[0], p[1], p[2]);
    }

    // 5. The frame moves: the registry tells the recipes that name it, and
    //    the next read computes again.
    placeRotor(pi);
    const auto centroids = geomutil::getComputedArray<Vec3>(cells, "centroid-frame-rotor", cellCount, false);
    const Vec3& p = (*centroids)[0];
    std::printf("after half a turn:             (%.3f, %.3f, %.3f)\n", p[0], p[1], p[2]);
    return std::abs(p[0] + 1.0) < 1e-12 && std::abs(p[1]) < 1e-12 ? 0 : 1;
} catch (const geomutil::FrameNotRegistered& e) {
    // The registry's text names no frame; this kind says which, and the fix.
    std::fprintf(stderr, "host_road: %s\n", e.advice().c_str());
    return 1;
} catch (const std::exception& e) {
    std::fprintf(stderr, "host_road: %s\n", e.what());
    return 1;
}
