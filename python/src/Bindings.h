// The pieces of the Python module geomutil, each bound in its own file, and
// the element types they share.
#pragma once

#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <pybind11/pybind11.h>

#include <complex>

namespace geomutil::python {

namespace py = pybind11;

using Vec3 = Vector<double, 3>;
using ComplexVec3 = Vector<std::complex<double>, 3>;
using Tangent2 = Tangent<double, 2>;
using RealArray = Array<Vec3, DataArray<Vec3>>;
using ComplexArray = Array<ComplexVec3, DataArray<ComplexVec3>>;

/// The exception classes and the one translator from C++ errors to them.
void bindErrors(py::module_& m);
/// geomutil.ArrayReference, the owner behind every array view.
void bindArrayReference(py::module_& m);
/// Transform, the two registries and rotation_matrix.
void bindFrames(py::module_& m);
/// geomutil.Database: directories, values, arrays, links.
void bindDatabase(py::module_& m);
/// The catalogue, the recipe setters, computed variants and the memory limit.
void bindRecipes(py::module_& m);
/// geomutil._probe: what the tests look at beneath the views.
void bindProbe(py::module_& m);

}  // namespace geomutil::python
