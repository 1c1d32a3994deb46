// geomutil._probe: what the tests look at beneath the views. Not part of the
// module's interface.
#include "ArrayReference.h"
#include "Bindings.h"

#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a compiler without __has_feature could not
// parse it in the same condition as the defined() check.
#define GEOMUTIL_PYTHON_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// This covers compilers that announce the sanitizer by a macro. If both tests hold, the second
// definition is identical to the first, which the preprocessor allows.
#define GEOMUTIL_PYTHON_ASAN 1
#endif
#if defined(GEOMUTIL_PYTHON_ASAN)
// The sanitizer runtime's own query (<sanitizer/allocator_interface.h>, which
// not every compiler installs): whether p is the start of a live heap block.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

namespace geomutil::python {

void bindProbe(py::module_& m) {
    py::module_ probe = m.def_submodule("_probe", "What the tests look at beneath the views.");
    probe.def(
        "element_address",
        [](const std::string& path) -> std::uintptr_t {
            Database db;
            const Database::GenericData* item = db.locate(path, true);
            // locate can return null, so that is tested before typeName is called. The names are
            // compared as text because equal names need not share one address.
            if (item != nullptr && std::strcmp(item->typeName(), TypeName<ComplexArray>::name()) == 0)
                return reinterpret_cast<std::uintptr_t>(db.find<ComplexArray>(path, 0, true)->data);
            // Whatever is not a complex array ends here, a missing item included, so find decides
            // what happens to it. The result is a bare integer and keeps no array alive.
            return reinterpret_cast<std::uintptr_t>(db.find<RealArray>(path, 0, true)->data);
        },
        py::arg("path"), "The address of the first element of the array at path, found afresh.");
    probe.def(
        "references",
        [](const std::string& path) {
            // The item is reached through a plain pointer, which holds no reference of its own and
            // so does not add to the count being reported.
            const Database::GenericData* item = Database().locate(path, true);
            return item != nullptr ? item->references() : 0;
        },
        py::arg("path"), "References held on the item at path (0 when there is none).");
    probe.def("live_array_references", &ArrayReference::live, "ArrayReference objects alive now.");
    // Every C++ kind the translator knows, thrown as the library throws it,
    // including those no Python call can provoke (a borrowed array's resize).
    probe.def(
        "raise_error",
        [](const std::string& kind) {
            // Kinds are matched by exact text. Each throw leaves the lambda and reaches Python
            // through the same translators as an error from any other bound call.
            if (kind == "NotFound") throw Database::NotFound("/", "find: /probe");
            if (kind == "WrongType") throw Database::WrongType("/", "find<int>: /probe, found: string");
            if (kind == "LengthError") throw Database::LengthError("find: /probe", 10, 8);
            if (kind == "ArrayMemoryError") throw ArrayMemoryError("Source/Kernel/Containers/DataArrayMethods", 149);
            if (kind == "RecursiveDependency") throw ArrayTracer::RecursiveDependency("Access of invalid array /probe");
            if (kind == "VariantLengthError") throw VariantLengthError("/mesh/cells/rotor", "centroid-frame-rotor", 4, 5);
            if (kind == "VariantTypeMismatch")
                throw VariantTypeMismatch("/mesh/cells/rotor/", "/mesh/cells/rotor", "velocity-frame-rotor",
                                          "Vector<double, 3>", "Vector<std::complex<double>, 3>");
            if (kind == "FrameNotRegistered") throw FrameNotRegistered("rotr", "/mesh/cells/rotor", "centroid-frame-rotr");
            if (kind == "out_of_range") throw std::out_of_range("invalid map<K, T> key");
            // The translator in bindErrors has no clause for this kind, so the exception passes on
            // to pybind11's own, which makes it a ValueError.
            if (kind == "invalid_argument") throw std::invalid_argument("rotation has fewer than three rows");
            if (kind == "bad_alloc") throw std::bad_alloc();
            // logic_error is the base of out_of_range, not the reverse, so the translator's
            // out_of_range clause does not catch it and Python sees a RuntimeError.
            if (kind == "logic_error") throw std::logic_error("getComputedArray: /probe read while another thread evaluates arrays");
            // An unknown kind raises too, so a misspelt name cannot pass for a call that threw
            // nothing. It shares RuntimeError with logic_error; only the text tells them apart.
            throw std::runtime_error("raise_error: unknown kind " + kind);
        },
        py::arg("kind"), "Throws the C++ exception of that kind.");
#if defined(GEOMUTIL_PYTHON_ASAN)
    // The flag is set in both builds, so a test can read it before using heap_block_live, which is
    // defined in this branch only.
    probe.attr("sanitized") = true;
    probe.def(
        "heap_block_live",
        [](std::uintptr_t address) { return __sanitizer_get_ownership(reinterpret_cast<const void*>(address)) != 0; },
        py::arg("address"), "Whether the heap block starting at address is allocated (AddressSanitizer builds).");
#else
    probe.attr("sanitized") = false;
#endif
}

}  // namespace geomutil::python
