// C++ errors as Python exceptions, translated in one registered translator.
//
// Every exception keeps the C++ what() text whole (the database's kinds end
// with the kernel's stack trace). The classes:
//
//   DatabaseError (RuntimeError)         Database::Exception
//     NotFound (DatabaseError, LookupError)    Database::NotFound
//     WrongType (DatabaseError, TypeError)     Database::WrongType
//       VariantTypeMismatch (WrongType)        geomutil::VariantTypeMismatch
//     LengthError (DatabaseError, ValueError)  Database::LengthError
//       VariantLengthError (LengthError)       geomutil::VariantLengthError
//   ArrayMemoryError (RuntimeError)      ArrayMemoryError
//   RecursiveDependency (RuntimeError)   ArrayTracer::RecursiveDependency
//   UnknownFrame (LookupError)           std::out_of_range of a registry
//     FrameNotRegistered (UnknownFrame)  geomutil::FrameNotRegistered, with
//                                        its frame, zone, variant, advice
//
// The recipes' own kinds carry their accessors as attributes (snake_case).
//
// Everything else keeps pybind11's own mapping (std::invalid_argument is a
// ValueError, std::bad_alloc a MemoryError, other std::exception kinds a
// RuntimeError), with the same text.
#include "Bindings.h"

#include <stdexcept>

namespace geomutil::python {

namespace {

// The classes live as long as the interpreter: the module is never unloaded.
struct ErrorClasses {
    PyObject* database = nullptr;
    PyObject* notFound = nullptr;
    PyObject* wrongType = nullptr;
    PyObject* length = nullptr;
    PyObject* variantLength = nullptr;
    PyObject* variantType = nullptr;
    PyObject* arrayMemory = nullptr;
    PyObject* recursive = nullptr;
    PyObject* unknownFrame = nullptr;
    PyObject* frameNotRegistered = nullptr;
};
ErrorClasses classes;

PyObject* newClass(py::module_& m, const char* name, py::handle bases, const char* doc) {
    const std::string qualified = std::string("geomutil.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
    if (!type) throw py::error_already_set();
    m.add_object(name, py::handle(type));  // the module takes a reference; ours stays
    return type;
}

py::tuple bases(std::initializer_list<PyObject*> types) {
    py::tuple t(types.size());
    std::size_t i = 0;
    for (PyObject* type : types) t[i++] = py::reinterpret_borrow<py::object>(type);
    return t;
}

// A FrameNotRegistered carries its four texts as attributes.
void raiseFrameNotRegistered(const geomutil::FrameNotRegistered& e) {
    py::object error = py::reinterpret_borrow<py::object>(classes.frameNotRegistered)(e.what());
    error.attr("frame") = e.frame();
    error.attr("zone") = e.zone();
    error.attr("variant") = e.variant();
    error.attr("advice") = e.advice();
    PyErr_SetObject(classes.frameNotRegistered, error.ptr());
}

void raiseVariantLengthError(const geomutil::VariantLengthError& e) {
    py::object error = py::reinterpret_borrow<py::object>(classes.variantLength)(e.what());
    error.attr("zone") = e.zone();
    error.attr("variant") = e.variant();
    error.attr("expected") = e.expected();
    error.attr("found") = e.found();
    error.attr("advice") = e.advice();
    PyErr_SetObject(classes.variantLength, error.ptr());
}

void raiseVariantTypeMismatch(const geomutil::VariantTypeMismatch& e) {
    py::object error = py::reinterpret_borrow<py::object>(classes.variantType)(e.what());
    error.attr("zone") = e.zone();
    error.attr("variant") = e.variant();
    error.attr("read_as") = e.readAs();
    error.attr("computed_as") = e.computedAs();
    error.attr("advice") = e.advice();
    PyErr_SetObject(classes.variantType, error.ptr());
}

}  // namespace

void bindErrors(py::module_& m) {
    classes.database = newClass(m, "DatabaseError", bases({PyExc_RuntimeError}),
                                "A failure of the database; its text is the C++ what(), stack trace included.");
    classes.notFound = newClass(m, "NotFound", bases({classes.database, PyExc_LookupError}),
                                "An item or directory that a path names is missing (Database::NotFound).");
    classes.wrongType = newClass(m, "WrongType", bases({classes.database, PyExc_TypeError}),
                                 "An item is not of the type asked for (Database::WrongType).");
    classes.length = newClass(m, "LengthError", bases({classes.database, PyExc_ValueError}),
                              "An array has another element count than asked for (Database::LengthError).");
    classes.variantLength =
        newClass(m, "VariantLengthError", bases({classes.length}),
                 "A position variant's element count is not its zone's \"size\"; zone, variant, expected, found "
                 "and advice say which and what to do.");
    classes.variantType =
        newClass(m, "VariantTypeMismatch", bases({classes.wrongType}),
                 "A variant was read with real elements where its recipe computes complex ones, or the reverse; "
                 "zone, variant, read_as, computed_as and advice say which and how to read it.");
    classes.arrayMemory = newClass(m, "ArrayMemoryError", bases({PyExc_RuntimeError}),
                                   "An array's storage cannot be changed (ArrayMemoryError).");
    classes.recursive = newClass(m, "RecursiveDependency", bases({PyExc_RuntimeError}),
                                 "An array was read while its own computation was under way.");
    classes.unknownFrame = newClass(m, "UnknownFrame", bases({PyExc_LookupError}),
                                    "A frame name that the registry does not hold (std::out_of_range).");
    classes.frameNotRegistered =
        newClass(m, "FrameNotRegistered", bases({classes.unknownFrame}),
                 "A variant names a frame the double registry lacks; frame, zone, variant and advice say which "
                 "and what to do.");

    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const geomutil::VariantLengthError& e) {
            raiseVariantLengthError(e);
        } catch (const geomutil::VariantTypeMismatch& e) {
            raiseVariantTypeMismatch(e);
        } catch (const Database::NotFound& e) {
            PyErr_SetString(classes.notFound, e.what());
        } catch (const Database::WrongType& e) {
            PyErr_SetString(classes.wrongType, e.what());
        } catch (const Database::LengthError& e) {
            PyErr_SetString(classes.length, e.what());
        } catch (const Database::Exception& e) {
            PyErr_SetString(classes.database, e.what());
        } catch (const ArrayMemoryError& e) {
            PyErr_SetString(classes.arrayMemory, e.what());
        } catch (const ArrayTracer::RecursiveDependency& e) {
            PyErr_SetString(classes.recursive, e.what());
        } catch (const geomutil::FrameNotRegistered& e) {
            raiseFrameNotRegistered(e);
        } catch (const std::out_of_range& e) {
            PyErr_SetString(classes.unknownFrame, e.what());
        }
    });
}

}  // namespace geomutil::python
