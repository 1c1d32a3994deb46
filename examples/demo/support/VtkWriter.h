// VTK legacy output of the cell zones, in the global and the rotor frame.
//
// One file per cell zone and frame and step, <dir>/<zone>-<frame>-<step>.vtk
// (for example rotor-global-0000.vtk, stator-rotor-0002.vtk): an
// unstructured grid of hexahedra whose points are the zone's solver nodes,
// with the flow variables as cell and point vectors. The complex harmonic is
// written as its real and imaginary parts. ParaView opens the files and
// groups each zone-frame pair into a time series; in the rotor frame the
// rotor stands still and the stator turns backwards.
//
// Files are binary (big-endian, as the legacy format requires), so that
// meshes of millions of cells stay quick to write and read.
#pragma once

#include "RotorStatorMesh.h"

#include <string>

namespace demo {

/// Writes the files of one step into `directory` (created if missing).
/// Arrays are read with getComputedArray, so variants are computed as
/// needed. Throws std::runtime_error when a file cannot be written.
void writeVtkFiles(const RotorStatorMesh& mesh, const std::string& directory, int step, double rotorAngle);

}  // namespace demo
