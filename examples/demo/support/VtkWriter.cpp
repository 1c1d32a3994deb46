// VTK legacy writer for the cell zones.
#include "support/VtkWriter.h"

#include "HostArrays.h"
#include "HostVariables.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace demo {
namespace {

// The legacy format stores binary numbers big-endian.
template <class T>
void appendBigEndian(std::vector<char>& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::little)
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

class VtkFile {
public:
    explicit VtkFile(const std::string& path) : path_(path), out_(path, std::ios::binary) {
        if (!out_) throw std::runtime_error("cannot write " + path);
    }

    void line(const std::string& text) { out_ << text << '\n'; }

    template <class Get>
    void vectors(std::uint64_t count, Get get) {
        std::vector<char> buffer;
        buffer.reserve(std::size_t(count) * 24 + 1);
        for (std::uint64_t i = 0; i < count; ++i) {
            const Vec3 v = get(i);
            for (int k = 0; k < 3; ++k) appendBigEndian(buffer, v[k]);
        }
        buffer.push_back('\n');
        write(buffer);
    }

    void integers(const std::vector<std::int32_t>& values) {
        std::vector<char> buffer;
        buffer.reserve(values.size() * 4 + 1);
        for (std::int32_t v : values) appendBigEndian(buffer, v);
        buffer.push_back('\n');
        write(buffer);
    }

    void close() {
        out_.close();
        if (!out_) throw std::runtime_error("cannot write " + path_);
    }

private:
    void write(const std::vector<char>& buffer) { out_.write(buffer.data(), std::streamsize(buffer.size())); }

    std::string path_;
    std::ofstream out_;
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
               const std::string& suffix) {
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

    std::vector<std::int32_t> connectivity;
    connectivity.reserve(std::size_t(nCells) * 9);
    for (std::uint64_t c = 0; c < nCells; ++c) {
        connectivity.push_back(8);
        for (std::uint64_t n : cells.geometry.block.cellNodes(c)) connectivity.push_back(std::int32_t(n));
    }
    vtk.line("CELLS " + std::to_string(nCells) + " " + std::to_string(nCells * 9));
    vtk.integers(connectivity);
    vtk.line("CELL_TYPES " + std::to_string(nCells));
    vtk.integers(std::vector<std::int32_t>(std::size_t(nCells), 12));  // VTK_HEXAHEDRON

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
        }
    }
    vtk.close();
}

}  // namespace

void writeVtkFiles(const RotorStatorMesh& mesh, const std::string& directory, int step, double rotorAngle) {
    std::filesystem::create_directories(directory);
    std::ostringstream stepText;
    stepText << std::setw(4) << std::setfill('0') << step;
    std::ostringstream angleText;
    angleText << std::fixed << std::setprecision(2) << rotorAngle * 180.0 / std::numbers::pi;

    for (const Zone* cells : mesh.zones(ZoneRole::CellZone)) {
        const Zone& nodes = mesh.zone(cells->solverNodeZone);
        for (const auto& [frame, suffix] : {std::pair<std::string, std::string>{"global", ""}, {"rotor", "-frame-rotor"}}) {
            const std::string file =
                (std::filesystem::path(directory) / (cells->name + "-" + frame + "-" + stepText.str() + ".vtk")).string();
            const std::string title = "geomutil-demo " + cells->name + " cells in the " + frame + " frame, step " +
                                      std::to_string(step) + ", rotor at " + angleText.str() + " deg";
            writeZone(*cells, nodes, file, title, suffix);
        }
    }
}

}  // namespace demo
