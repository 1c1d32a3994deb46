// The C++ road that the other languages' roads are compared with, bit for
// bit: one program, so that every host is held to the same C++ calls.
//
//   road_reference
//     The road of the guide's section 0, as the C, Fortran and Python roads
//     take it (tests/capi/road.c, road.f90, python/tests/test_road.py): a
//     ring of points as the zones' arrays, the frame turned a quarter, the
//     variants read, the frame turned half way and every variant read
//     again. Prints the variants declared, then every array read as the
//     bits of its doubles, one element a line.
//
//   road_reference INPUT OUTPUT
//     The same road over a mesh of the caller's (the Python tests): INPUT
//     holds n (uint64), the rotor's angle (double), then n real 3-vectors of
//     cell centroids, n of cell velocities and n complex 3-vectors of a
//     complex variable, all little-endian as numpy writes them; the node
//     zone has the centroids as its coordinates. The frame "rotor" is turned
//     by the angle about z with its origin at (0.5, -0.25, 0); the node
//     zones' variants are declared too. Writes to OUTPUT the elements of
//     centroid-, velocity-, cvel- and node-coord-frame-rotor.
#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <cinttypes>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

using Vec3 = geomutil::Vector<double, 3>;
using ComplexVec3 = geomutil::Vector<std::complex<double>, 3>;

namespace {

const std::string cells = "/mesh/cells/rotor";
const std::string nodes = "/mesh/nodes/rotor";

// The two zones' directories and items; the arrays come after.
void makeZones(std::uint64_t cellCount, std::uint64_t nodeCount) {
    geomutil::Database root;
    root.makeDirAndParents(cells);
    root.makeDirAndParents(nodes);
    root.get<std::vector<std::string>>("/face-zones") = {};
    root.get<std::vector<std::string>>("/node-zones") = {nodes};
    root.get<std::uint64_t>(cells + "/size") = cellCount;
    root.get<std::uint64_t>(nodes + "/size") = nodeCount;
    root.get<std::string>(cells + "/solver-node-zone") = nodes;
}

template <class E>
void store(const std::string& zone, const std::string& name, const std::vector<E>& values) {
    geomutil::Database db(zone);
    auto array = db.get<geomutil::Array<E>>(name, values.size());
    std::memcpy(static_cast<void*>(array->data), values.data(), values.size() * sizeof(E));
}

void catalogue(const std::string& zone, const std::string& name, const char* dataType) {
    const std::string entry = "/Variables" + zone + "/" + name;
    geomutil::Database().makeDirAndParents(entry);
    geomutil::Database db(entry);
    db.get<std::string>("TensorType") = "Vector";
    db.get<std::string>("DataType") = dataType;
    db.get<std::string>("QuantityType") = "Velocity";
}

// The frame's item from the rotation about z by `angle` and the origin, as
// the C road's gu_frame_set and Python's update_or_add_item give it.
void placeRotor(double angle, const Vec3& origin) {
    const auto m = geomutil::rotationMatrix<double>({0.0, 0.0, 1.0}, angle);
    geomutil::getReferenceFrameDB<double>()->updateOrAddItem("rotor", m, origin);
}

// ---- The guide's road ----

constexpr double pi = 3.141592653589793;

// n points on the unit circle.
std::vector<Vec3> ring(std::uint64_t n) {
    std::vector<Vec3> points(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const double a = 2.0 * pi * double(i) / double(n);
        points[i] = Vec3(std::cos(a), std::sin(a), 0.0);
    }
    return points;
}

void printVariant(const std::string& zone, const std::string& name, std::uint64_t n) {
    const auto array = geomutil::getComputedArray<Vec3>(zone, name, n, false);
    for (std::uint64_t i = 0; i < array->size(); ++i) {
        std::printf("%s %" PRIu64, name.c_str(), i);
        for (int c = 0; c < 3; ++c) {
            std::uint64_t bits;
            std::memcpy(&bits, &(*array)[i][c], sizeof bits);
            std::printf(" %016" PRIX64, bits);
        }
        std::printf("\n");
    }
}

int guideRoad() {
    constexpr std::uint64_t cellCount = 4, nodeCount = 8;
    makeZones(cellCount, nodeCount);
    store(cells, "centroid", ring(cellCount));
    store(nodes, "node-coord", ring(nodeCount));
    store(cells, "velocity", ring(cellCount));
    store(nodes, "velocity", ring(nodeCount));
    catalogue(cells, "velocity", "Real");
    catalogue(nodes, "velocity", "Real");

    // The frame's item maps global positions to frame coordinates: the
    // rotation by minus the frame's turn.
    placeRotor(-pi / 2, Vec3(0.0, 0.0, 0.0));

    geomutil::setCellZoneTransformationRecipes<double>(cells, {{"rotor", {"velocity"}}}, {});
    for (const std::string& name : geomutil::Database().list(cells + "/recipe"))
        std::printf("declared %s/%s\n", cells.c_str(), name.c_str());

    printVariant(cells, "centroid-frame-rotor", cellCount);
    printVariant(cells, "velocity-frame-rotor", cellCount);

    placeRotor(-pi, Vec3(0.0, 0.0, 0.0));
    printVariant(cells, "centroid-frame-rotor", cellCount);
    printVariant(cells, "velocity-frame-rotor", cellCount);
    printVariant(nodes, "node-coord-frame-rotor", nodeCount);
    printVariant(nodes, "velocity-frame-rotor", nodeCount);
    return 0;
}

// ---- The road over the caller's mesh ----

template <class E>
std::vector<E> readElements(std::ifstream& in, std::uint64_t n) {
    std::vector<E> v(n);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(E)));
    return v;
}

template <class E>
void write(std::ofstream& out, const std::string& zone, const std::string& name, std::uint64_t n) {
    const auto array = geomutil::getComputedArray<E>(zone, name, n, false);
    out.write(reinterpret_cast<const char*>(array->data), static_cast<std::streamsize>(n * sizeof(E)));
}

int meshRoad(const char* input, const char* output) {
    std::ifstream in(input, std::ios::binary);
    std::uint64_t n = 0;
    double angle = 0.0;
    in.read(reinterpret_cast<char*>(&n), sizeof n);
    in.read(reinterpret_cast<char*>(&angle), sizeof angle);
    const auto centroids = readElements<Vec3>(in, n);
    const auto velocity = readElements<Vec3>(in, n);
    const auto cvel = readElements<ComplexVec3>(in, n);
    if (!in) {
        std::fprintf(stderr, "road_reference: %s is too short\n", input);
        return 2;
    }

    makeZones(n, n);
    for (const std::string& zone : {cells, nodes}) {
        store(zone, "velocity", velocity);
        store(zone, "cvel", cvel);
        catalogue(zone, "velocity", "Real");
        catalogue(zone, "cvel", "Complex");
    }
    store(cells, "centroid", centroids);
    store(nodes, "node-coord", centroids);

    placeRotor(angle, Vec3(0.5, -0.25, 0.0));
    geomutil::setCellZoneTransformationRecipes<double>(cells, {{"rotor", {"velocity", "cvel"}}}, {});
    geomutil::setNodeZonesTransformationRecipes<double>({"rotor"});

    std::ofstream out(output, std::ios::binary);
    write<Vec3>(out, cells, "centroid-frame-rotor", n);
    write<Vec3>(out, cells, "velocity-frame-rotor", n);
    write<ComplexVec3>(out, cells, "cvel-frame-rotor", n);
    write<Vec3>(out, nodes, "node-coord-frame-rotor", n);
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc == 1) return guideRoad();
    if (argc == 3) return meshRoad(argv[1], argv[2]);
    std::fprintf(stderr, "usage: road_reference [INPUT OUTPUT]\n");
    return 2;
} catch (const std::exception& e) {
    std::fprintf(stderr, "road_reference: %s\n", e.what());
    return 1;
}
