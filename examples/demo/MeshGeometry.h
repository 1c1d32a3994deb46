// Geometry of the annular passage: structured blocks of hexahedra around the
// machine axis (z) and the arrays a host computes from them.
//
// Everything here is plain arithmetic on indices, with no database: the
// same functions fill the store's arrays and give the checks their
// independent reference values. A block turned by a phase angle is the same
// block rotated rigidly about the axis, which is how the rotor moves.
#pragma once

#include <GeomUtil/Vector.h>

#include <array>
#include <cstdint>
#include <vector>

namespace demo {

using Vec3 = Vector<double, 3>;

/// One structured block of the passage: nr x nTheta x nz hexahedra between
/// the hub and tip radii and two axial stations, closed around the axis.
///
/// Node (i, j, k) sits at radius rHub + i dr, angle 2 pi j / nTheta + phase
/// and axial position zBegin + k dz; i runs 0..nr, j 0..nTheta-1 (the last
/// angular row wraps to the first), k 0..nz. Index order: i fastest, then k,
/// then j, for nodes and cells alike, so that the entities of a range of
/// angular rows (a sector of the annulus) are contiguous in every zone.
struct AnnularBlock {
    double rHub = 0.0;
    double rTip = 0.0;
    double zBegin = 0.0;
    double zEnd = 0.0;
    int nr = 1;
    int nTheta = 3;
    int nz = 1;

    /// (nr + 1) nTheta (nz + 1) nodes.
    std::uint64_t nodeCount() const;
    /// nr nTheta nz cells.
    std::uint64_t cellCount() const;
    /// Index of node (i, j, k); j is taken modulo nTheta.
    std::uint64_t nodeIndex(int i, int j, int k) const;
    /// The eight nodes of a cell in VTK hexahedron order (the k face first,
    /// counter-clockwise seen from +z, then the k+1 face).
    std::array<std::uint64_t, 8> cellNodes(std::uint64_t cell) const;
};

/// The four sides of a block that carry face zones.
enum class BlockSide { AxialBegin, AxialEnd, Hub, Tip };

/// The geometric arrays of the zones.
enum class Geometric {
    Centroid,   ///< cell or face centroid: mean of the corner nodes
    Area,       ///< face area vector, pointing out of the block
    NVector,    ///< unit normal of the face, out of the block
    FeArea,     ///< face-element area: the quarter of the area vector that each corner node carries
    NodeCoord,  ///< node position
};

/// Which entities of a block a zone holds.
enum class EntityKind { Cells, Faces, Nodes, SideNodes };

/// The angular rows [begin, end) of a block: a sector of the annulus. Every
/// zone's entities are ordered row by row, with the same number in each row.
struct Sector {
    int begin = 0;
    int end = 0;
};

/// This process's share of the annulus when the mesh is split over ranks:
/// rank `rank` of `ranks` holds, in every zone, the angular rows whose
/// first angle lies in its sector [cut(rank), cut(rank + 1)) degrees, from
/// cut(0) = 0 to cut(ranks) = 360. Equal sectors unless `cuts` gives the
/// ranks - 1 inner cuts. A sector narrower than a zone's row pitch holds no
/// row of it: the zone is empty on that rank.
struct Partition {
    int rank = 0;
    int ranks = 1;
    std::vector<double> cuts;  ///< degrees, ascending; empty for equal sectors

    /// The rows of a zone of `nTheta` angular rows that this rank holds.
    Sector rowsOf(int nTheta) const;
};

/// The geometry of one zone: a block's cells, the faces or nodes of one of
/// its sides, or all its nodes.
struct ZoneGeometry {
    AnnularBlock block;
    EntityKind kind = EntityKind::Cells;
    BlockSide side = BlockSide::AxialBegin;  ///< for Faces and SideNodes

    /// Number of entities of the zone.
    std::uint64_t count() const;
    /// Number of entities in each angular row; those of row j start at
    /// index j * perRow().
    std::uint64_t perRow() const;
    /// The whole annulus: rows [0, nTheta).
    Sector all() const { return {0, block.nTheta}; }
    /// Writes array `which` of every entity, with the block turned by
    /// `phase` radians about the axis, to out[0 .. count()).
    void fill(Geometric which, double phase, Vec3* out) const { fill(which, phase, all(), out); }
    /// Writes array `which` of the entities of `rows` to
    /// out[0 .. (rows.end - rows.begin) perRow()); they are the zone's
    /// entities from index rows.begin * perRow() on.
    void fill(Geometric which, double phase, Sector rows, Vec3* out) const;
};

/// Rotation by a fixed angle about the z axis, written out with cos and sin
/// (taken once): the reference the checks compare the library's quaternions
/// with.
class AxisRotation {
public:
    explicit AxisRotation(double angle);
    Vec3 operator()(const Vec3& v) const { return {c_ * v[0] - s_ * v[1], s_ * v[0] + c_ * v[1], v[2]}; }

private:
    double c_;
    double s_;
};

}  // namespace demo
