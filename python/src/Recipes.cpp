// The variable catalogue, the recipe setters, computed variants and the
// memory limit.
#include "ArrayReference.h"
#include "Bindings.h"

#include <pybind11/stl.h>

#include <limits>
#include <optional>

namespace geomutil::python {

namespace {

void catalogue(const std::string& zone, const std::string& name, const std::string& tensorType,
               const std::string& dataType, const std::string& quantityType, std::optional<int> harmonicIndex) {
    // The zone brings its own leading slash: "/mesh" and "velocity" give
    // "/Variables/mesh/velocity".
    const std::string entry = "/Variables" + zone + "/" + name;
    // The directory is made, with its parents, before db is opened on it, so the items below have
    // a place to go.
    Database().makeDirAndParents(entry);
    Database db(entry);
    // Each get yields a reference that is assigned through, so cataloguing the same variable again
    // replaces these three texts.
    db.get<std::string>("TensorType") = tensorType;
    db.get<std::string>("DataType") = dataType;
    db.get<std::string>("QuantityType") = quantityType;
    // The test is for presence, not for a nonzero value, so index 0 is written. With None the item
    // is not touched, and an index from an earlier call stays.
    if (harmonicIndex) db.get<int>("HarmonicIndex") = *harmonicIndex;
}

py::dict catalogueEntry(const std::string& zone, const std::string& name) {
    Database db("/Variables" + zone + "/" + name);
    py::dict entry;
    // Each key is checked before it is read, so a partly filled entry gives a smaller dict, not an
    // error. The last two keys are not written by catalogue and show up only when something else
    // has stored them.
    for (const char* key : {"TensorType", "DataType", "QuantityType", "ReferenceFrame", "ReferenceSourceVariable"})
        if (db.exists(key)) entry[key] = db.find<std::string>(key);
    // This item is handled apart from the loop because it is stored as an int, not as text.
    if (db.exists("HarmonicIndex")) entry["HarmonicIndex"] = db.find<int>("HarmonicIndex");
    return entry;
}

py::array computedArray(const std::string& directory, const std::string& name, std::uint64_t n, bool complex,
                        bool optional) {
    const std::string path = directory + "/" + name;
    // The two calls return handles to different array types, so each is wrapped in
    // ArrayReference::Handle to give the conditional one type. The complex flag comes from the
    // caller; the catalogue is not consulted here.
    ArrayReference::Handle handle = complex ? ArrayReference::Handle(getComputedArray<ComplexVec3>(directory, name, n, optional))
                                            : ArrayReference::Handle(getComputedArray<Vec3>(directory, name, n, optional));
    // The handle is moved into the view, which then keeps the array in use. The last argument is
    // the writable flag: a path with a recipe gives false and a read-only view, a host array gives
    // true.
    return arrayView(std::move(handle), path, !hasRecipe(Database(), path));
}

}  // namespace

void bindRecipes(py::module_& m) {
    m.def("catalogue", &catalogue, py::arg("zone"), py::arg("name"), py::arg("tensor_type") = "Vector",
          py::arg("data_type") = "Real", py::arg("quantity_type") = "Unspecified",
          py::arg("harmonic_index") = py::none(),
          "Writes the catalogue entry \"/Variables\" + zone + \"/\" + name of a host variable. A variable is "
          "complex exactly when data_type is \"Complex\".");
    m.def("catalogue_entry", &catalogueEntry, py::arg("zone"), py::arg("name"),
          "The items of a catalogue entry that are present, by key.");

    const char* mapsDoc =
        "to_frame and from_frame map a frame's name to the names of the zone's variables declared for it.";
    // The joined doc text is a temporary that lives until the end of this statement. That is long
    // enough, because pybind11 copies the text while it registers the function.
    m.def("set_cell_zone_transformation_recipes", &setCellZoneTransformationRecipes<double>, py::arg("zone"),
          py::arg("to_frame") = FrameVariables{}, py::arg("from_frame") = FrameVariables{},
          (std::string("Declares the frame variants of a cell zone, its face zones and its solver node zone. ") +
           mapsDoc)
              .c_str());
    m.def("set_face_zone_transformation_recipes", &setFaceZoneTransformationRecipes<double>, py::arg("zone"),
          py::arg("to_frame") = FrameVariables{}, py::arg("from_frame") = FrameVariables{},
          (std::string("Declares the frame variants of a face zone. ") + mapsDoc).c_str());
    m.def("set_node_zones_transformation_recipes", &setNodeZonesTransformationRecipes<double>, py::arg("frames"),
          "Declares \"node-coord-frame-\" + F for every frame F in every zone of \"/node-zones\".");

    m.def("computed_array", &computedArray, py::arg("directory"), py::arg("name"), py::arg("n") = 0,
          py::arg("complex") = false, py::arg("optional") = false,
          "Reads the array name of directory through its recipe (computing it when missing or out of date) as a "
          "zero-copy (n, 3) view: read-only for a computed variant, writable for a host array. complex: the "
          "elements are complex (the variable's \"DataType\" is \"Complex\").");

    m.def(
        "set_memory_limit",
        [](std::optional<std::uint64_t> bytes) {
            // Having a value is what switches the limit on, so 0 is a real bound of zero bytes and
            // not a way to say unlimited.
            MemoryManagement::_enableMemoryLimit = bytes.has_value();
            // None also resets the number to the largest possible value, so no earlier bound stays
            // behind the switched-off flag. A call with 1000 stores true and 1000.
            MemoryManagement::_memoryLimit = bytes.value_or(std::numeric_limits<std::uint64_t>::max());
        },
        py::arg("bytes"),
        "Bounds the bytes of recipe-computed arrays (None: no bound). Arrays that a view holds are never "
        "released.");
    m.def(
        "memory_limit",
        []() -> std::optional<std::uint64_t> {
            // The flag decides, not the number: after set_memory_limit(None) the stored number is
            // the largest 64-bit value, yet the caller gets None back, as it was passed in.
            if (!MemoryManagement::_enableMemoryLimit) return std::nullopt;
            return MemoryManagement::_memoryLimit;
        },
        "The bound set by set_memory_limit, or None.");
    m.def("registered_bytes", &ArrayScavenger::registeredBytes, "Bytes held by the recipe-computed arrays.");
    // As an example of the encoding, version 2.3.4 reads as 20304, so versions compare as plain
    // integers while minor and patch stay below 100.
    m.def("library_version", &libraryVersion, "The loaded library's version, major * 10000 + minor * 100 + patch.");
}

}  // namespace geomutil::python
