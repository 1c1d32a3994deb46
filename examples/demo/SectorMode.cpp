// geomutil-demo --sector N: one passage, its periodic pair and the annulus.
#include "SectorMode.h"

#include "HostArrays.h"
#include "support/CheckLog.h"
#include "support/Digest.h"

#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace demo {
namespace {

// The passage: radius 0.5 to 1, height 0.2, the pitch 2 pi / N wide.
constexpr int radialCells = 4;
// With 4 radial and 2 axial cells this makes 48 cells and 5 * 7 * 3 = 105 nodes per passage.
constexpr int pitchCells = 6;
constexpr int axialCells = 2;
constexpr double hubRadius = 0.5;
constexpr double tipRadius = 1.0;
constexpr double height = 0.2;
constexpr int nodalDiameter = 1;  // of the travelling wave the harmonic carries

constexpr const char* pairName = "passage";
constexpr const char* cellZone = "/passage/cells";
constexpr const char* nodeZone = "/passage/nodes";
constexpr const char* axisZone = "/passage/axis";
constexpr const char* sideA = "/passage/side-a";  // at the pitch angle
constexpr const char* sideB = "/passage/side-b";  // at angle 0, turned onto side A

// The radial index runs fastest, then the pitch, then the axis: (1, 2, 1) gives (1 * 7 + 2) * 5 +
// 1 = 46. buildPassage() must append its nodes in this same order.
int nodeIndex(int i, int j, int k) { return (k * (pitchCells + 1) + j) * (radialCells + 1) + i; }

Vec3 polarPoint(double r, double theta, double z) { return {r * std::cos(theta), r * std::sin(theta), z}; }

// The product is formed in double before the division, so no integer division occurs: i = 2 gives
// 0.5 + 0.5 * 2 / 4 = 0.75.
double radiusAt(int i) { return hubRadius + (tipRadius - hubRadius) * i / radialCells; }
double zAt(int k) { return height * k / axialCells; }

// Every rank keeps all the nodes but only its own cells, so the cells' node indices hold on each
// rank without renumbering.
struct Passage {
    int sectors;
    double pitch;
    std::uint64_t firstCell;  // this rank's cells: [firstCell, endCell)
    std::uint64_t endCell;
    std::vector<Vec3> nodes;
    std::vector<std::array<int, 8>> cells;  // this rank's, as node indices
};

Passage buildPassage(int sectors, const Ranks& ranks) {
    Passage p;
    p.sectors = sectors;
    p.pitch = geomutil::sectorAngle(sectors);
    const std::uint64_t total = std::uint64_t(radialCells) * pitchCells * axialCells;
    // Multiplying before dividing makes one rank's end the next one's start, with no gap or
    // overlap: on 5 ranks, rank 0 has cells 0 to 8 and rank 1 cells 9 to 18. With more ranks than
    // cells some ranges are empty.
    p.firstCell = total * std::uint64_t(ranks.rank()) / std::uint64_t(ranks.size());
    p.endCell = total * std::uint64_t(ranks.rank() + 1) / std::uint64_t(ranks.size());
    for (int k = 0; k <= axialCells; ++k)
        for (int j = 0; j <= pitchCells; ++j)
            for (int i = 0; i <= radialCells; ++i) p.nodes.push_back(polarPoint(radiusAt(i), p.pitch * j / pitchCells, zAt(k)));
    // Undoes the cell numbering, radial index fastest: cell 30 gives i = 30 % 4 = 2, j = 7 % 6 = 1
    // and k = 30 / 24 = 1.
    for (std::uint64_t c = p.firstCell; c < p.endCell; ++c) {
        const int i = int(c % radialCells);
        const int j = int(c / radialCells % pitchCells);
        const int k = int(c / (radialCells * pitchCells));
        // The corners go round the lower face and then round the upper one in the same sense. That
        // is the order a VTK hexahedron expects, and writeLegacyVtk() writes them unchanged.
        p.cells.push_back({nodeIndex(i, j, k), nodeIndex(i + 1, j, k), nodeIndex(i + 1, j + 1, k), nodeIndex(i, j + 1, k),
                           nodeIndex(i, j, k + 1), nodeIndex(i + 1, j, k + 1), nodeIndex(i + 1, j + 1, k + 1),
                           nodeIndex(i, j + 1, k + 1)});
    }
    return p;
}

// Rewrites the zone's "size" on every call, so all arrays put into one zone must have the same
// length; read() takes its element count from that item.
template <class E>
void putArray(const std::string& zone, const std::string& name, const std::vector<E>& values) {
    Database db;
    db.makeDirAndParents(zone);
    db.get<std::uint64_t>(zone + "/size") = values.size();
    const ArrayHandle<Array<E, DataArray<E>>> array = db.get<Array<E, DataArray<E>>>(zone + "/" + name, values.size());
    std::copy(values.begin(), values.end(), array->data);
}

// The zone path already starts with a slash, so the entry becomes, for example,
// "/Variables/passage/cells/velocity". Only harmonic variables get a "HarmonicIndex" item; for the
// others it is absent, not zero.
void catalogue(const std::string& zone, const std::string& variable, const char* tensorType, const char* dataType,
               const char* quantity, bool harmonic) {
    Database db;
    const std::string entry = "/Variables" + zone + "/" + variable;
    db.makeDirAndParents(entry);
    db.get<std::string>(entry + "/TensorType") = tensorType;
    db.get<std::string>(entry + "/DataType") = dataType;
    db.get<std::string>(entry + "/QuantityType") = quantity;
    if (harmonic) db.get<int>(entry + "/HarmonicIndex") = 1;
}

// The host's arrays of its passage: cell centres, a swirling velocity and a
// harmonic displacement; every node, the nodes on the axis, and the face
// centres of the two periodic sides (side B at angle 0, side A at the pitch,
// face k of one the partner of face k of the other).
void storePassage(const Passage& p) {
    std::vector<Vec3> centroids;
    std::vector<Vec3> velocity;
    std::vector<ComplexVec3> displacement;
    std::vector<double> pressure;
    for (const auto& cell : p.cells) {
        // The centre is the mean of the eight corners, so it lies slightly inside the arc through
        // the cell's mid radius.
        Vec3 c(0.0, 0.0, 0.0);
        for (const int n : cell) c = c + p.nodes[std::size_t(n)];
        c = Vec3(c[0] / 8.0, c[1] / 8.0, c[2] / 8.0);
        centroids.push_back(c);
        // A radial part, a swirl and a constant axial part: at (1, 0) it is (0.3, 2, 1.5). The
        // field looks the same after any turn about z, so a turned image matches the formula
        // evaluated at the image's own centre.
        velocity.emplace_back(0.3 * c[0] - 2.0 * c[1], 2.0 * c[0] + 0.3 * c[1], 1.5);
        const double r = std::sqrt(c[0] * c[0] + c[1] * c[1]);
        // Depends on radius and height only, so the values are the same in every passage.
        pressure.push_back(1.0 + 0.5 * r * r + c[2]);
        // The real x and y parts follow the position, but the imaginary ones are built from the
        // radius alone and do not turn with the cell. An image therefore needs the rotation as
        // well as the phase to come out right.
        displacement.emplace_back(std::complex<double>(c[0], 0.1 * r), std::complex<double>(c[1], -0.2 * r),
                                  std::complex<double>(0.05, c[2]));
    }
    putArray<Vec3>(cellZone, "centroid", centroids);
    putArray<Vec3>(cellZone, "velocity", velocity);
    putArray<ComplexVec3>(cellZone, "displacement-h1", displacement);
    putArray<double>(cellZone, "pressure", pressure);
    // Type, quantity and harmonic index are recorded per zone and variable; of the three only the
    // displacement is complex and harmonic.
    catalogue(cellZone, "velocity", "Vector", "Real", "Velocity", false);
    catalogue(cellZone, "displacement-h1", "Vector", "Complex", "Displacement", true);
    catalogue(cellZone, "pressure", "Scalar", "Real", "Pressure", false);
    putArray<Vec3>(nodeZone, "node-coord", p.nodes);
    std::vector<Vec3> axis;
    for (int k = 0; k <= axialCells; ++k) axis.emplace_back(0.0, 0.0, zAt(k));
    // An extra node with negative zeros. An ordinary comparison treats -0.0 and 0.0 as equal, so
    // only the bitwise test in runSectorMode() shows whether an image keeps the signs.
    axis.emplace_back(-0.0, 0.0, -0.0);
    putArray<Vec3>(axisZone, "node-coord", axis);
    std::vector<Vec3> faceB;
    std::vector<Vec3> faceA;
    for (int k = 0; k < axialCells; ++k)
        for (int i = 0; i < radialCells; ++i) {
            // Radius and height are computed once for both sides, so the two centres of a pair
            // differ by the turn alone.
            const double r = 0.5 * (radiusAt(i) + radiusAt(i + 1));
            const double z = 0.5 * (zAt(k) + zAt(k + 1));
            faceB.push_back(polarPoint(r, 0.0, z));
            faceA.push_back(polarPoint(r, p.pitch, z));
        }
    // Every rank stores all 8 faces of both sides, since these loops do not depend on the rank's
    // cell range.
    putArray<Vec3>(sideB, "centroid", faceB);
    putArray<Vec3>(sideA, "centroid", faceA);
}

// Copies the elements into a vector, so callers keep the values without holding a handle. The zone
// needs its "size" from putArray() first; an image is requested by name just like a stored array.
template <class E>
std::vector<E> read(const std::string& zone, const std::string& name) {
    Database db;
    const std::uint64_t n = db.find<std::uint64_t>(zone + "/size");
    const ArrayHandle<Array<E, DataArray<E>>> a = getComputedArray<E>(zone, name, n, false);
    return std::vector<E>(a->data, a->data + a->count);
}

// Adds the owned elements of an array to the digest, each under its global
// number: cells from this rank's first, nodes of every rank taken in turn.
template <class E>
void digest(std::uint64_t& sum, const std::string& zone, const std::string& name, const std::vector<E>& values,
            std::uint64_t first, int stride, int offset) {
    // Hashing the full path keeps equal values in different arrays or images from giving equal
    // contributions.
    const std::uint64_t path = pathHash(zone + "/" + name);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint64_t global = first + i;
        // For nodes, which every rank holds in full, 3 ranks share the work by remainder: rank 1
        // takes nodes 1, 4, 7 and so on, and each node is counted once. A stride of 1 takes every
        // element.
        if (stride > 1 && int(global % std::uint64_t(stride)) != offset) continue;
        // Unsigned addition wraps and does not depend on order, so the total over ranks is the
        // same however the elements are divided.
        sum += elementHash(path, global, values[i]);
    }
}

// Distance from the z axis; the height is ignored.
double radiusOf(const Vec3& x) { return std::sqrt(x[0] * x[0] + x[1] * x[1]); }

// Writes one or more copies of the same cells as a single grid. The outer vectors need one entry
// per copy, and each field needs one value per cell, in cell order.
void writeLegacyVtk(const std::string& path, const std::vector<std::vector<Vec3>>& points,
                    const std::vector<std::array<int, 8>>& cells, const std::vector<std::vector<double>>& pressure,
                    const std::vector<std::vector<Vec3>>& velocity,
                    const std::vector<std::vector<ComplexVec3>>& displacement) {
    std::ofstream out(path);
    // Seventeen significant digits are enough for a double to be read back unchanged.
    out.precision(17);
    const std::size_t copies = points.size();
    // The first copy's node count stands for all of them; copies of different sizes would break
    // the index offsets below.
    const std::size_t perCopy = points.empty() ? 0 : points[0].size();
    out << "# vtk DataFile Version 3.0\ngeomutil-demo sector mode\nASCII\nDATASET UNSTRUCTURED_GRID\n";
    out << "POINTS " << copies * perCopy << " double\n";
    for (const auto& copy : points)
        for (const Vec3& x : copy) out << x[0] << ' ' << x[1] << ' ' << x[2] << '\n';
    // The second number counts all integers in the list, 9 per cell: the corner count and 8
    // indices. One copy of 48 cells gives 48 and 432.
    out << "CELLS " << copies * cells.size() << ' ' << copies * cells.size() * 9 << '\n';
    for (std::size_t c = 0; c < copies; ++c)
        for (const auto& cell : cells) {
            out << 8;
            // Shifts the indices to the copy's own block of points: node 46 of copy 2, with 105
            // nodes per copy, is point 256.
            for (const int n : cell) out << ' ' << c * perCopy + std::size_t(n);
            out << '\n';
        }
    out << "CELL_TYPES " << copies * cells.size() << '\n';
    // 12 is VTK's type number for a hexahedron.
    for (std::size_t i = 0; i < copies * cells.size(); ++i) out << "12\n";
    out << "CELL_DATA " << copies * cells.size() << '\n';
    out << "SCALARS pressure double 1\nLOOKUP_TABLE default\n";
    for (const auto& copy : pressure)
        for (const double v : copy) out << v << '\n';
    // Walks copies and then cells, the order in which the cells were written, because VTK matches
    // cell data to cells by position alone.
    const auto vectors = [&](const char* name, auto value) {
        out << "VECTORS " << name << " double\n";
        for (std::size_t c = 0; c < copies; ++c)
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const Vec3 v = value(c, i);
                out << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
            }
    };
    vectors("velocity", [&](std::size_t c, std::size_t i) { return velocity[c][i]; });
    // The vector fields of this format are real, so the complex displacement goes out as two
    // fields, real and imaginary.
    vectors("displacement-h1-real", [&](std::size_t c, std::size_t i) {
        const ComplexVec3& u = displacement[c][i];
        return Vec3(u[0].real(), u[1].real(), u[2].real());
    });
    vectors("displacement-h1-imag", [&](std::size_t c, std::size_t i) {
        const ComplexVec3& u = displacement[c][i];
        return Vec3(u[0].imag(), u[1].imag(), u[2].imag());
    });
    // A stream that could not be opened stays in its failed state through all the writes, so this
    // one test covers opening as well.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// The order matters: the passage is stored, the pair is declared, then the image recipes that name
// it, and only then are images read and compared.
int runSectorMode(const DemoOptions& options, const Ranks& ranks) {
    const int n = options.sector;
    CheckLog checks;
    std::cout << "geomutil-demo: one passage of a " << n << "-blade row and its annulus\n";

    const Passage passage = buildPassage(n, ranks);
    storePassage(passage);

    // Side B at angle 0 turned by the pitch about z lands on side A.
    const geomutil::PeriodicPair pair =
        geomutil::PeriodicPair::sector(pairName, {0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}, n, nodalDiameter);
    // Must come before the recipe calls below, which refer to the pair by name only.
    geomutil::declarePeriodicPair(pair);
    const geomutil::PeriodicMismatch m = geomutil::checkPeriodicPair(pair, sideA, sideB, "centroid", 1e-12);
    std::cout << "periodic pair \"" << pairName << "\": " << m.pairsChecked << " face centres, worst mismatch "
              << m.distance << "\n";
    // Uses the same tolerance as the check above, so the recorded verdict agrees with the
    // library's criterion.
    checks.recordError("periodic sides match", m.distance, 1e-12);

    // The annulus: images one to N - 1 passages on, of the geometry and the
    // variables, computed when read.
    std::vector<int> copies;
    // Image 0 would be the passage itself and is left out. A row of 8 gets images 1 to 7; with n =
    // 1 the list is empty and the image loop does not run.
    for (int k = 1; k < n; ++k) copies.push_back(k);
    geomutil::setPeriodicImageRecipes(pairName, cellZone, {"centroid", "velocity", "displacement-h1", "pressure"}, copies);
    geomutil::setPeriodicImageRecipes(pairName, nodeZone, {"node-coord"}, copies);
    geomutil::setPeriodicImageRecipes(pairName, axisZone, {"node-coord"}, copies);

    // Entry 0 of each list is the original passage. The loop below appends images in rising order,
    // so entry k is image k, which the annulus file and the closing check rely on.
    std::vector<std::vector<Vec3>> nodes{read<Vec3>(nodeZone, "node-coord")};
    std::vector<std::vector<Vec3>> velocity{read<Vec3>(cellZone, "velocity")};
    std::vector<std::vector<ComplexVec3>> displacement{read<ComplexVec3>(cellZone, "displacement-h1")};
    std::vector<std::vector<double>> pressure{read<double>(cellZone, "pressure")};
    const std::vector<Vec3> axis = read<Vec3>(axisZone, "node-coord");
    std::uint64_t sum = 0;
    // Cells are split into separate ranges, so each rank adds all it has, numbered from firstCell;
    // the nodes exist on every rank and are shared out by remainder.
    digest(sum, cellZone, "velocity", velocity[0], passage.firstCell, 1, 0);
    digest(sum, nodeZone, "node-coord", nodes[0], 0, ranks.size(), ranks.rank());
    double worstHarmonic = 0.0;
    bool axisStays = true;
    for (const int k : copies) {
        // Builds the database name of image k, the name under which the recipes offer the array.
        const auto image = [&](const char* array) { return geomutil::periodicImageName(array, pairName, k); };
        nodes.push_back(read<Vec3>(nodeZone, image("node-coord")));
        velocity.push_back(read<Vec3>(cellZone, image("velocity")));
        displacement.push_back(read<ComplexVec3>(cellZone, image("displacement-h1")));
        pressure.push_back(read<double>(cellZone, image("pressure")));
        digest(sum, cellZone, image("pressure"), pressure.back(), passage.firstCell, 1, 0);
        const std::vector<Vec3> centroids = read<Vec3>(cellZone, image("centroid"));
        digest(sum, cellZone, image("centroid"), centroids, passage.firstCell, 1, 0);
        digest(sum, cellZone, image("velocity"), velocity.back(), passage.firstCell, 1, 0);
        digest(sum, cellZone, image("displacement-h1"), displacement.back(), passage.firstCell, 1, 0);
        digest(sum, nodeZone, image("node-coord"), nodes.back(), 0, ranks.size(), ranks.rank());
        const std::vector<Vec3> axisImage = read<Vec3>(axisZone, image("node-coord"));
        // Points on the axis must not move under a turn about it. Comparing bit patterns also
        // catches a changed sign of zero, for which the fourth axis node was added.
        for (std::size_t i = 0; i < axis.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c)
                axisStays = axisStays && std::bit_cast<std::uint64_t>(axisImage[i][c]) == std::bit_cast<std::uint64_t>(axis[i][c]);
        // The harmonic k passages on: e^{i k sigma} times the turned vector,
        // worked out here from the angle alone.
        const double a = k * passage.pitch;
        // A unit complex number whose angle grows by the pair's phase angle with each passage.
        const std::complex<double> phase = std::polar(1.0, k * pair.phaseAngle);
        for (std::size_t i = 0; i < displacement[0].size(); ++i) {
            const ComplexVec3& u = displacement[0][i];
            // The turn about z has real coefficients, so it acts on the real and imaginary parts
            // alike; the phase multiplies all three components afterwards, z included.
            const std::complex<double> x = std::cos(a) * u[0] - std::sin(a) * u[1];
            const std::complex<double> y = std::sin(a) * u[0] + std::cos(a) * u[1];
            const ComplexVec3 expected(phase * x, phase * y, phase * u[2]);
            // Keeps the largest absolute difference over all images, cells and components, so a
            // single bad component decides the check.
            for (std::size_t c = 0; c < 3; ++c) keepWorst(worstHarmonic, std::abs(expected[c] - displacement.back()[i][c]));
        }
    }
    checks.record("nodes on the axis stay where they are", axisStays, "bit for bit in every image");
    checks.recordError("harmonic images carry e^{i k sigma}", worstHarmonic, 1e-14);
    // One passage more after the last image closes the annulus.
    double worstTurn = 0.0;
    for (std::size_t i = 0; i < nodes[0].size(); ++i) {
        // For n = 8 the last list entry is image 7, and one more turn makes the full circle back
        // to the original nodes. With n = 1 the passage itself is turned once.
        const Vec3 back = pair.mapToA(nodes.back()[i]);
        for (std::size_t c = 0; c < 3; ++c)
            keepWorst(worstTurn, std::abs(back[c] - nodes[0][i][c]) / (DBL_EPSILON * radiusOf(nodes[0][i])));
    }
    checks.recordError("N turns close the annulus (ulp of the radius)", worstTurn, 8.0);

    if (options.vtkDirectory) {
        // Creates missing parent directories too and accepts a directory that already exists.
        std::filesystem::create_directories(*options.vtkDirectory);
        // Each rank writes its own cells, so in a parallel run the rank number keeps the files
        // from overwriting one another.
        const std::string suffix = ranks.size() > 1 ? "-rank" + std::to_string(ranks.rank()) : "";
        writeLegacyVtk(*options.vtkDirectory + "/passage" + suffix + ".vtk", {nodes[0]}, passage.cells, {pressure[0]}, {velocity[0]},
                       {displacement[0]});
        // Same cell list as the passage file, repeated once per entry of nodes: 8 blades with 48
        // cells on one rank give 384 cells.
        writeLegacyVtk(*options.vtkDirectory + "/annulus" + suffix + ".vtk", nodes, passage.cells, pressure, velocity, displacement);
        std::cout << "VTK files written to " << *options.vtkDirectory << "\n";
    }
    // The ranks' partial sums are added before formatting, so the printed digest covers the whole
    // passage and its images.
    std::cout << "digest: " << digestText(ranks.sum(sum)) << '\n';
    // The result comes from the checks of all ranks combined, so a failure on one rank is not
    // hidden by success on another.
    return ranks.combined(checks).verdict(std::cout);
}

}  // namespace demo
