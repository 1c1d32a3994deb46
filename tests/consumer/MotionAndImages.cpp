#include "MotionAndImages.h"

#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

bool readsMotionAndImageArrays() {
    using V = geomutil::Vector<double, 3>;
    using Symm = geomutil::SymmTensor<double, 3>;
    const V axis(0.0, 0.0, 1.0);
    const double quarterTurn = std::acos(0.0);

    // A frame at rest in the global one, turning at 2 rad/s about z.
    auto* frames = geomutil::getReferenceFrameDB<double>();
    frames->updateOrAddItem("spinner", geomutil::rotationMatrix(axis, 0.0), V(0.0, 0.0, 0.0));
    geomutil::FrameMotion<double> motion;
    motion.angularVelocity = V(0.0, 0.0, 2.0);
    motion.centre = V(0.0, 0.0, 0.0);
    frames->setMotion("spinner", motion);

    // One face at (1, 0, 0) with the area vector (0, 1, 0): the grid moves
    // through it at (0, 2, 0), so a flux of 3 is 1 relative to the frame.
    const std::string zone = "/blade-face";
    geomutil::Database db;
    db.makeDirAndParents(zone);
    db.get<std::uint64_t>(zone + "/size") = 1;
    (*db.get<geomutil::Array<V>>(zone + "/centroid", 1))[0] = V(1.0, 0.0, 0.0);
    (*db.get<geomutil::Array<V>>(zone + "/area", 1))[0] = V(0.0, 1.0, 0.0);
    (*db.get<geomutil::Array<double>>(zone + "/mass-flux", 1))[0] = 3.0;
    Symm stress;
    stress(0, 0) = 1.0;
    (*db.get<geomutil::Array<Symm>>(zone + "/stress", 1))[0] = stress;
    const struct {
        const char* name;
        const char* tensorType;
        const char* quantityType;
    } entries[] = {{"mass-flux", "Scalar", "MassFlux"}, {"stress", "SymmTensor", "Stress"}};
    for (const auto& e : entries) {
        const std::string entry = "/Variables" + zone + "/" + e.name;
        db.makeDirAndParents(entry);
        db.get<std::string>(entry + "/TensorType") = e.tensorType;
        db.get<std::string>(entry + "/DataType") = "Real";
        db.get<std::string>(entry + "/QuantityType") = e.quantityType;
    }

    geomutil::KinematicVariables wanted;
    wanted.relativeFluxes = {"mass-flux"};
    geomutil::setFaceZoneKinematicsRecipes<double>(zone, {{"spinner", wanted}});
    // A quarter turn about z lays x onto y: xx becomes yy.
    geomutil::declarePeriodicPair(geomutil::PeriodicPair::rotation("row", axis, V(0.0, 0.0, 0.0), quarterTurn));
    geomutil::setPeriodicImageRecipes("row", zone, {"stress"}, {1});

    // A host's parallel-for installed with a minimum of 0: even these
    // one-element loops go through it.
    int loops = 0;
    geomutil::setParallelFor(
        [&loops](const geomutil::ParallelLoop& loop) {
            ++loops;
            loop(0, loop.size());
        },
        0);
    const bool minimumKept = geomutil::parallelForMinimumElements() == 0;
    const double flux = (*geomutil::getComputedArray<double>(zone, "mass-flux-relative-to-spinner", 1, false))[0];
    const Symm image =
        (*geomutil::getComputedArray<Symm>(zone, geomutil::periodicImageName("stress", "row", 1), 1, false))[0];
    geomutil::setParallelFor({});
    std::printf("relative flux %g, stress image yy %g, %d loops through the parallel-for\n", flux, image(1, 1), loops);
    return std::abs(flux - 1.0) < 1e-12 && std::abs(image(1, 1) - 1.0) < 1e-12 && std::abs(image(0, 0)) < 1e-12 &&
           minimumKept && loops == 2;
}
