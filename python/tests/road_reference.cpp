// The C++ road that the Python tests compare with, bit for bit.
//
//   road_reference INPUT OUTPUT
//
// INPUT holds n (uint64), the rotor's angle (double), then n real 3-vectors
// of cell centroids, n of cell velocities and n complex 3-vectors of a
// complex variable, all little-endian as numpy writes them; the node zone
// has the centroids as its coordinates. The program stores them, registers
// the frame "rotor" turned by the angle about z with its origin at
// (0.5, -0.25, 0), declares the variants, reads them and writes to OUTPUT
// the elements of centroid-, velocity-, cvel- and node-coord-frame-rotor.
#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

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

template <class E>
std::vector<E> readElements(std::ifstream& in, std::uint64_t n) {
    std::vector<E> v(n);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(E)));
    return v;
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

template <class E>
void write(std::ofstream& out, const std::string& zone, const std::string& name, std::uint64_t n) {
    const auto array = geomutil::getComputedArray<E>(zone, name, n, false);
    out.write(reinterpret_cast<const char*>(array->data), static_cast<std::streamsize>(n * sizeof(E)));
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 3) {
        std::fprintf(stderr, "usage: road_reference INPUT OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::uint64_t n = 0;
    double angle = 0.0;
    in.read(reinterpret_cast<char*>(&n), sizeof n);
    in.read(reinterpret_cast<char*>(&angle), sizeof angle);
    const auto centroids = readElements<Vec3>(in, n);
    const auto velocity = readElements<Vec3>(in, n);
    const auto cvel = readElements<ComplexVec3>(in, n);
    if (!in) {
        std::fprintf(stderr, "road_reference: %s is too short\n", argv[1]);
        return 2;
    }

    geomutil::Database root;
    root.makeDirAndParents(cells);
    root.makeDirAndParents(nodes);
    root.get<std::vector<std::string>>("/face-zones") = {};
    root.get<std::vector<std::string>>("/node-zones") = {nodes};
    root.get<std::uint64_t>(cells + "/size") = n;
    root.get<std::uint64_t>(nodes + "/size") = n;
    root.get<std::string>(cells + "/solver-node-zone") = nodes;
    for (const std::string& zone : {cells, nodes}) {
        store(zone, "velocity", velocity);
        store(zone, "cvel", cvel);
        catalogue(zone, "velocity", "Real");
        catalogue(zone, "cvel", "Complex");
    }
    store(cells, "centroid", centroids);
    store(nodes, "node-coord", centroids);

    const auto m = geomutil::rotationMatrix<double>({0.0, 0.0, 1.0}, angle);
    geomutil::getReferenceFrameDB<double>()->updateOrAddItem("rotor", m, Vec3(0.5, -0.25, 0.0));
    setCellZoneTransformationRecipes<double>(cells, {{"rotor", {"velocity", "cvel"}}}, {});
    setNodeZonesTransformationRecipes<double>({"rotor"});

    std::ofstream out(argv[2], std::ios::binary);
    write<Vec3>(out, cells, "centroid-frame-rotor", n);
    write<Vec3>(out, cells, "velocity-frame-rotor", n);
    write<ComplexVec3>(out, cells, "cvel-frame-rotor", n);
    write<Vec3>(out, nodes, "node-coord-frame-rotor", n);
    return out ? 0 : 1;
} catch (const std::exception& e) {
    std::fprintf(stderr, "road_reference: %s\n", e.what());
    return 1;
}
