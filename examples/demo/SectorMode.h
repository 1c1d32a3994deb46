// geomutil-demo --sector N: one blade passage of an N-blade row, its
// periodic pair, and the whole annulus as periodic images.
//
// The host builds one passage (a cell zone, its nodes, the nodes on the
// machine's axis and the two periodic face zones), declares the pair,
// checks it on the face centres in the store, declares the images of its
// geometry and variables (a vector, a complex harmonic, a scalar) one to
// N - 1 passages on, and reads them. With
// --vtk DIR the passage and the annulus (the passage and its N - 1 images,
// read from the store, not turned by the host) go to DIR/passage.vtk and
// DIR/annulus.vtk (with "-rank<r>" before ".vtk" when split over ranks).
// Split over ranks, each rank holds a contiguous share of the cells and
// every node, and the digest counts each element once: it is the same for
// any number of ranks.
#pragma once

#include "support/DemoOptions.h"
#include "support/Ranks.h"

namespace demo {

/// Runs the sector mode with options.sector passages; the exit status.
int runSectorMode(const DemoOptions& options, const Ranks& ranks);

}  // namespace demo
