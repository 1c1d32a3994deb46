// Zero-copy numpy views of stored arrays, and the reference behind them.
#include "ArrayReference.h"

#include <memory>
#include <utility>

namespace geomutil::python {

// numpy sees an element as three scalars in a row: the containers must hold
// exactly that, nothing between elements.
static_assert(sizeof(Vec3) == 3 * sizeof(double));
static_assert(sizeof(ComplexVec3) == 3 * sizeof(std::complex<double>));
// A stored complex element is therefore six doubles in a row, which numpy reads as three
// complex128 numbers without conversion.
static_assert(sizeof(std::complex<double>) == 2 * sizeof(double));

// Goes up once in the constructor and down once in the destructor; since copying is deleted, the
// two stay balanced.
std::int64_t ArrayReference::s_live = 0;

ArrayReference::ArrayReference(Handle handle, std::string path) : _handle(std::move(handle)), _path(std::move(path)) {
    ++s_live;
}

ArrayReference::~ArrayReference() { --s_live; }

// The two alternatives hold different element pointer types, so the lambda names void* as its
// return type to give std::visit one common result. An empty handle yields null here, and 0 from
// count() and references().
void* ArrayReference::data() const noexcept {
    return std::visit([](const auto& h) -> void* { return h ? h->data : nullptr; }, _handle);
}

std::uint64_t ArrayReference::count() const noexcept {
    return std::visit([](const auto& h) -> std::uint64_t { return h ? h->count : 0; }, _handle);
}

std::int32_t ArrayReference::references() const noexcept {
    return std::visit([](const auto& h) -> std::int32_t { return h ? h.item->references() : 0; }, _handle);
}

namespace {

template <class S>
py::array viewOf(void* data, std::uint64_t n, py::handle base) {
    // Strides are in bytes: a real row is 24 bytes and its components 8 apart, so row 2, component
    // 1 lies at 2 * 24 + 8 = 56. With a base and a non-null pointer, numpy shares the memory;
    // without a base it allocates its own.
    const auto rows = static_cast<py::ssize_t>(n);
    constexpr auto scalar = static_cast<py::ssize_t>(sizeof(S));
    return py::array(py::dtype::of<S>(), {rows, py::ssize_t(3)}, {3 * scalar, scalar}, data, base);
}

}  // namespace

py::array arrayView(ArrayReference::Handle handle, std::string path, bool writable) {
    auto owner = std::make_unique<ArrayReference>(std::move(handle), std::move(path));
    // Pointer, count and kind are read while owner still holds the object; the cast below moves it
    // into Python and leaves owner null.
    void* const data = owner->data();
    const std::uint64_t n = owner->count();
    const bool complex = owner->isComplex();
    // From here Python owns the reference. A non-empty view keeps base alive after this function
    // returns; an empty one does not use it, so the reference is given back on return.
    py::object base = py::cast(std::move(owner));
    // An empty array has no storage to share (its data may be null, which
    // numpy would take as a request for storage of its own): an empty array
    // of the same shape and type stands for it.
    py::array view = n == 0 ? (complex ? viewOf<std::complex<double>>(nullptr, 0, py::handle())
                                       : viewOf<double>(nullptr, 0, py::handle()))
                            : (complex ? viewOf<std::complex<double>>(data, n, base) : viewOf<double>(data, n, base));
    // pybind11 marks an array over a foreign base as writable, so read-only has to be set by
    // clearing the flag on the finished array.
    if (!writable) py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return view;
}

// For an array p in directory d this looks for d/recipe/p. A missing directory, array, recipe
// entry or recipe directory gives false, which callers take as writable.
bool hasRecipe(const Database& db, const std::string& path) {
    std::string directory;
    std::string name;
    Database::split(path, directory, name);
    Database::Directory* dir = db.findDir(directory);
    if (dir == nullptr || db.findData(dir, name, true) == nullptr || dir == nullptr) return false;
    Database::GenericData* recipes = dir->entry("recipe");
    Database::Directory* recipeDir = recipes != nullptr ? recipes->asDirectory() : nullptr;
    return recipeDir != nullptr && recipeDir->entry(name) != nullptr;
}

}  // namespace geomutil::python

namespace geomutil::python {

// Must run before the first arrayView call, because casting the unique_ptr to Python needs the
// class registered. No constructor is bound, so scripts get these objects only as the base of a
// view.
void bindArrayReference(py::module_& m) {
    py::class_<ArrayReference>(m, "ArrayReference",
                               "The base of every array view: one reference on the stored array item. The item "
                               "lives while any view of it does, and the reference is given back when the last "
                               "view goes.")
        .def_property_readonly("path", &ArrayReference::path, "The path the view was asked for with.")
        .def_property_readonly(
            "address", [](const ArrayReference& r) { return reinterpret_cast<std::uintptr_t>(r.data()); },
            "Address of the item's first element, where the view's data is.")
        .def_property_readonly("element_count", &ArrayReference::count, "Number of elements (rows of the view).")
        .def_property_readonly("complex", &ArrayReference::isComplex, "Whether the elements are complex.")
        .def_property_readonly("references", &ArrayReference::references,
                               "References held on the item now, this one included (the store holds one while "
                               "the item is in it).")
        .def("__repr__", [](const ArrayReference& r) {
            return "<geomutil.ArrayReference " + r.path() + ", " + std::to_string(r.count()) +
                   (r.isComplex() ? " complex" : " real") + " elements>";
        });
}

}  // namespace geomutil::python
