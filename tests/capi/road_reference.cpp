// The road of road.c through the C++ interface, printed the same way: what
// the C and Fortran hosts print must be these bytes exactly.
#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

using Vec3 = geomutil::Vector<double, 3>;
using RealArray = geomutil::Array<Vec3>;

// The paths, counts and pi must stay equal to those in road.c, since they decide the printed
// bytes.
const std::string cells = "/mesh/cells/rotor";
const std::string nodes = "/mesh/nodes/rotor";
constexpr std::uint64_t cellCount = 4;
constexpr std::uint64_t nodeCount = 8;
constexpr double pi = 3.141592653589793;

// The matrix takes global coordinates into the rotor's, hence the minus sign: with angle pi/2 the
// point (1, 0, 0) becomes about (0, -1, 0). The first call adds the frame and the second replaces
// it under the same name.
void placeRotor(double angle) {
    const auto m = geomutil::rotationMatrix<double>({0.0, 0.0, 1.0}, -angle);
    geomutil::getReferenceFrameDB<double>()->updateOrAddItem("rotor", m, Vec3(0.0, 0.0, 0.0));
}

// Does by hand what road.c gets from gu_catalogue. For the cells' velocity the entry is
// /Variables/mesh/cells/rotor/velocity, and its directory must exist before a Database is opened
// on it.
void catalogue(const std::string& zone, const std::string& name, const char* quantity) {
    const std::string entry = "/Variables" + zone + "/" + name;
    geomutil::Database root;
    root.makeDirAndParents(entry);
    geomutil::Database db(entry);
    db.get<std::string>("TensorType") = "Vector";
    db.get<std::string>("DataType") = "Real";
    db.get<std::string>("QuantityType") = quantity;
}

void storeRing(const std::string& zone, const std::string& name, std::uint64_t n) {
    geomutil::Database db(zone);
    geomutil::ArrayHandle<RealArray> array = db.get<RealArray>(name, n);
    for (std::uint64_t i = 0; i < n; ++i) {
        // For n = 4 the angles are 0, pi/2, pi and 3pi/2. The order of operations is the same as
        // in road.c; another order could round differently and change the last bits.
        const double a = 2.0 * pi * double(i) / double(n);
        (*array)[i] = Vec3(std::cos(a), std::sin(a), 0.0);
    }
}

void printVariant(const std::string& zone, const std::string& name, std::uint64_t n) {
    const auto array = geomutil::getComputedArray<Vec3>(zone, name, n, false);
    for (std::uint64_t i = 0; i < array->size(); ++i) {
        std::printf("%s %" PRIu64, name.c_str(), i);
        for (int c = 0; c < 3; ++c) {
            // Copying the bits shows differences that decimal output could hide, such as -0.0
            // against 0.0. The value 1.0 prints as 3FF0000000000000.
            std::uint64_t bits;
            std::memcpy(&bits, &(*array)[i][c], sizeof bits);
            std::printf(" %016" PRIX64, bits);
        }
        std::printf("\n");
    }
}

}  // namespace

int main() try {
    geomutil::Database root;
    root.makeDirAndParents(cells);
    root.makeDirAndParents(nodes);
    root.get<std::vector<std::string>>("/face-zones") = {};
    root.get<std::vector<std::string>>("/node-zones") = {nodes};
    root.get<std::uint64_t>(cells + "/size") = cellCount;
    root.get<std::uint64_t>(nodes + "/size") = nodeCount;
    // Ties the cell zone to its node zone. The recipes are declared on the cell zone alone, yet
    // node variants are read at the end.
    root.get<std::string>(cells + "/solver-node-zone") = nodes;
    storeRing(cells, "centroid", cellCount);
    storeRing(nodes, "node-coord", nodeCount);
    storeRing(cells, "velocity", cellCount);
    storeRing(nodes, "velocity", nodeCount);
    catalogue(cells, "velocity", "Velocity");
    catalogue(nodes, "velocity", "Velocity");

    placeRotor(pi / 2);

    geomutil::setCellZoneTransformationRecipes<double>(cells, {{"rotor", {"velocity"}}}, {});
    // The declared names are part of the compared output, so their order counts too.
    for (const std::string& name : root.list(cells + "/recipe")) std::printf("declared %s/%s\n", cells.c_str(), name.c_str());

    printVariant(cells, "centroid-frame-rotor", cellCount);
    printVariant(cells, "velocity-frame-rotor", cellCount);

    // After this the cell variants must be computed anew: the centroid (1, 0, 0) now maps to about
    // (-1, 0, 0).
    placeRotor(pi);
    printVariant(cells, "centroid-frame-rotor", cellCount);
    printVariant(cells, "velocity-frame-rotor", cellCount);
    printVariant(nodes, "node-coord-frame-rotor", nodeCount);
    printVariant(nodes, "velocity-frame-rotor", nodeCount);
    return 0;
} catch (const std::exception& e) {
    // Errors go to stderr, which keeps stdout to the lines being compared.
    std::fprintf(stderr, "road_reference: %s\n", e.what());
    return 1;
}
