// VTK output of the cell zones, in the global and the rotor frame, as one
// time series.
//
// Per cell zone and frame and step, <dir>/<zone>-<frame>-<step> (for example
// rotor-global-0000, stator-rotor-0002) holds an unstructured grid of
// hexahedra whose points are the zone's solver nodes, with the flow
// variables as cell and point vectors; the complex harmonic is written as its
// real and imaginary parts. In the rotor frame the rotor stands still and the
// stator turns backwards. Each is written twice, with the same values: as a
// legacy file (.vtk), which any VTK reader reads, and as an XML file (.vtu).
//
// <dir>/geomutil-demo.pvd ties the .vtu files together: one data set per
// file, its group the frame ("global" or "rotor"), its part the zone and its
// timestep the rotor angle in degrees, so that ParaView opens the run as one
// animated series. ParaView's collection reader reads XML files only, hence
// the second format. The collection is rewritten after every step, so it
// always names exactly the files written so far.
//
// Split over ranks, every rank writes its own part of each file, named with
// "-rank<r>" at the end, and rank 0 writes the collection, which names every
// rank's part as a part of its own (zone x ranks + rank); ParaView shows the
// parts together. A rank that holds no cell of a zone writes an empty part.
//
// Files are binary (legacy big-endian, as that format requires; XML raw
// appended data in the machine's order), so that meshes of millions of cells
// stay quick to write and read.
#pragma once

#include "RotorStatorMesh.h"

#include <string>
#include <vector>

namespace demo {

/// The VTK files of a run.
class VtkSeries {
public:
    /// Writes into `directory`, created if missing.
    VtkSeries(const RotorStatorMesh& mesh, std::string directory);

    /// Writes the files of one step and rewrites the collection file. Arrays
    /// are read with getComputedArray, so variants are computed as needed.
    /// Throws std::runtime_error when a file cannot be written.
    void write(int step, double rotorAngle);
    /// The collection file's path.
    std::string collectionPath() const;

private:
    struct DataSet {
        double timestep;
        std::string group;
        int part;
        std::string file;  ///< relative to the directory
    };
    void writeCollection() const;

    const RotorStatorMesh& mesh_;
    std::string directory_;
    std::vector<DataSet> written_;
};

}  // namespace demo
