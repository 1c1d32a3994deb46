// The Python module geomutil: frames, the database and computed variants,
// with arrays shared with numpy instead of copied.
#include "Bindings.h"

PYBIND11_MODULE(geomutil, m) {
    using namespace geomutil::python;
    m.doc() =
        "GeomUtil from Python: the frame registries, the in-memory database, the variable catalogue, the recipe "
        "setters and computed frame variants. Arrays are numpy views of the stored elements (no copies).";
    m.attr("__version__") = geomutil::libraryVersionString();
    bindErrors(m);
    bindArrayReference(m);
    bindFrames(m);
    bindDatabase(m);
    bindRecipes(m);
    bindProbe(m);
}
