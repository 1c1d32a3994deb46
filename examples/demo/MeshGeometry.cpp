// Node positions, centroids and face vectors of the annular passage.
#include "MeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace demo {
namespace {

Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scaled(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Node positions of the angular rows [begin, end] of a block turned by one
// phase (the row after a sector holds its cells' far corners). cos and sin are
// taken once per angular row, radii and axial positions once per station, not
// once per node, so filling millions of cells stays fast.
class NodeTable {
public:
    NodeTable(const AnnularBlock& block, double phase, Sector rows)
        : first(rows.begin), cosines(std::size_t(rows.end - rows.begin + 1)), sines(cosines.size()),
          radii(std::size_t(block.nr + 1)), axial(std::size_t(block.nz + 1)) {
        const AnnularBlock& b = block;
        for (int i = 0; i <= b.nr; ++i) radii[std::size_t(i)] = b.rHub + (b.rTip - b.rHub) * i / b.nr;
        for (int k = 0; k <= b.nz; ++k) axial[std::size_t(k)] = b.zBegin + (b.zEnd - b.zBegin) * k / b.nz;
        for (std::size_t row = 0; row < cosines.size(); ++row) {
            // The last angular row closes the annulus: it is the first one,
            // computed from the same angle so that the two meet exactly.
            const int j = (first + int(row)) % b.nTheta;
            const double angle = 2.0 * std::numbers::pi * j / b.nTheta + phase;
            cosines[row] = std::cos(angle);
            sines[row] = std::sin(angle);
        }
    }

    Vec3 operator()(int i, int j, int k) const {
        const std::size_t row = std::size_t(j - first);
        const double r = radii[std::size_t(i)];
        return {r * cosines[row], r * sines[row], axial[std::size_t(k)]};
    }

private:
    int first;
    std::vector<double> cosines;
    std::vector<double> sines;
    std::vector<double> radii;
    std::vector<double> axial;
};

// The faces and nodes of one side of a block, angular row by angular row:
// on the axial sides i runs fastest within a row, on the hub and tip k.
struct SideFaces {
    const AnnularBlock& b;
    BlockSide side;

    bool axial() const { return side == BlockSide::AxialBegin || side == BlockSide::AxialEnd; }
    std::uint64_t facesPerRow() const { return std::uint64_t(axial() ? b.nr : b.nz); }
    std::uint64_t nodesPerRow() const { return std::uint64_t(axial() ? b.nr + 1 : b.nz + 1); }

    // The corners (i, j, k) of face `face`, in the order that makes
    // (c2 - c0) x (c3 - c1) point out of the block.
    std::array<std::array<int, 3>, 4> corners(std::uint64_t face) const {
        const int j = int(face / facesPerRow()), m = int(face % facesPerRow());
        switch (side) {
        case BlockSide::AxialBegin:  // k = 0, outward is -z: reversed corner order
            return {{{m, j, 0}, {m, j + 1, 0}, {m + 1, j + 1, 0}, {m + 1, j, 0}}};
        case BlockSide::AxialEnd:  // k = nz, outward is +z
            return {{{m, j, b.nz}, {m + 1, j, b.nz}, {m + 1, j + 1, b.nz}, {m, j + 1, b.nz}}};
        case BlockSide::Hub:  // i = 0, outward is towards the axis
            return {{{0, j, m}, {0, j, m + 1}, {0, j + 1, m + 1}, {0, j + 1, m}}};
        case BlockSide::Tip:  // i = nr, outward is away from the axis
            return {{{b.nr, j, m}, {b.nr, j + 1, m}, {b.nr, j + 1, m + 1}, {b.nr, j, m + 1}}};
        }
        return {};
    }

    std::array<int, 3> node(std::uint64_t n) const {
        const int j = int(n / nodesPerRow()), m = int(n % nodesPerRow());
        switch (side) {
        case BlockSide::AxialBegin: return {m, j, 0};
        case BlockSide::AxialEnd: return {m, j, b.nz};
        case BlockSide::Hub: return {0, j, m};
        case BlockSide::Tip: return {b.nr, j, m};
        }
        return {};
    }
};

}  // namespace

std::uint64_t AnnularBlock::nodeCount() const { return std::uint64_t(nr + 1) * nTheta * (nz + 1); }

std::uint64_t AnnularBlock::cellCount() const { return std::uint64_t(nr) * nTheta * nz; }

std::uint64_t AnnularBlock::nodeIndex(int i, int j, int k) const {
    return (std::uint64_t(j % nTheta) * (nz + 1) + std::uint64_t(k)) * (nr + 1) + i;
}

std::array<std::uint64_t, 8> AnnularBlock::cellNodes(std::uint64_t cell) const {
    const int i = int(cell % nr);
    const int k = int(cell / nr % nz);
    const int j = int(cell / (std::uint64_t(nr) * nz));
    return {nodeIndex(i, j, k),         nodeIndex(i + 1, j, k),         nodeIndex(i + 1, j + 1, k),
            nodeIndex(i, j + 1, k),     nodeIndex(i, j, k + 1),         nodeIndex(i + 1, j, k + 1),
            nodeIndex(i + 1, j + 1, k + 1), nodeIndex(i, j + 1, k + 1)};
}

std::uint64_t ZoneGeometry::perRow() const {
    switch (kind) {
    case EntityKind::Cells: return std::uint64_t(block.nr) * block.nz;
    case EntityKind::Nodes: return std::uint64_t(block.nr + 1) * (block.nz + 1);
    case EntityKind::Faces: return SideFaces{block, side}.facesPerRow();
    case EntityKind::SideNodes: return SideFaces{block, side}.nodesPerRow();
    }
    return 0;
}

std::uint64_t ZoneGeometry::count() const { return perRow() * std::uint64_t(block.nTheta); }

void ZoneGeometry::fill(Geometric which, double phase, Sector rows, Vec3* out) const {
    const AnnularBlock& b = block;
    const NodeTable node(b, phase, rows);
    auto refuse = [&] { throw std::logic_error("this zone has no such geometric array"); };
    const std::uint64_t first = std::uint64_t(rows.begin) * perRow();
    const std::uint64_t n = std::uint64_t(rows.end - rows.begin) * perRow();

    switch (kind) {
    case EntityKind::Cells: {
        if (which != Geometric::Centroid) refuse();
        std::uint64_t c = 0;
        for (int j = rows.begin; j < rows.end; ++j)
            for (int k = 0; k < b.nz; ++k)
                for (int i = 0; i < b.nr; ++i, ++c) {
                    Vec3 sum;
                    for (int corner = 0; corner < 8; ++corner)
                        sum = plus(sum, node(i + (corner & 1), j + (corner >> 1 & 1), k + (corner >> 2)));
                    out[c] = scaled(sum, 1.0 / 8.0);
                }
        return;
    }
    case EntityKind::Nodes: {
        if (which != Geometric::NodeCoord) refuse();
        std::uint64_t m = 0;
        for (int j = rows.begin; j < rows.end; ++j)
            for (int k = 0; k <= b.nz; ++k)
                for (int i = 0; i <= b.nr; ++i) out[m++] = node(i, j, k);
        return;
    }
    case EntityKind::SideNodes: {
        if (which != Geometric::NodeCoord) refuse();
        const SideFaces faces{b, side};
        for (std::uint64_t m = 0; m < n; ++m) {
            const auto [i, j, k] = faces.node(first + m);
            out[m] = node(i, j, k);
        }
        return;
    }
    case EntityKind::Faces: {
        if (which == Geometric::NodeCoord) refuse();
        const SideFaces faces{b, side};
        for (std::uint64_t f = 0; f < n; ++f) {
            std::array<Vec3, 4> c;
            const auto corners = faces.corners(first + f);
            for (int m = 0; m < 4; ++m) c[m] = node(corners[m][0], corners[m][1], corners[m][2]);
            // Half the cross product of the diagonals: exact for the planar
            // quadrilaterals this mesh has.
            const Vec3 area = scaled(cross(minus(c[2], c[0]), minus(c[3], c[1])), 0.5);
            switch (which) {
            case Geometric::Centroid: out[f] = scaled(plus(plus(c[0], c[1]), plus(c[2], c[3])), 0.25); break;
            case Geometric::Area: out[f] = area; break;
            case Geometric::NVector:
                out[f] = scaled(area, 1.0 / std::sqrt(area[0] * area[0] + area[1] * area[1] + area[2] * area[2]));
                break;
            case Geometric::FeArea: out[f] = scaled(area, 0.25); break;
            case Geometric::NodeCoord: break;
            }
        }
        return;
    }
    }
}

Sector Partition::rowsOf(int nTheta) const {
    // Row j starts at 360 j / nTheta degrees, so the first row at or after
    // a cut c is ceil(c nTheta / 360). Every rank computes every cut the same
    // way, so the sectors meet without a gap or an overlap.
    auto firstRowOf = [&](int r) -> int {
        if (r <= 0) return 0;
        if (r >= ranks) return nTheta;
        if (cuts.empty()) return int((std::int64_t(nTheta) * r + ranks - 1) / ranks);
        return std::clamp(int(std::ceil(cuts[std::size_t(r - 1)] * nTheta / 360.0)), 0, nTheta);
    };
    return {firstRowOf(rank), firstRowOf(rank + 1)};
}

AxisRotation::AxisRotation(double angle) : c_(std::cos(angle)), s_(std::sin(angle)) {}

}  // namespace demo
