// Generation of the rotor-stator case in the kernel's database.
#include "RotorStatorMesh.h"

#include "HostArrays.h"
#include "support/Progress.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace demo {
namespace {

// Passage dimensions in metres: hub and tip radii, the rotor's axial extent
// [0, interfacePlane) and the stator's [interfacePlane, outletPlane].
constexpr double hubRadius = 0.30;
constexpr double tipRadius = 0.50;
constexpr double interfacePlane = 0.20;
constexpr double outletPlane = 0.40;

// The solver node path must be spelled as solverNodeZone() spells it, because RecipePlan looks the
// zone up by this string.
Zone cellZone(const std::string& name, const AnnularBlock& block, bool rotating) {
    Zone zone;
    zone.path = "/mesh/cells/" + name;
    zone.name = name;
    zone.role = ZoneRole::CellZone;
    zone.geometry = {block, EntityKind::Cells, BlockSide::AxialBegin};
    zone.rotating = rotating;
    zone.solverNodeZone = "/mesh/solver-nodes/" + name;
    return zone;
}

// The side doubles as the name of the cell zone: "rotor" and "hub" give "/mesh/faces/rotor-hub"
// with neighbor0 "/mesh/cells/rotor". A side without a cell zone of that name would leave the link
// dangling.
Zone faceZone(const std::string& side, const std::string& name, const AnnularBlock& block, BlockSide where,
              bool rotating) {
    Zone zone;
    zone.path = "/mesh/faces/" + side + "-" + name;
    zone.name = side + "-" + name;
    zone.role = ZoneRole::FaceZone;
    zone.geometry = {block, EntityKind::Faces, where};
    zone.rotating = rotating;
    zone.neighbor0 = "/mesh/cells/" + side;
    return zone;
}

// Covers the nodes of one block side only. Unlike a solver node zone it never receives a halo row.
Zone nodeZone(const std::string& name, const AnnularBlock& block, BlockSide where, bool rotating) {
    Zone zone;
    zone.path = "/mesh/nodes/" + name;
    zone.name = name;
    zone.role = ZoneRole::NodeZone;
    zone.geometry = {block, EntityKind::SideNodes, where};
    zone.rotating = rotating;
    return zone;
}

// The "-nodes" suffix keeps the short name apart from the cell zone's, while the path keeps the
// plain name so that the cell zone's link matches.
Zone solverNodeZone(const std::string& name, const AnnularBlock& block, bool rotating) {
    Zone zone;
    zone.path = "/mesh/solver-nodes/" + name;
    zone.name = name + "-nodes";
    zone.role = ZoneRole::SolverNodeZone;
    zone.geometry = {block, EntityKind::Nodes, BlockSide::AxialBegin};
    zone.rotating = rotating;
    return zone;
}

}  // namespace

// writeGeometry(), build()'s progress total, turnRotor() and the recipe plan all follow this list,
// so an array added here also needs a name in arrayName().
std::vector<Geometric> Zone::geometricArrays() const {
    switch (role) {
    case ZoneRole::CellZone: return {Geometric::Centroid};
    case ZoneRole::FaceZone: return {Geometric::Centroid, Geometric::Area, Geometric::NVector, Geometric::FeArea};
    case ZoneRole::NodeZone:
    case ZoneRole::SolverNodeZone: return {Geometric::NodeCoord};
    }
    return {};
}

// These strings are database keys and also the stems of the variant names, as in
// "centroid-frame-rotor".
const char* arrayName(Geometric which) {
    switch (which) {
    case Geometric::Centroid: return "centroid";
    case Geometric::Area: return "area";
    case Geometric::NVector: return "nVector";
    case Geometric::FeArea: return "fe-area";
    case Geometric::NodeCoord: return "node-coord";
    }
    return "";
}

std::uint64_t Zone::globalIndex(std::uint64_t local) const {
    // The halo row after the last sector is the annulus's first row.
    const std::uint64_t perRow = geometry.perRow();
    // With 10 rows of 4 entities and a sector starting at row 8, local 9 lies two rows on: (8 + 2)
    // % 10 = 0, so its global number is 0 * 4 + 1 = 1.
    const std::uint64_t row = (std::uint64_t(rows.begin) + local / perRow) % std::uint64_t(geometry.block.nTheta);
    return row * perRow + local % perRow;
}

bool isPosition(Geometric which) { return which == Geometric::Centroid || which == Geometric::NodeCoord; }

// For 28000 cells, n = cbrt(1000) = 10, the rotor gets 28000 / 225, rounded to 124 divisions, and
// the stator 124 + 31 = 155, which makes 100 * 279 = 27900 cells. The lower bounds keep at least
// one radial and four angular divisions for tiny requests.
RotorStatorMesh::RotorStatorMesh(std::uint64_t cells, const Partition& partition) : partition_(partition) {
    // Roughly cubic cells: with n radial and axial divisions per block the
    // circumference takes about 12.5 n, and the stator a quarter more than
    // the rotor, so cells ~ n^2 (t + 1.25 t).
    const double n = std::max(1.0, std::round(std::cbrt(double(cells) / 28.0)));
    const int radial = int(n);
    const int rotorTheta = std::max(4, int(std::lround(double(cells) / (2.25 * n * n))));
    // At least one division more than the rotor, even where a quarter rounds down to nothing, so
    // the interface stays non-conformal.
    const int statorTheta = rotorTheta + std::max(1, rotorTheta / 4);

    rotor_ = {hubRadius, tipRadius, 0.0, interfacePlane, radial, rotorTheta, radial};
    stator_ = {hubRadius, tipRadius, interfacePlane, outletPlane, radial, statorTheta, radial};

    // Pointers and references handed out by zones() and zone() point into this vector, so it must
    // not grow or shrink after construction.
    zones_ = {
        cellZone("rotor", rotor_, true),
        cellZone("stator", stator_, false),
        faceZone("rotor", "inlet", rotor_, BlockSide::AxialBegin, true),
        faceZone("rotor", "hub", rotor_, BlockSide::Hub, true),
        faceZone("rotor", "shroud", rotor_, BlockSide::Tip, true),
        faceZone("rotor", "interface", rotor_, BlockSide::AxialEnd, true),
        faceZone("stator", "interface", stator_, BlockSide::AxialBegin, false),
        faceZone("stator", "hub", stator_, BlockSide::Hub, false),
        faceZone("stator", "shroud", stator_, BlockSide::Tip, false),
        faceZone("stator", "outlet", stator_, BlockSide::AxialEnd, false),
        nodeZone("rotor-interface", rotor_, BlockSide::AxialEnd, true),
        nodeZone("stator-interface", stator_, BlockSide::AxialBegin, false),
        solverNodeZone("rotor", rotor_, true),
        solverNodeZone("stator", stator_, false),
    };
    // Rotor and stator have different angular counts, so the partition is applied to each zone's
    // own nTheta.
    for (Zone& zone : zones_) {
        zone.rows = partition_.rowsOf(zone.geometry.block.nTheta);
        // Cells reach one row of nodes beyond their sector; a sector that is
        // empty or the whole annulus needs none.
        const bool partial = zone.rows.end > zone.rows.begin && zone.rows.end - zone.rows.begin < zone.geometry.block.nTheta;
        // A sector holding rows 8 and 9 of 10 then holds row 10 as well, which globalIndex() wraps
        // to row 0.
        if (zone.role == ZoneRole::SolverNodeZone && partial) zone.haloRows = 1;
    }
}

std::vector<const Zone*> RotorStatorMesh::zones(ZoneRole role) const {
    std::vector<const Zone*> result;
    for (const Zone& zone : zones_)
        if (zone.role == role) result.push_back(&zone);
    return result;
}

// Compares whole paths one by one; a path with a trailing slash, for instance, is not found.
const Zone& RotorStatorMesh::zone(const std::string& path) const {
    for (const Zone& zone : zones_)
        if (zone.path == path) return zone;
    throw std::out_of_range("no zone " + path);
}

// size() counts halo rows too, but an empty sector gets none, so zero here also means that nothing
// is owned.
std::size_t RotorStatorMesh::emptyZones() const {
    return std::size_t(std::count_if(zones_.begin(), zones_.end(), [](const Zone& zone) { return zone.size() == 0; }));
}

// Counts come from the whole blocks, not from the zones' sectors, so they do not depend on the
// partition.
std::uint64_t RotorStatorMesh::cellCount() const { return rotor_.cellCount() + stator_.cellCount(); }

std::uint64_t RotorStatorMesh::nodeCount() const { return rotor_.nodeCount() + stator_.nodeCount(); }

Vec3 RotorStatorMesh::rotorCentre() const { return {0.0, 0.0, 0.5 * (rotor_.zBegin + rotor_.zEnd)}; }

Vec3 RotorStatorMesh::statorCentre() const { return {0.0, 0.0, 0.5 * (stator_.zBegin + stator_.zEnd)}; }

// Recomputes each array from the block and the phase instead of turning the stored values, so
// repeated calls do not accumulate rounding.
void RotorStatorMesh::writeGeometry(const Zone& zone, double phase, Progress* progress) const {
    const ZoneGeometry& geometry = zone.geometry;
    // A sector of angular rows at a time: a twentieth of the zone, so that
    // progress moves within the largest zones.
    const int rowsPerSector = std::max(1, geometry.block.nTheta / 20);
    // Includes the halo, so a row number can reach nTheta itself; fill() has to accept that row.
    const Sector held = zone.held();
    for (Geometric which : zone.geometricArrays()) {
        ArrayHandle<RealArray> array = hostArray<RealArray>(zone.path, arrayName(which), zone.size());
        // With 124 divisions a step is 6 rows, so held rows 10 to 20 are filled as 10 to 16 and 16
        // to 20. An empty sector skips the loop. Offsets count from held.begin, which makes the
        // last piece end exactly at zone.size().
        for (int begin = held.begin; begin < held.end; begin += rowsPerSector) {
            const Sector rows{begin, std::min(begin + rowsPerSector, held.end)};
            geometry.fill(which, phase, rows, array->data + std::uint64_t(rows.begin - held.begin) * geometry.perRow());
            if (progress) progress->advance(std::uint64_t(rows.end - rows.begin) * geometry.perRow());
        }
    }
}

void RotorStatorMesh::build() const {
    Database root;
    std::vector<std::string> faceZones, nodeZones;
    std::uint64_t entities = 0;
    // Counts every entity once per geometric array, the same measure by which writeGeometry()
    // advances, so the total is reached exactly.
    for (const Zone& zone : zones_) entities += zone.size() * zone.geometricArrays().size();
    Progress progress("mesh", entities);
    for (const Zone& zone : zones_) {
        // The directory has to exist before a Database is opened on it and items are written
        // below.
        root.makeDirAndParents(zone.path);
        Database db(zone.path);
        db.get<std::uint64_t>("size") = zone.size();
        // Links are stored only where set, so cell and node zones have no "neighbor0" item at all.
        if (!zone.neighbor0.empty()) db.get<std::string>("neighbor0") = zone.neighbor0;
        if (!zone.solverNodeZone.empty()) db.get<std::string>("solver-node-zone") = zone.solverNodeZone;
        if (zone.role == ZoneRole::FaceZone) faceZones.push_back(zone.path);
        if (zone.role == ZoneRole::NodeZone) nodeZones.push_back(zone.path);
        writeGeometry(zone, 0.0, &progress);
    }
    root.get<std::vector<std::string>>("/face-zones") = faceZones;
    root.get<std::vector<std::string>>("/node-zones") = nodeZones;
}

// The angle is measured from the position build() wrote, not from the last call: passing 0
// restores that state.
std::vector<std::string> RotorStatorMesh::turnRotor(double angle) const {
    std::vector<std::string> moved;
    for (const Zone& zone : zones_) {
        if (!zone.rotating) continue;
        writeGeometry(zone, angle, nullptr);
        // Paths are listed even for zones of which this rank holds no rows.
        for (Geometric which : zone.geometricArrays()) moved.push_back(zone.path + "/" + arrayName(which));
    }
    return moved;
}

}  // namespace demo
