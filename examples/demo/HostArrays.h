// The array types a host keeps in the kernel's database, and the one typed
// access the demo repeats: creating an array.
#pragma once

#include "MeshGeometry.h"

#include <Kernel/Kernel.h>

#include <GeomUtil/Vector.h>

#include <complex>
#include <cstdint>
#include <string>

namespace demo {

using ComplexVec3 = Vector<std::complex<double>, 3>;
/// Element containers of real and complex 3-vector arrays.
using RealArray = Array<Vec3, DataArray<Vec3>>;
using ComplexArray = Array<ComplexVec3, DataArray<ComplexVec3>>;

/// The array `name` of the zone directory `zone`, created with n zero
/// elements when missing. The handle holds one reference until it goes.
template <class X>
ArrayHandle<X> hostArray(const std::string& zone, const std::string& name, std::uint64_t n) {
    Database db(zone);
    return db.get<X>(name, n);
}

}  // namespace demo
