// VTK legacy writer for the cell zones.
#include "support/VtkWriter.h"

#include "HostArrays.h"
#include "HostVariables.h"
#include "support/Progress.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace demo {
namespace {

// The legacy format stores binary numbers big-endian.
template <class T>
void putBigEndian(char* out, T value) {
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    const Bits bits = std::bit_cast<Bits>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = char(bits >> (8 * (sizeof(T) - 1 - i)));
}

// Binary sections go out through a buffer of bounded size, so that a zone of
// millions of cells is written quickly and without a copy of its arrays.
class VtkFile {
public:
    explicit VtkFile(const std::string& path) : path_(path), out_(path, std::ios::binary), buffer_(1 << 20) {
        if (!out_) throw std::runtime_error("cannot write " + path);
    }

    void line(const std::string& text) { out_ << text << '\n'; }

    template <class T>
    void put(T value) {
        if (used_ + sizeof(T) > buffer_.size()) flush();
        putBigEndian(buffer_.data() + used_, value);
        used_ += sizeof(T);
    }

    template <class Get>
    void vectors(std::uint64_t count, Get get) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const Vec3 v = get(i);
            for (int k = 0; k < 3; ++k) put(v[k]);
        }
        endSection();
    }

    // Binary data ends with a line break before the next keyword.
    void endSection() {
        flush();
        out_ << '\n';
    }

    void close() {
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
};

// Reads a real or complex array of a zone, computing it if it has a recipe.
ArrayHandle<RealArray> real(const std::string& zone, const std::string& name, std::uint64_t n) {
    return getComputedArray<Vec3>(zone, name, n, false);
}

ArrayHandle<ComplexArray> complex(const std::string& zone, const std::string& name, std::uint64_t n) {
    return getComputedArray<ComplexVec3>(zone, name, n, false);
}

// The name of the array holding variable `name` in the frame `suffix`
// ("" for the global frame, "-frame-rotor" for the rotor frame). The
// rotor's wake is stored in the rotor frame and computed back to global.
std::string arrayIn(const std::string& name, const std::string& suffix) { return name + suffix; }

void writeZone(const Zone& cells, const Zone& nodes, const std::string& file, const std::string& title,
               const std::string& suffix, Progress& progress) {
    const std::uint64_t nPoints = nodes.size(), nCells = cells.size();
    if (nPoints > std::uint64_t(INT32_MAX) || nCells * 9 > std::uint64_t(INT32_MAX))
        throw std::runtime_error("zone " + cells.name + " is too large for a VTK legacy file");

    VtkFile vtk(file);
    vtk.line("# vtk DataFile Version 3.0");
    vtk.line(title);
    vtk.line("BINARY");
    vtk.line("DATASET UNSTRUCTURED_GRID");

    const auto points = real(nodes.path, arrayIn("node-coord", suffix), nPoints);
    vtk.line("POINTS " + std::to_string(nPoints) + " double");
    vtk.vectors(nPoints, [&](std::uint64_t i) { return points->data[i]; });
    progress.advance(nPoints);

    vtk.line("CELLS " + std::to_string(nCells) + " " + std::to_string(nCells * 9));
    for (std::uint64_t c = 0; c < nCells; ++c) {
        vtk.put(std::int32_t(8));
        for (std::uint64_t n : cells.geometry.block.cellNodes(c)) vtk.put(std::int32_t(n));
    }
    vtk.endSection();
    vtk.line("CELL_TYPES " + std::to_string(nCells));
    for (std::uint64_t c = 0; c < nCells; ++c) vtk.put(std::int32_t(12));  // VTK_HEXAHEDRON
    vtk.endSection();
    progress.advance(nCells);

    // The same variables on cells and on points.
    for (const Zone* zone : {&cells, &nodes}) {
        const std::uint64_t n = zone->size();
        vtk.line((zone == &cells ? "CELL_DATA " : "POINT_DATA ") + std::to_string(n));
        for (const HostVariable& variable : hostVariables()) {
            if (!zoneCarries(*zone, variable) || variable.name == "wall-shear") continue;
            if (variable.complex) {
                const auto values = complex(zone->path, arrayIn(variable.name, suffix), n);
                vtk.line("VECTORS " + variable.name + "-real double");
                vtk.vectors(n, [&](std::uint64_t i) {
                    const ComplexVec3& c = values->data[i];
                    return Vec3{c[0].real(), c[1].real(), c[2].real()};
                });
                vtk.line("VECTORS " + variable.name + "-imag double");
                vtk.vectors(n, [&](std::uint64_t i) {
                    const ComplexVec3& c = values->data[i];
                    return Vec3{c[0].imag(), c[1].imag(), c[2].imag()};
                });
            } else {
                const auto values = real(zone->path, arrayIn(variable.name, suffix), n);
                vtk.line("VECTORS " + variable.name + " double");
                vtk.vectors(n, [&](std::uint64_t i) { return values->data[i]; });
            }
            progress.advance(n);
        }
    }
    vtk.close();
}

// Every array writeZone writes, in elements: the points, the cells and each
// variable on cells and on points.
std::uint64_t zoneWork(const Zone& cells, const Zone& nodes) {
    std::uint64_t work = nodes.size() + cells.size();
    for (const Zone* zone : {&cells, &nodes})
        for (const HostVariable& variable : hostVariables())
            if (zoneCarries(*zone, variable) && variable.name != "wall-shear") work += zone->size();
    return work;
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
    std::uint64_t work = 0;
    for (const Zone* cells : mesh_.zones(ZoneRole::CellZone))
        work += frames.size() * zoneWork(*cells, mesh_.zone(cells->solverNodeZone));
    Progress progress("VTK step " + std::to_string(step), work);

    int part = 0;
    for (const Zone* cells : mesh_.zones(ZoneRole::CellZone)) {
        const Zone& nodes = mesh_.zone(cells->solverNodeZone);
        for (const auto& [frame, suffix] : frames) {
            const std::string file = cells->name + "-" + frame + "-" + stepText.str() + ".vtk";
            const std::string title = "geomutil-demo " + cells->name + " cells in the " + frame + " frame, step " +
                                      std::to_string(step) + ", rotor at " + angleText.str() + " deg";
            writeZone(*cells, nodes, (std::filesystem::path(directory_) / file).string(), title, suffix, progress);
            written_.push_back({degrees, frame, part, file});
        }
        ++part;
    }
    writeCollection();
}

void VtkSeries::writeCollection() const {
    std::ofstream out(collectionPath());
    out << "<?xml version=\"1.0\"?>\n"
        << "<!-- geomutil-demo: the cell zones (part 0 rotor, 1 stator) in the global and the rotor frame;"
           " timestep is the rotor angle in degrees -->\n"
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
