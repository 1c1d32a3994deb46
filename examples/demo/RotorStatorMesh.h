// The rotor-stator case: an annular passage around the machine axis (z), cut
// at the plane z = interfacePlane into a rotating cell zone upstream and a
// stationary one downstream, laid out in the kernel's database the way a
// turbomachinery host keeps a mesh.
//
// Database layout written by build():
//   /mesh/cells/{rotor,stator}           cell zones: "size", "centroid",
//                                        "solver-node-zone"
//   /mesh/faces/<name>                   face zones: "size", "neighbor0",
//                                        "centroid", "area", "nVector", "fe-area"
//   /mesh/nodes/{rotor,stator}-interface node zones of the sliding plane:
//                                        "size", "node-coord"
//   /mesh/solver-nodes/{rotor,stator}    solver node zones: "size", "node-coord"
//   /face-zones, /node-zones             lists of the zone paths
//
// The two sides of the sliding interface are separate face zones with their
// own nodes, and the stator has more angular divisions than the rotor: the
// interface is non-conformal, as in a real sliding-mesh case.
//
// Split over ranks, each process builds only its sector of every zone (see
// Partition): "size" and the arrays hold the rank's own entities, in the
// zone's order, and each entity keeps its global number. A solver node zone
// also holds the first row after its sector, so that its cells have all
// their corners; those nodes belong to the next rank.
#pragma once

#include "MeshGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

class Progress;

/// What a zone is to the recipe setters.
enum class ZoneRole { CellZone, FaceZone, NodeZone, SolverNodeZone };

/// One zone of the case.
struct Zone {
    std::string path;      ///< absolute database path
    std::string name;      ///< short name, e.g. "rotor-hub"
    ZoneRole role = ZoneRole::CellZone;
    ZoneGeometry geometry;
    bool rotating = false;       ///< moves with the rotor
    std::string neighbor0;       ///< face zones: the cell zone on side 0
    std::string solverNodeZone;  ///< cell zones: their solver node zone
    Sector rows;                 ///< the angular rows this rank owns; all of them in a serial run
    int haloRows = 0;            ///< rows held after `rows` that other ranks own

    /// The geometric arrays the zone holds.
    std::vector<Geometric> geometricArrays() const;
    /// The rows held: the owned ones and the halo.
    Sector held() const { return {rows.begin, rows.end + haloRows}; }
    /// Number of entities held ("size"); 0 on a rank whose sector holds no row.
    std::uint64_t size() const { return std::uint64_t(held().end - held().begin) * geometry.perRow(); }
    /// Number of entities owned: the first ones held.
    std::uint64_t owned() const { return std::uint64_t(rows.end - rows.begin) * geometry.perRow(); }
    /// The global number of the entity held at `local`.
    std::uint64_t globalIndex(std::uint64_t local) const;
};

/// The database name of a geometric array ("centroid", "area", ...).
const char* arrayName(Geometric which);
/// Whether the array holds positions (mapped with translation) rather than
/// directions.
bool isPosition(Geometric which);

/// The generated case: its zones and dimensions.
class RotorStatorMesh {
public:
    /// Sizes the two blocks so that they hold about `cells` cells together,
    /// of which this rank holds the sectors that `partition` gives it.
    explicit RotorStatorMesh(std::uint64_t cells, const Partition& partition = {});

    /// Every zone: cell zones, face zones, node zones, solver node zones.
    const std::vector<Zone>& zones() const { return zones_; }
    /// The zones of one role, in case order.
    std::vector<const Zone*> zones(ZoneRole role) const;
    /// The zone at `path`; throws std::out_of_range if there is none.
    const Zone& zone(const std::string& path) const;

    /// How the mesh is split over the ranks.
    const Partition& partition() const { return partition_; }
    /// Zones of which this rank holds no element.
    std::size_t emptyZones() const;
    /// Cells and solver nodes of both blocks, on all ranks together.
    std::uint64_t cellCount() const;
    std::uint64_t nodeCount() const;
    /// The two blocks, the rotor upstream of the interface plane.
    const AnnularBlock& rotorBlock() const { return rotor_; }
    const AnnularBlock& statorBlock() const { return stator_; }
    /// Mid-points of the two blocks on the machine axis.
    Vec3 rotorCentre() const;
    Vec3 statorCentre() const;

    /// Writes every zone, its items and its geometric arrays (the rotor at
    /// angle 0) and the two zone lists to the store, with progress lines.
    void build() const;
    /// Rewrites the geometric arrays of the rotating zones for the rotor
    /// turned by `angle` radians and returns their paths. Writing through a
    /// handle changes values, not stamps: renewing the stamps of these paths
    /// is the host's part.
    std::vector<std::string> turnRotor(double angle) const;

private:
    void writeGeometry(const Zone& zone, double phase, Progress* progress) const;

    AnnularBlock rotor_;
    AnnularBlock stator_;
    Partition partition_;
    std::vector<Zone> zones_;
};

}  // namespace demo
