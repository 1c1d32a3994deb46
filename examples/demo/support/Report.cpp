// Headings and summary lines of the report.
#include "support/Report.h"

#include "support/TextFormat.h"
#include "support/Timeline.h"

#include <Kernel/Kernel.h>

#include <algorithm>
#include <iostream>
#include <set>

namespace demo {

void section(const std::string& title, Timeline& timeline) {
    // Ranks::printTimes matches the phases of different ranks by position, so all ranks must open
    // the same sections in the same order, whatever they print in them.
    timeline.enter(title);
    std::cout << '\n' << "== " << title << '\n';
}

std::string byteSize(std::uint64_t bytes) {
    // The change of unit is at 1048576 bytes: one byte less still prints as "1024.0 KB", the limit
    // itself as "1.0 MB". There is no larger unit, so 3 GB reads "3072.0 MB".
    if (bytes < 1024 * 1024) return fixed(double(bytes) / 1024.0, 1) + " KB";
    return fixed(double(bytes) / (1024.0 * 1024.0), 1) + " MB";
}

void describeMesh(const RotorStatorMesh& mesh, double meshSeconds, double variableSeconds) {
    const AnnularBlock& r = mesh.rotorBlock();
    const AnnularBlock& s = mesh.statorBlock();
    std::uint64_t faces = 0;
    for (const Zone* zone : mesh.zones(ZoneRole::FaceZone)) faces += zone->geometry.count();
    std::cout << "  annular passage, hub radius " << r.rHub << " m, tip radius " << r.rTip << " m, axis z\n"
              << "  rotor  " << r.nr << " x " << r.nTheta << " x " << r.nz << " cells (radial x round x axial), z "
              << r.zBegin << " to " << r.zEnd << " m\n"
              << "  stator " << s.nr << " x " << s.nTheta << " x " << s.nz << " cells, z " << s.zBegin << " to "
              << s.zEnd << " m (non-conformal sliding interface)\n"
              << "  " << mesh.cellCount() << " cells, " << mesh.nodeCount() << " solver nodes, " << faces
              << " boundary faces in " << mesh.zones(ZoneRole::FaceZone).size() << " face zones, "
              << mesh.zones(ZoneRole::NodeZone).size() << " interface node zones; built in "
              << duration(meshSeconds) << '\n'
              << "  host variables: velocity (real), velocity-h1 (complex, HarmonicIndex 1), rotor-wake (given in"
                 " the rotor frame), wall-shear (rotor walls); written in "
              << duration(variableSeconds) << '\n';
    const Partition& partition = mesh.partition();
    if (partition.ranks > 1) {
        // Relies on the list of cell zones starting with the rotor's and ending with the stator's;
        // another order would print the row ranges under the wrong names. The ranges are half
        // open: the end row is not this rank's.
        const Zone& rotorCells = *mesh.zones(ZoneRole::CellZone).front();
        const Zone& statorCells = *mesh.zones(ZoneRole::CellZone).back();
        std::cout << "  split over " << partition.ranks << " ranks, each an angular sector of every zone; rank "
                  << partition.rank << " holds rotor rows [" << rotorCells.rows.begin << ", " << rotorCells.rows.end
                  << ") and stator rows [" << statorCells.rows.begin << ", " << statorCells.rows.end
                  << "); the tables are its part, the checks and the digest cover every rank\n";
    }
}

void describeDeclarations(const RotorStatorMesh& mesh, const std::vector<Variant>& declared, double seconds) {
    // Several variants share a zone, and the set counts each zone once by its address: five
    // variants on two zones give 2.
    std::set<const Zone*> zones;
    for (const Variant& variant : declared) zones.insert(variant.zone);
    // The 2 cell zones and 2 wall zones are fixed words of the text; only the number of node zones
    // is asked of the mesh. A change in what is declared has to be carried over here by hand.
    std::cout << "  setCellZoneTransformationRecipes for 2 cell zones (passed on to their face and solver node zones),\n"
              << "  setFaceZoneTransformationRecipes for the rotor's 2 wall zones, setNodeZonesTransformationRecipes"
              << " for " << mesh.zones(ZoneRole::NodeZone).size() << " node zones\n";
    // Counts the variants that have a kinematic kind; with none, the lines on the kinematics
    // setters are left out.
    const auto kinematic = std::count_if(declared.begin(), declared.end(), [](const Variant& v) { return v.kinematic.has_value(); });
    if (kinematic > 0)
        std::cout << "  setCellZoneKinematicsRecipes for the rotor (its frame's motion) and the stator (at rest),\n"
                  << "  passed on to their face and solver node zones: " << kinematic << " kinematic arrays\n";
    std::cout
              << "  " << declared.size() << " recipes stored in the recipe directories of " << zones.size()
              << " zones, in " << duration(seconds) << "; nothing computed yet\n";
}

void describeStore(const std::optional<std::uint64_t>& memoryLimit) {
    std::cout << "  database holds " << byteSize(Database().memory("/"));
    // Tests whether a limit was given, not its value, so a limit of 0 is reported too. The budget
    // is set beside the registered recipe arrays alone, while the figure before it is for the
    // whole store.
    if (memoryLimit)
        std::cout << "; recipe arrays " << byteSize(ArrayScavenger::registeredBytes()) << " of a "
                  << byteSize(*memoryLimit) << " budget";
    std::cout << '\n';
}

}  // namespace demo
