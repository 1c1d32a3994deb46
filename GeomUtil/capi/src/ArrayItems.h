// gu_array: a held reference on an array item. The handle is the item
// itself, so that handing one out and releasing it costs no allocation; its
// elements are read as doubles (a vector is three, a complex vector six).
#pragma once

#include <GeomUtil/Vector.h>
#include <GeomUtil/geomutil_c.h>
#include <Kernel/Containers/ArrayHandle.h>
#include <Kernel/Containers/DataArray.h>

#include <complex>
#include <utility>

namespace geomutil::capi {

using RealItems = ::Array<Vector<double, 3>, DataArray<Vector<double, 3>>>;
using ComplexItems = ::Array<Vector<std::complex<double>, 3>, DataArray<Vector<std::complex<double>, 3>>>;

static_assert(sizeof(Vector<double, 3>) == 3 * sizeof(double), "a real element is three doubles");
static_assert(sizeof(Vector<std::complex<double>, 3>) == 6 * sizeof(double), "a complex element is six doubles");

/// Takes the handle's reference over into a C handle, with the elements'
/// address and count.
template <class X>
gu_array* handOver(ArrayHandle<X>&& h, double*& data, std::uint64_t& count) noexcept {
    data = reinterpret_cast<double*>(h.array->data);
    count = h.array->count;
    h.array = nullptr;
    return reinterpret_cast<gu_array*>(static_cast<Database::GenericData*>(std::exchange(h.item, nullptr)));
}

}  // namespace geomutil::capi
