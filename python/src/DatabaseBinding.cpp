// geomutil.Database: a handle on the process-wide store, as in C++.
//
// Values go in with put() and come out with get(), typed by the item: "int"
// and "size_t" items as int, "string" as str, "vector<string>" as a list, a
// 3-vector item as a new (3,) array, an array item as a zero-copy (n, 3)
// view. Arrays are shared, never copied out: a view's memory is the item's
// elements, and its base (an ArrayReference) holds a reference on the item.
// Views of the host's own arrays are writable; views of arrays that have a
// recipe (computed variants) are read-only.
#include "ArrayReference.h"
#include "Bindings.h"
#include "Conversions.h"

#include <pybind11/stl.h>

#include <cstring>
#include <optional>
#include <sstream>

namespace geomutil::python {

namespace {

using RecipeFunction = void (*)(const std::string&, const std::string&);

// Compares the text of the names, not the pointers. A null item matches no type, so callers may
// pass the result of a failed locate directly.
bool isType(const Database::GenericData* item, const char* name) {
    return item != nullptr && std::strcmp(item->typeName(), name) == 0;
}

template <class T>
bool holds(const Database::GenericData* item) {
    return isType(item, TypeName<T>::name());
}

// A view of the array at `path`, of whichever element kind is stored there;
// a missing item or one of another type raises the C++ lookup's error.
py::array findArray(Database& db, const std::string& path, std::uint64_t n, bool atLeast) {
    // The recipe decides writability: changing a computed array through a view would make it
    // differ from what its recipe gives.
    const bool writable = !hasRecipe(db, path);
    // Only a complex array takes this branch. Everything else, including a missing item, goes to
    // the real lookup below, so that lookup is the one that reports the error.
    if (holds<ComplexArray>(db.locate(path, true)))
        return arrayView(db.find<ComplexArray>(path, n, atLeast), path, writable);
    return arrayView(db.find<RealArray>(path, n, atLeast), path, writable);
}

// Finds the item once to learn its type, then reads it again through the typed find. Arrays come
// back as views; the other kinds are copied into new Python objects, so changing those does not
// change the store.
py::object get(Database& db, const std::string& path) {
    const Database::GenericData* item = db.locate(path, true);
    // A null item must leave here, since the code below uses item without a further test. The
    // arguments 0 and true mean at least zero elements, so an array of any length is accepted.
    if (item == nullptr || holds<RealArray>(item) || holds<ComplexArray>(item)) return findArray(db, path, 0, true);
    if (holds<int>(item)) return py::int_(db.find<int>(path));
    if (holds<std::uint64_t>(item)) return py::int_(db.find<std::uint64_t>(path));
    // Stored strings need not be valid UTF-8. Going through bytes with surrogateescape keeps
    // undecodable bytes as lone surrogates, where a strict decode would raise.
    if (holds<std::string>(item)) return py::bytes(db.find<std::string>(path)).attr("decode")("utf-8", "surrogateescape");
    if (holds<std::vector<std::string>>(item)) return py::cast(db.find<std::vector<std::string>>(path));
    if (holds<Vec3>(item)) return vectorTo(db.find<Vec3>(path));
    if (holds<ComplexVec3>(item)) {
        const ComplexVec3& v = db.find<ComplexVec3>(path);
        // Built by hand because vectorTo writes float64 only; the result has shape (3,).
        py::array_t<std::complex<double>> out(3);
        for (int i = 0; i < 3; ++i) out.mutable_at(i) = v[i];
        return out;
    }
    throw py::type_error("get: " + path + " holds an item of type " + item->typeName() +
                         ", which has no Python value");
}

// The kinds put() writes, and what it guesses from a value.
enum class Kind { integer, size, string, strings, vector, complexVector, array, complexArray };

// Matches the exact, case-sensitive names that Python callers pass as kind. These differ from the
// stored type names: 'size' stands for a size_t item and 'strings' for a vector<string>. A new
// kind needs an entry here, in the enum, in the switch of put and in the error text.
Kind kindNamed(const std::string& kind) {
    static const std::pair<const char*, Kind> names[] = {
        {"int", Kind::integer},       {"size", Kind::size},     {"string", Kind::string},
        {"strings", Kind::strings},   {"vector", Kind::vector}, {"complex_vector", Kind::complexVector},
        {"array", Kind::array},       {"complex_array", Kind::complexArray}};
    for (const auto& [name, k] : names)
        if (kind == name) return k;
    throw py::value_error("put: unknown kind '" + kind +
                          "' (int, size, string, strings, vector, complex_vector, array, complex_array)");
}

// The order of the tests matters: Python scalars and strings first, then lists of strings, and
// last whatever numpy can turn into an array. The database is consulted only for ints.
Kind guessKind(Database& db, const std::string& path, py::handle value) {
    // Python's bool is a subclass of int, so this test must precede the int test, or True would be
    // stored as 1.
    if (py::isinstance<py::bool_>(value))
        throw py::type_error("put: a bool has no item type; pass an int (kind 'int' or 'size')");
    // An int onto a missing path becomes an int item, so a value such as 5000000000 fails in the
    // cast to a 32-bit int unless kind 'size' is given.
    if (py::isinstance<py::int_>(value)) return holds<std::uint64_t>(db.locate(path, true)) ? Kind::size : Kind::integer;
    if (py::isinstance<py::str>(value)) return Kind::string;
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        const py::sequence s = py::reinterpret_borrow<py::sequence>(value);
        // Starts true, so an empty list or tuple counts as a list of strings. One element that is
        // not a string sends the whole sequence on to numpy: [1, 2, 3] ends as a 3-vector.
        bool strings = true;
        for (const py::handle e : s) strings = strings && py::isinstance<py::str>(e);
        if (strings) return Kind::strings;
    }
    const py::array a = anyArray(value);
    const bool complex = a.dtype().kind() == 'c';
    // The number of dimensions separates the kinds: shape (3,) is a vector item, while (1, 3) is
    // an array of one element and (3, 3) an array of three. Integer input counts as real and is
    // converted to float64 when stored.
    if (a.ndim() == 1 && a.shape(0) == 3) return complex ? Kind::complexVector : Kind::vector;
    if (a.ndim() == 2 && a.shape(1) == 3) return complex ? Kind::complexArray : Kind::array;
    throw py::value_error("put: " + path + ": a value of shape " + shapeText(a) +
                          " is neither a 3-vector nor an (n, 3) array");
}

// X is the stored array type and S its scalar, double or complex; the two must belong together,
// because the elements are copied as raw bytes. The shape is checked before the store is touched,
// so a bad value creates no item.
template <class X, class S>
void putArray(Database& db, const std::string& path, py::handle value) {
    const auto a = dense<S>(value);
    bool single = false;
    const py::ssize_t rows = vectorRows<double>(a, single, "put");
    if (single) throw py::value_error("put: " + path + ": an array is (n, 3); this is one 3-vector");
    // The handle holds a reference on the item for the length of the copy.
    ArrayHandle<X> h = db.get<X>(path, static_cast<std::uint64_t>(rows));
    // dense made the source C-ordered and contiguous, so one block copy fills all rows: 4 real
    // rows are 4 * 24 = 96 bytes. With no rows the data pointer may be null, which memcpy does not
    // allow even for a length of zero.
    if (rows != 0) std::memcpy(static_cast<void*>(h->data), a.data(), static_cast<std::size_t>(rows) * sizeof(*h->data));
}

// An explicit kind skips the guess altogether, and with it the refusal of bools.
void put(Database& db, const std::string& path, py::handle value, const std::optional<std::string>& kind) {
    switch (kind ? kindNamed(*kind) : guessKind(db, path, value)) {
        // In an assignment C++17 evaluates the right side first, so a value that fails to convert
        // throws before db.get can create or touch the item. The other one-line cases rely on the
        // same order.
        case Kind::integer: db.get<int>(path) = value.cast<int>(); break;
        case Kind::size: db.get<std::uint64_t>(path) = value.cast<std::uint64_t>(); break;
        case Kind::string: db.get<std::string>(path) = value.cast<std::string>(); break;
        case Kind::strings: db.get<std::vector<std::string>>(path) = value.cast<std::vector<std::string>>(); break;
        case Kind::vector: db.get<Vec3>(path) = vectorFrom<double>(value, "put"); break;
        case Kind::complexVector: {
            // Real input is accepted too and gets zero imaginary parts. The shape check comes
            // before db.get, so a wrong shape leaves the store as it was.
            const auto a = dense<std::complex<double>>(value);
            if (a.ndim() != 1 || a.shape(0) != 3) throw py::value_error("put: a complex 3-vector is (3,)");
            db.get<ComplexVec3>(path) = ComplexVec3(a.at(0), a.at(1), a.at(2));
            break;
        }
        case Kind::array: putArray<RealArray, double>(db, path, value); break;
        case Kind::complexArray: putArray<ComplexArray, std::complex<double>>(db, path, value); break;
    }
}

}  // namespace

// Free functions and lambdas bound here take the Database as their first parameter, which becomes
// self in Python. The conversions of lists and of the optional kind come from pybind11/stl.h,
// which this file must keep including.
void bindDatabase(py::module_& m) {
    py::class_<Database>(m, "Database",
                         "A handle on the process-wide in-memory database, with a current directory (the root, "
                         "or the directory given). Relative paths are taken from it.")
        .def(py::init<>())
        .def(py::init<const std::string&>(), py::arg("path"), "A handle whose current directory is path.")
        .def("cwd", &Database::cwd, "The current directory's absolute key (ends with \"/\").")
        .def("type", &Database::type, py::arg("path"), "The type name of the item at path (\"\" when none).")
        .def("exists", py::overload_cast<const std::string&>(&Database::exists, py::const_), py::arg("path"))
        .def("make_dir_and_parents", &Database::makeDirAndParents, py::arg("path"),
             "Creates the directory and every missing parent.")
        .def("change_dir", &Database::changeDir, py::arg("path"))
        .def("list", &Database::list, py::arg("path"), "Names of a directory's entries, in byte order.")
        .def("remove", &Database::remove, py::arg("path"),
             "Takes an item or directory out of the store; views keep their arrays alive.")
        .def("touch", &Database::touch, py::arg("path"),
             "Renews the item's stamp: what is computed from it is computed again on its next read.")
        .def("make_link", &Database::makeLink, py::arg("path"), py::arg("target"))
        .def("linked_path", &Database::getLinkedPath, py::arg("path"), "The target path of the link at path.")
        .def("size", &Database::size, py::arg("path"), "Element count of the array at path.")
        .def("memory", &Database::memory, py::arg("path") = "/", "Bytes held at path and below.")
        .def(
            "stamp",
            [](const Database& db, const std::string& path) {
                // stamp takes a path already split, so the full text goes in first and split fills
                // in the directory and name.
                Database::Path p{path, {}, {}};
                Database::split(path, p.dir, p.name);
                return db.stamp(p);
            },
            py::arg("path"), "The item's modification stamp.")
        .def(
            "dump",
            [](const Database& db, const std::string& path) {
                // The C++ dump writes to a stream; collecting it in a string lets Python receive
                // it as a return value.
                std::ostringstream os;
                db.dump(os, path);
                return os.str();
            },
            py::arg("path") = "", "A listing of the subtree: path, type, size, stamp, references per line.")
        .def_static("clear", &Database::clear, "Removes everything from the store; views keep their arrays.")
        .def_static("check_invariants", &Database::checkInvariants, "\"\" when the store is consistent.")
        .def("put", &put, py::arg("path"), py::arg("value"), py::arg("kind") = py::none(),
             "Stores value at path, creating the item when missing (its directory must exist). The kind is "
             "'int', 'size' (size_t), 'string', 'strings' (vector<string>), 'vector', 'complex_vector' (3-vector "
             "items), 'array' or 'complex_array' ((n, 3) arrays, copied into the array item of n elements); "
             "without it, it follows the value (an int onto an existing size_t item stays a size).")
        .def("get", &get, py::arg("path"),
             "The value at path, typed by the item; an array comes back as a zero-copy (n, 3) view.")
        .def("array", &findArray, py::arg("path"), py::arg("n") = 0, py::arg("at_least") = true,
             "A zero-copy (n, 3) view of the existing array at path; with n != 0 it must have n elements (at "
             "least n with at_least).")
        .def(
            "make_array",
            [](Database& db, const std::string& path, std::uint64_t n, bool complex) -> py::array {
                // Asked before db.get, which may create the item. An array that does not exist yet
                // has no recipe by this test, so its new view is writable.
                const bool writable = !hasRecipe(db, path);
                if (complex) return arrayView(db.get<ComplexArray>(path, n), path, writable);
                return arrayView(db.get<RealArray>(path, n), path, writable);
            },
            py::arg("path"), py::arg("n"), py::arg("complex") = false,
            "A zero-copy view of the array at path, created with n zero elements when missing; an existing "
            "one must have exactly n.");
}

}  // namespace geomutil::python
