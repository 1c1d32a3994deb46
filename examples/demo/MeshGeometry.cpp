// Node positions, centroids and face vectors of the annular passage.
#include "MeshGeometry.h"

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

// Node positions of a block turned by one phase. cos and sin are taken once
// per angular row, not once per node, so filling millions of cells stays fast.
class NodeTable {
public:
    NodeTable(const AnnularBlock& block, double phase) : b(block), cosines(block.nTheta), sines(block.nTheta) {
        for (int j = 0; j < b.nTheta; ++j) {
            const double angle = 2.0 * std::numbers::pi * j / b.nTheta + phase;
            cosines[j] = std::cos(angle);
            sines[j] = std::sin(angle);
        }
    }

    Vec3 operator()(int i, int j, int k) const {
        j %= b.nTheta;  // the last angular row closes the annulus
        const double r = b.rHub + (b.rTip - b.rHub) * i / b.nr;
        const double z = b.zBegin + (b.zEnd - b.zBegin) * k / b.nz;
        return {r * cosines[j], r * sines[j], z};
    }

private:
    const AnnularBlock& b;
    std::vector<double> cosines;
    std::vector<double> sines;
};

// The corner (i, j, k) of face `face` of a side, corners in the order that
// makes (c2 - c0) x (c3 - c1) point out of the block.
struct SideFaces {
    const AnnularBlock& b;
    BlockSide side;

    std::uint64_t count() const {
        switch (side) {
        case BlockSide::AxialBegin:
        case BlockSide::AxialEnd: return std::uint64_t(b.nr) * b.nTheta;
        case BlockSide::Hub:
        case BlockSide::Tip: return std::uint64_t(b.nTheta) * b.nz;
        }
        return 0;
    }

    std::array<std::array<int, 3>, 4> corners(std::uint64_t face) const {
        switch (side) {
        case BlockSide::AxialBegin: {  // k = 0, outward is -z: reversed corner order
            const int i = int(face % b.nr), j = int(face / b.nr);
            return {{{i, j, 0}, {i, j + 1, 0}, {i + 1, j + 1, 0}, {i + 1, j, 0}}};
        }
        case BlockSide::AxialEnd: {  // k = nz, outward is +z
            const int i = int(face % b.nr), j = int(face / b.nr);
            return {{{i, j, b.nz}, {i + 1, j, b.nz}, {i + 1, j + 1, b.nz}, {i, j + 1, b.nz}}};
        }
        case BlockSide::Hub: {  // i = 0, outward is towards the axis
            const int j = int(face % b.nTheta), k = int(face / b.nTheta);
            return {{{0, j, k}, {0, j, k + 1}, {0, j + 1, k + 1}, {0, j + 1, k}}};
        }
        case BlockSide::Tip: {  // i = nr, outward is away from the axis
            const int j = int(face % b.nTheta), k = int(face / b.nTheta);
            return {{{b.nr, j, k}, {b.nr, j + 1, k}, {b.nr, j + 1, k + 1}, {b.nr, j, k + 1}}};
        }
        }
        return {};
    }

    std::uint64_t nodeCount() const {
        return side == BlockSide::AxialBegin || side == BlockSide::AxialEnd ? std::uint64_t(b.nr + 1) * b.nTheta
                                                                              : std::uint64_t(b.nTheta) * (b.nz + 1);
    }

    std::array<int, 3> node(std::uint64_t n) const {
        switch (side) {
        case BlockSide::AxialBegin: return {int(n % (b.nr + 1)), int(n / (b.nr + 1)), 0};
        case BlockSide::AxialEnd: return {int(n % (b.nr + 1)), int(n / (b.nr + 1)), b.nz};
        case BlockSide::Hub: return {0, int(n % b.nTheta), int(n / b.nTheta)};
        case BlockSide::Tip: return {b.nr, int(n % b.nTheta), int(n / b.nTheta)};
        }
        return {};
    }
};

}  // namespace

std::uint64_t AnnularBlock::nodeCount() const { return std::uint64_t(nr + 1) * nTheta * (nz + 1); }

std::uint64_t AnnularBlock::cellCount() const { return std::uint64_t(nr) * nTheta * nz; }

std::uint64_t AnnularBlock::nodeIndex(int i, int j, int k) const {
    return (std::uint64_t(k) * nTheta + std::uint64_t(j % nTheta)) * (nr + 1) + i;
}

std::array<std::uint64_t, 8> AnnularBlock::cellNodes(std::uint64_t cell) const {
    const int i = int(cell % nr);
    const int j = int(cell / nr % nTheta);
    const int k = int(cell / (std::uint64_t(nr) * nTheta));
    return {nodeIndex(i, j, k),         nodeIndex(i + 1, j, k),         nodeIndex(i + 1, j + 1, k),
            nodeIndex(i, j + 1, k),     nodeIndex(i, j, k + 1),         nodeIndex(i + 1, j, k + 1),
            nodeIndex(i + 1, j + 1, k + 1), nodeIndex(i, j + 1, k + 1)};
}

std::uint64_t ZoneGeometry::count() const {
    switch (kind) {
    case EntityKind::Cells: return block.cellCount();
    case EntityKind::Nodes: return block.nodeCount();
    case EntityKind::Faces: return SideFaces{block, side}.count();
    case EntityKind::SideNodes: return SideFaces{block, side}.nodeCount();
    }
    return 0;
}

void ZoneGeometry::fill(Geometric which, double phase, Vec3* out) const {
    const AnnularBlock& b = block;
    const NodeTable node(b, phase);
    auto refuse = [&] { throw std::logic_error("this zone has no such geometric array"); };

    switch (kind) {
    case EntityKind::Cells: {
        if (which != Geometric::Centroid) refuse();
        std::uint64_t c = 0;
        for (int k = 0; k < b.nz; ++k)
            for (int j = 0; j < b.nTheta; ++j)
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
        std::uint64_t n = 0;
        for (int k = 0; k <= b.nz; ++k)
            for (int j = 0; j < b.nTheta; ++j)
                for (int i = 0; i <= b.nr; ++i) out[n++] = node(i, j, k);
        return;
    }
    case EntityKind::SideNodes: {
        if (which != Geometric::NodeCoord) refuse();
        const SideFaces faces{b, side};
        for (std::uint64_t n = 0; n < faces.nodeCount(); ++n) {
            const auto [i, j, k] = faces.node(n);
            out[n] = node(i, j, k);
        }
        return;
    }
    case EntityKind::Faces: {
        if (which == Geometric::NodeCoord) refuse();
        const SideFaces faces{b, side};
        for (std::uint64_t f = 0; f < faces.count(); ++f) {
            std::array<Vec3, 4> c;
            const auto corners = faces.corners(f);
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

Vec3 rotateAboutAxis(const Vec3& v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

}  // namespace demo
