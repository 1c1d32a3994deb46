// VTK legacy writer for the cell zones.
#include "support/VtkWriter.h"

#include "HostArrays.h"
#include "HostVariables.h"
#include "support/Progress.h"
#include "support/Variant.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace demo {
namespace {

// Binary numbers go out through a buffer of bounded size, so that a zone of
// millions of cells is written quickly and without a copy of its arrays. The
// legacy format stores them big-endian, the XML format in the machine's order.
class BinaryFile {
public:
    BinaryFile(const std::string& path, bool bigEndian)
        : path_(path), out_(path, std::ios::binary), buffer_(1 << 20), bigEndian_(bigEndian) {
        if (!out_) throw std::runtime_error("cannot write " + path);
    }

    void text(const std::string& text) {
        flush();
        out_ << text;
    }

    template <class T>
    void put(T value) {
        if (used_ + sizeof(T) > buffer_.size()) flush();
        char* at = buffer_.data() + used_;
        if (bigEndian_ && std::endian::native == std::endian::little) {
            using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                            std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint8_t>>;
            const Bits bits = std::bit_cast<Bits>(value);
            for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = char(bits >> (8 * (sizeof(T) - 1 - i)));
        } else {
            std::memcpy(at, &value, sizeof(T));
        }
        used_ += sizeof(T);
    }

    void close() {
        flush();
        out_.close();
        if (!out_) throw std::runtime_error("cannot write " + path_);
    }

private:
    void flush() {
        out_.write(buffer_.data(), std::streamsize(used_));
        used_ = 0;
    }

    std::string path_;
    std::ofstream out_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool bigEndian_;
};

// A vector field of the zone: its name, whether it lives on cells or on
// points, and its values.
struct Field {
    std::string name;
    bool onCells;
    std::function<Vec3(std::uint64_t)> value;
};

// Everything one file of a zone holds, read once with getComputedArray (so
// variants are computed as needed) for both formats. The handles keep the
// arrays alive while the files are written.
struct ZoneData {
    const Zone& cells;
    const Zone& nodes;
    ArrayHandle<RealArray> points;
    std::vector<ArrayHandle<RealArray>> reals;
    std::vector<ArrayHandle<ComplexArray>> complexes;
    std::vector<Field> fields;

    // `suffix`: "" for the global frame, "-frame-rotor" for the rotor frame.
    // The complex harmonic goes out as its real and imaginary parts.
    ZoneData(const Zone& cellZone, const Zone& nodeZone, const std::string& suffix) : cells(cellZone), nodes(nodeZone) {
        points = getComputedArray<Vec3>(nodes.path, "node-coord" + suffix, nodes.size(), false);
        for (const Zone* zone : {&cells, &nodes}) {
            for (const HostVariable& variable : hostVariables()) {
                if (!zoneCarries(*zone, variable) || variable.name == "wall-shear") continue;
                const std::string array = variable.name + suffix;
                if (variable.complex) {
                    complexes.push_back(getComputedArray<ComplexVec3>(zone->path, array, zone->size(), false));
                    const ComplexVec3* c = complexes.back()->data;
                    fields.push_back({variable.name + "-real", zone == &cells, [c](std::uint64_t i) {
                                          return Vec3{c[i][0].real(), c[i][1].real(), c[i][2].real()};
                                      }});
                    fields.push_back({variable.name + "-imag", zone == &cells, [c](std::uint64_t i) {
                                          return Vec3{c[i][0].imag(), c[i][1].imag(), c[i][2].imag()};
                                      }});
                } else {
                    reals.push_back(getComputedArray<Vec3>(zone->path, array, zone->size(), false));
                    const Vec3* v = reals.back()->data;
                    fields.push_back({variable.name, zone == &cells, [v](std::uint64_t i) { return v[i]; }});
                }
            }
        }
        addKinematics(suffix);
    }

    // The cell zone's kinematic arrays of real vectors, in the global
    // components or in the frame's (only those of the rotor frame, whose
    // file this is), named as in global components.
    void addKinematics(const std::string& suffix) {
        Database root;
        if (!root.exists(cells.path + "/recipe")) return;
        for (const std::string& name : root.list(cells.path + "/recipe")) {
            const Variant variant = describeVariant(cells, name);
            if (!variant.kinematic || variant.kind != VariantKind::Vector) continue;
            if (suffix.empty() ? variant.inFrame : !variant.inFrame || "-frame-" + variant.frame != suffix) continue;
            reals.push_back(getComputedArray<Vec3>(cells.path, name, cells.size(), false));
            const Vec3* v = reals.back()->data;
            fields.push_back({name.substr(0, name.size() - suffix.size()), true, [v](std::uint64_t i) { return v[i]; }});
        }
    }

    std::uint64_t tuples(const Field& field) const { return field.onCells ? cells.size() : nodes.size(); }

    // The corners of the cell held at `c`, as indices into the nodes held:
    // these start at the node zone's first row and wrap round the annulus
    // only in a zone that holds all of it (a part holds a halo row instead).
    std::array<std::uint64_t, 8> cellNodes(std::uint64_t c) const {
        const std::uint64_t perRow = nodes.geometry.perRow(), rows = std::uint64_t(nodes.geometry.block.nTheta);
        std::array<std::uint64_t, 8> corners = cells.geometry.block.cellNodes(cells.globalIndex(c));
        for (std::uint64_t& n : corners) n = ((n / perRow + rows - std::uint64_t(nodes.rows.begin)) % rows) * perRow + n % perRow;
        return corners;
    }
};

// Elements one file of the zone holds (points, cells, fields), for the
// progress lines, counted without reading the arrays.
std::uint64_t elementsOfFile(const Zone& cells, const Zone& nodes) {
    std::uint64_t elements = nodes.size() + cells.size();
    for (const Zone* zone : {&cells, &nodes})
        for (const HostVariable& variable : hostVariables())
            if (zoneCarries(*zone, variable) && variable.name != "wall-shear")
                elements += (variable.complex ? 2 : 1) * zone->size();
    return elements;
}

void putVectors(BinaryFile& out, std::uint64_t count, const std::function<Vec3(std::uint64_t)>& value) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const Vec3 v = value(i);
        for (int k = 0; k < 3; ++k) out.put(v[k]);
    }
}

constexpr std::uint8_t hexahedron = 12;  // VTK_HEXAHEDRON

void writeLegacy(const ZoneData& zone, const std::string& file, const std::string& title, Progress& progress) {
    const std::uint64_t nPoints = zone.nodes.size(), nCells = zone.cells.size();
    if (nPoints > std::uint64_t(INT32_MAX) || nCells * 9 > std::uint64_t(INT32_MAX))
        throw std::runtime_error("zone " + zone.cells.name + " is too large for a VTK legacy file");

    BinaryFile vtk(file, true);
    vtk.text("# vtk DataFile Version 3.0\n" + title + "\nBINARY\nDATASET UNSTRUCTURED_GRID\n");
    vtk.text("POINTS " + std::to_string(nPoints) + " double\n");
    putVectors(vtk, nPoints, [&](std::uint64_t i) { return zone.points->data[i]; });
    vtk.text("\nCELLS " + std::to_string(nCells) + " " + std::to_string(nCells * 9) + "\n");
    for (std::uint64_t c = 0; c < nCells; ++c) {
        vtk.put(std::int32_t(8));
        for (std::uint64_t n : zone.cellNodes(c)) vtk.put(std::int32_t(n));
    }
    vtk.text("\nCELL_TYPES " + std::to_string(nCells) + "\n");
    for (std::uint64_t c = 0; c < nCells; ++c) vtk.put(std::int32_t(hexahedron));
    vtk.text("\n");
    progress.advance(nPoints + nCells);
    for (bool onCells : {true, false}) {
        vtk.text(std::string(onCells ? "CELL_DATA " : "POINT_DATA ") + std::to_string(onCells ? nCells : nPoints) + "\n");
        for (const Field& field : zone.fields) {
            if (field.onCells != onCells) continue;
            vtk.text("VECTORS " + field.name + " double\n");
            putVectors(vtk, zone.tuples(field), field.value);
            vtk.text("\n");
            progress.advance(zone.tuples(field));
        }
    }
    vtk.close();
}

// The XML format: the header names every array and where its block starts
// in the appended data; each block is its size in bytes (UInt64) and the
// raw values.
void writeXml(const ZoneData& zone, const std::string& file, const std::string& title, Progress& progress) {
    const std::uint64_t nPoints = zone.nodes.size(), nCells = zone.cells.size();
    std::uint64_t offset = 0;
    // Each call takes the next block, so the calls must come in the blocks'
    // order, one statement each.
    auto array = [&](const std::string& type, const std::string& name, int components, std::uint64_t bytes) {
        std::string tag = "<DataArray type=\"" + type + "\"" + (name.empty() ? "" : " Name=\"" + name + "\"") +
                          " NumberOfComponents=\"" + std::to_string(components) + "\" format=\"appended\" offset=\"" +
                          std::to_string(offset) + "\"/>\n";
        offset += 8 + bytes;
        return tag;
    };
    std::string header = "<?xml version=\"1.0\"?>\n<!-- " + title + " -->\n" +
                         "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"" +
                         (std::endian::native == std::endian::little ? "LittleEndian" : "BigEndian") +
                         "\" header_type=\"UInt64\">\n<UnstructuredGrid>\n<Piece NumberOfPoints=\"" +
                         std::to_string(nPoints) + "\" NumberOfCells=\"" + std::to_string(nCells) + "\">\n";
    header += "<Points>\n";
    header += array("Float64", "", 3, nPoints * 24);
    header += "</Points>\n<Cells>\n";
    header += array("Int64", "connectivity", 1, nCells * 64);
    header += array("Int64", "offsets", 1, nCells * 8);
    header += array("UInt8", "types", 1, nCells);
    header += "</Cells>\n";
    for (bool onCells : {true, false}) {
        header += onCells ? "<CellData>\n" : "<PointData>\n";
        for (const Field& field : zone.fields)
            if (field.onCells == onCells) header += array("Float64", field.name, 3, zone.tuples(field) * 24);
        header += onCells ? "</CellData>\n" : "</PointData>\n";
    }
    header += "</Piece>\n</UnstructuredGrid>\n<AppendedData encoding=\"raw\">\n_";

    BinaryFile vtu(file, false);
    vtu.text(header);
    vtu.put(std::uint64_t(nPoints * 24));
    putVectors(vtu, nPoints, [&](std::uint64_t i) { return zone.points->data[i]; });
    vtu.put(std::uint64_t(nCells * 64));
    for (std::uint64_t c = 0; c < nCells; ++c)
        for (std::uint64_t n : zone.cellNodes(c)) vtu.put(std::int64_t(n));
    vtu.put(std::uint64_t(nCells * 8));
    for (std::uint64_t c = 1; c <= nCells; ++c) vtu.put(std::int64_t(8 * c));
    vtu.put(std::uint64_t(nCells));
    for (std::uint64_t c = 0; c < nCells; ++c) vtu.put(hexahedron);
    progress.advance(nPoints + nCells);
    for (bool onCells : {true, false})
        for (const Field& field : zone.fields) {
            if (field.onCells != onCells) continue;
            vtu.put(std::uint64_t(zone.tuples(field) * 24));
            putVectors(vtu, zone.tuples(field), field.value);
            progress.advance(zone.tuples(field));
        }
    vtu.text("\n</AppendedData>\n</VTKFile>\n");
    vtu.close();
}

}  // namespace

VtkSeries::VtkSeries(const RotorStatorMesh& mesh, std::string directory)
    : mesh_(mesh), directory_(std::move(directory)) {
    std::filesystem::create_directories(directory_);
}

std::string VtkSeries::collectionPath() const {
    return (std::filesystem::path(directory_) / "geomutil-demo.pvd").string();
}

void VtkSeries::write(int step, double rotorAngle) {
    std::ostringstream stepText;
    stepText << std::setw(4) << std::setfill('0') << step;
    const double degrees = rotorAngle * 180.0 / std::numbers::pi;
    std::ostringstream angleText;
    angleText << std::fixed << std::setprecision(2) << degrees;

    const std::vector<std::pair<std::string, std::string>> frames = {{"global", ""}, {"rotor", "-frame-rotor"}};
    std::uint64_t work = 0;  // both formats of every file
    for (const Zone* cells : mesh_.zones(ZoneRole::CellZone))
        work += 2 * frames.size() * elementsOfFile(*cells, mesh_.zone(cells->solverNodeZone));
    Progress progress("VTK step " + std::to_string(step), work);

    // Split over ranks, each rank writes its own part of every file, named
    // after the rank; the collection names every rank's part, as a part of
    // its own.
    const Partition& partition = mesh_.partition();
    auto fileName = [&](const Zone& cells, const std::string& frame, int rank) {
        const std::string name = cells.name + "-" + frame + "-" + stepText.str();
        return partition.ranks == 1 ? name : name + "-rank" + std::to_string(rank);
    };
    int zoneNumber = 0;
    for (const Zone* cells : mesh_.zones(ZoneRole::CellZone)) {
        for (const auto& [frame, suffix] : frames) {
            // One zone and frame at a time, so that under a memory limit the
            // handles hold no more than one file's arrays.
            const ZoneData zone(*cells, mesh_.zone(cells->solverNodeZone), suffix);
            const std::string name = fileName(*cells, frame, partition.rank);
            std::string title = "geomutil-demo " + cells->name + " cells in the " + frame + " frame, step " +
                                std::to_string(step) + ", rotor at " + angleText.str() + " deg";
            if (partition.ranks > 1)
                title += ", rank " + std::to_string(partition.rank) + " of " + std::to_string(partition.ranks);
            writeLegacy(zone, (std::filesystem::path(directory_) / (name + ".vtk")).string(), title, progress);
            writeXml(zone, (std::filesystem::path(directory_) / (name + ".vtu")).string(), title, progress);
            for (int rank = 0; rank < partition.ranks; ++rank)
                written_.push_back({degrees, frame, zoneNumber * partition.ranks + rank, fileName(*cells, frame, rank) + ".vtu"});
        }
        ++zoneNumber;
    }
    if (partition.rank == 0) writeCollection();
}

void VtkSeries::writeCollection() const {
    std::ofstream out(collectionPath());
    out << "<?xml version=\"1.0\"?>\n"
        << "<!-- geomutil-demo: the cell zones (part 0 rotor, 1 stator) in the global and the rotor frame;"
           " timestep is the rotor angle in degrees -->\n";
    if (mesh_.partition().ranks > 1)
        out << "<!-- split over " << mesh_.partition().ranks << " ranks: part = zone x ranks + rank -->\n";
    out
        << "<VTKFile type=\"Collection\" version=\"0.1\">\n"
        << "  <Collection>\n";
    for (const DataSet& d : written_)
        out << "    <DataSet timestep=\"" << d.timestep << "\" group=\"" << d.group << "\" part=\"" << d.part
            << "\" file=\"" << d.file << "\"/>\n";
    out << "  </Collection>\n"
        << "</VTKFile>\n";
    out.close();
    if (!out) throw std::runtime_error("cannot write " + collectionPath());
}

}  // namespace demo
