// The owner behind every numpy view of a stored array.
//
// A view's base object is an ArrayReference holding one ArrayHandle: one
// reference on the array item. While any view of it (or any view of a view)
// lives, the item lives, whether or not it is still in the store and whether
// or not the Python Database object that made it still exists, and the
// memory limit never releases it (a held array is never released). When the
// last view goes, numpy drops its base, and the reference is given back.
#pragma once

#include "Bindings.h"

#include <pybind11/complex.h>
#include <pybind11/numpy.h>

#include <cstdint>
#include <string>
#include <variant>

namespace geomutil::python {

/// One reference on a real or complex array item, owned by Python.
class ArrayReference {
public:
    using Handle = std::variant<ArrayHandle<RealArray>, ArrayHandle<ComplexArray>>;

    /// Takes over the handle's reference; `path` is what the caller asked for.
    ArrayReference(Handle handle, std::string path);
    ArrayReference(const ArrayReference&) = delete;
    ArrayReference& operator=(const ArrayReference&) = delete;
    /// Gives the reference back.
    ~ArrayReference();

    /// The first element's address.
    void* data() const noexcept;
    /// Number of elements.
    std::uint64_t count() const noexcept;
    /// Whether the elements are complex 3-vectors.
    bool isComplex() const noexcept { return _handle.index() == 1; }
    /// References held on the item now, this one included.
    std::int32_t references() const noexcept;
    /// The path the view was asked for with.
    const std::string& path() const noexcept { return _path; }

    /// ArrayReference objects alive in the process.
    static std::int64_t live() noexcept { return s_live; }

private:
    Handle _handle;
    std::string _path;
    static std::int64_t s_live;  // changed with the GIL held
};

/// A (n, 3) float64 or complex128 numpy array over the handle's elements,
/// whose base is a new ArrayReference holding the handle. Read-only unless
/// `writable`.
py::array arrayView(ArrayReference::Handle handle, std::string path, bool writable);

/// Whether the array at `path` (as `db` resolves it, links followed) has a
/// recipe beside it, that is whether it is computed rather than the host's.
bool hasRecipe(const Database& db, const std::string& path);

}  // namespace geomutil::python
