// The store a recipe benchmark starts from: the frame "rotor" and the zone
// "/bench", the same in every benchmark program.
#pragma once

#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Rotation.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Database.h>

#include <cstdint>

namespace bench_support {

/// The frame "rotor": a turn of 0.7 rad about (0.6, 0, 0.8), origin (0.5, -1, 2).
inline const SquareTensor<double, 3> rotorMatrix = geomutil::rotationMatrix(Vector<double, 3>(0.6, 0.0, 0.8), 0.7);
inline const Vector<double, 3> rotorOrigin(0.5, -1.0, 2.0);

/// An empty store, the frame "rotor" registered (replacing the one before)
/// and the zone "/bench" holding only its "size", `count`.
inline void freshBenchZone(std::uint64_t count) {
    Database::clear();
    geomutil::getReferenceFrameDB<double>()->updateOrAddItem("rotor", rotorMatrix, rotorOrigin);
    Database db;
    db.makeDirAndParents("/bench");
    db.get<std::uint64_t>("/bench/size") = count;
}

}  // namespace bench_support
