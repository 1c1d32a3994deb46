// Transforms and the two frame registries, for double and for the tangent
// kind (Tangent<double,2>, whose values are pairs (value, derivative)).
//
// Every mapping runs the library's own compiled code: a single vector goes
// through the registry's transformPositionVector / transformVariable, and an
// (n, 3) batch through the same Transform that those build, element by
// element, so a batch gives the same bits as n single calls and as the
// recipes' loops.
#include "Bindings.h"
#include "Conversions.h"

#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <iostream>
#include <optional>
#include <sstream>

namespace geomutil::python {

namespace {

// The primary template is declared but left undefined, so binding a scalar kind that has no
// specialization below stops at compile time.
template <class T>
struct Names;
template <>
struct Names<double> {
    static constexpr const char* transform = "Transform";
    static constexpr const char* registry = "ReferenceFrameDB";
    static constexpr const char* motion = "FrameMotion";
};
template <>
struct Names<Tangent2> {
    // These names must differ from the double ones: both kinds register in the same module, and
    // pybind11 refuses a second class under a name already taken.
    static constexpr const char* transform = "TangentTransform";
    static constexpr const char* registry = "TangentReferenceFrameDB";
    static constexpr const char* motion = "TangentFrameMotion";
};

// Output of the C++ streams and of Python's sys.stdout in the order written.
void flushPythonStdout() {
    // Python keeps its own output buffer, apart from the C++ streams. The attribute is looked up
    // on each call, so a sys.stdout that was replaced at run time is the one flushed.
    py::module_::import("sys").attr("stdout").attr("flush")();
}

template <class T>
py::tuple quaternionTuple(const Quaternion<T>& q) {
    using L = ScalarLayout<T>;
    // The order w, x, y, z is the one quaternionFrom reads, so a tuple taken from the property can
    // be assigned back unchanged. ScalarLayout<T> turns each component into its Python form, which
    // lets one body serve both scalar kinds.
    return py::make_tuple(L::object(q.w), L::object(q.x), L::object(q.y), L::object(q.z));
}

template <class T>
Quaternion<T> quaternionFrom(py::handle h) {
    // The components stay Python objects here because for the tangent kind each one is itself a
    // (value, derivative) pair, which only L::from can take apart.
    const auto c = h.cast<std::vector<py::object>>();
    // The count must be checked before the indexing below, since operator[] of a vector checks no
    // bounds. Three or five components raise ValueError.
    if (c.size() != 4) throw py::value_error("a quaternion is four components (w, x, y, z)");
    using L = ScalarLayout<T>;
    return {L::from(c[0]), L::from(c[1]), L::from(c[2]), L::from(c[3])};
}

// A real batch, or for double a complex one: transform_variable takes both.
template <class T, class Real, class Complex>
py::array mapVariable(py::handle v, Real&& real, Complex&& complex) {
    // The complex branch is discarded at compile time for the tangent kind, so mapEach is not
    // instantiated there with a complex element type and the complex callable goes unused.
    if constexpr (std::is_same_v<T, double>) {
        // Complex input has to be picked out before the real branch, whose element type double has
        // no room for an imaginary part.
        if (holdsComplex(v)) return mapEach<T, std::complex<double>>(v, "transform_variable", complex);
    }
    return mapEach<T, double>(v, "transform_variable", real);
}

template <class T>
void bindTransform(py::module_& m) {
    using Tr = Transform<T>;
    // This only selects a doc string, so an ordinary run-time constant is enough; both texts
    // compile for either kind.
    const bool tangent = !std::is_same_v<T, double>;
    py::class_<Tr>(m, Names<T>::transform,
                   tangent ? "A rigid transform over (value, derivative) pairs: quaternion, frame origin, offset."
                           : "A rigid transform: rotation quaternion (w, x, y, z), frame origin and offset. "
                             "Positions map by rotation plus offset, variables by rotation alone.")
        .def(py::init<>(), "The all-zero transform (quaternion (0, 0, 0, 0), not the identity).")
        .def(py::init([](py::handle w, py::handle x, py::handle y, py::handle z) {
                 using L = ScalarLayout<T>;
                 // The arguments come in as handles, not as T, so that for the tangent kind each
                 // can be a pair that ScalarLayout reads.
                 return Tr(L::from(w), L::from(x), L::from(y), L::from(z));
             }),
             py::arg("w"), py::arg("x"), py::arg("y"), py::arg("z"), "Quaternion (w, x, y, z); origin and offset zero.")
        .def(py::init([](py::handle rotation, py::handle origin) {
                 // C++ leaves the order of these two conversions open, so when both arguments are
                 // bad, which of the two errors Python sees is not fixed.
                 return Tr(matrixFrom<T>(rotation, "rotation"), vectorFrom<T>(origin, "origin"));
             }),
             py::arg("rotation"), py::arg("origin"),
             "From a row-major rotation matrix and the frame's origin; offset zero.")
        .def_property(
            "quaternion", [](const Tr& t) { return quaternionTuple(t.quaternion); },
            [](Tr& t, py::handle q) { t.quaternion = quaternionFrom<T>(q); }, "(w, x, y, z), w first.")
        .def_property(
            "origin", [](const Tr& t) { return vectorTo(t.origin()); },
            [](Tr& t, py::handle v) { t.frameOrigin = vectorFrom<T>(v, "origin"); }, "The frame's origin.")
        .def_property(
            "offset", [](const Tr& t) { return vectorTo(t.offset); },
            [](Tr& t, py::handle v) { t.setOffset(vectorFrom<T>(v, "offset")); },
            "The translation added to mapped positions.")
        .def(
            "transform_position_vector",
            [](const Tr& t, py::handle v) {
                // Positions have a real path only: unlike transform_variable, nothing here looks
                // for complex elements.
                return mapEach<T, double>(v, "transform_position_vector",
                                          [&](const Vector<T, 3>& x) { return t.transformPositionVector(x); });
            },
            py::arg("v"), "Positions ((3,) or (n, 3)) rotated, plus the offset.")
        .def(
            "transform_variable",
            [](const Tr& t, py::handle v) {
                // Both callables apply the same rotation; mapVariable chooses between them at run
                // time by the elements of v, so both have to compile for either scalar kind.
                return mapVariable<T>(
                    v, [&](const Vector<T, 3>& x) { return t.transformVariable(x); },
                    [&](const ComplexVec3& x) {
                        // For the tangent kind the identity branch only gives the lambda a valid
                        // body. mapVariable does not call it there, so no vector is returned
                        // unrotated by this route.
                        if constexpr (std::is_same_v<T, double>) return t.transformVariable(x);
                        else return x;
                    });
            },
            py::arg("v"), "Vectors ((3,) or (n, 3), real or complex) rotated; origin and offset take no part.")
        .def("invert", &Tr::invert, "Conjugates the quaternion and negates the origin; the offset stays.")
        .def("inverted", &Tr::getInvertedTransform, "An inverted copy.")
        .def(py::self + py::self, "Composition: the right operand's rotation applied after this one's.")
        .def(py::self - py::self, "Relative transform: this one relative to the right operand.")
        .def("__iadd__", [](Tr& t, const Tr& r) -> Tr& { return t += r; }, py::is_operator())
        .def("__isub__", [](Tr& t, const Tr& r) -> Tr& { return t -= r; }, py::is_operator())
        .def("__copy__", [](const Tr& t) { return Tr(t); })
        .def("__str__", [](const Tr& t) {
            // Print writes to whatever stream it is given; a local one turns its output into the
            // result of str() and leaves standard output untouched.
            std::ostringstream os;
            t.Print(os, "");
            return os.str();
        });
}

// An optional vector: None, or a vector.
template <class T>
py::object optionalVectorTo(const std::optional<Vector<T, 3>>& v) {
    // Both arms are converted to py::object because the conditional operator needs one common
    // type. An absent vector becomes None, while a stored zero vector still comes back as a
    // vector, so Python can tell the two apart.
    return v ? py::object(vectorTo(*v)) : py::object(py::none());
}

template <class T>
std::optional<Vector<T, 3>> optionalVectorFrom(py::handle h, const char* what) {
    // None has to be caught before vectorFrom sees it. Only None means absent: (0, 0, 0) gives an
    // optional that holds a zero vector.
    if (h.is_none()) return std::nullopt;
    return vectorFrom<T>(h, what);
}

template <class T>
void bindMotion(py::module_& m) {
    using M = FrameMotion<T>;
    py::class_<M>(m, Names<T>::motion,
                  "How a frame moves: it turns with angular_velocity (global components, radians per unit time) "
                  "about the axis through centre, and translates with translational_velocity (None: it only "
                  "turns); angular_acceleration None means a steady turn. The default is at rest.")
        .def(py::init([](py::handle angularVelocity, py::handle centre, py::handle translationalVelocity,
                         py::handle angularAcceleration) {
                 // The motion starts from the defaults of its own type, and the arguments that are
                 // not None replace them.
                 M motion;
                 // None here means keep the default. The property setters for angular_velocity and
                 // centre have no such test and hand whatever they get to vectorFrom.
                 if (!angularVelocity.is_none()) motion.angularVelocity = vectorFrom<T>(angularVelocity, "angular_velocity");
                 if (!centre.is_none()) motion.centre = vectorFrom<T>(centre, "centre");
                 // The two optional members are assigned in every case, because None is itself a
                 // value for them: it becomes an empty optional.
                 motion.translationalVelocity = optionalVectorFrom<T>(translationalVelocity, "translational_velocity");
                 motion.angularAcceleration = optionalVectorFrom<T>(angularAcceleration, "angular_acceleration");
                 return motion;
             }),
             py::arg("angular_velocity") = py::none(), py::arg("centre") = py::none(),
             py::arg("translational_velocity") = py::none(), py::arg("angular_acceleration") = py::none())
        .def_property(
            "angular_velocity", [](const M& x) { return vectorTo(x.angularVelocity); },
            [](M& x, py::handle v) { x.angularVelocity = vectorFrom<T>(v, "angular_velocity"); })
        .def_property(
            "centre", [](const M& x) { return vectorTo(x.centre); },
            [](M& x, py::handle v) { x.centre = vectorFrom<T>(v, "centre"); })
        .def_property(
            "translational_velocity", [](const M& x) { return optionalVectorTo(x.translationalVelocity); },
            [](M& x, py::handle v) { x.translationalVelocity = optionalVectorFrom<T>(v, "translational_velocity"); })
        .def_property(
            "angular_acceleration", [](const M& x) { return optionalVectorTo(x.angularAcceleration); },
            [](M& x, py::handle v) { x.angularAcceleration = optionalVectorFrom<T>(v, "angular_acceleration"); });
}

template <class T>
void bindRegistry(py::module_& m) {
    using DB = ReferenceFrameDB<T>;
    py::class_<DB>(m, Names<T>::registry,
                   "Named reference frames and aliases. A new registry holds \"GlobalReferenceFrame\" only; the "
                   "process-wide one (the recipes' registry for double) comes from the module's accessor.")
        .def(py::init<>())
        .def("initialize", &DB::Initialize, "Stores the identity under \"GlobalReferenceFrame\" again.")
        .def("set_item", &DB::setItem, py::arg("name"), py::arg("transform"), "Stores the transform under name.")
        .def(
            "update_or_add_item",
            [](DB& db, const std::string& name, py::handle rotation, py::handle origin) {
                // Both arguments are converted before updateOrAddItem runs, so a conversion that
                // throws leaves the registry as it was.
                db.updateOrAddItem(name, matrixFrom<T>(rotation, "rotation"), vectorFrom<T>(origin, "origin"));
            },
            py::arg("name"), py::arg("rotation"), py::arg("origin"),
            "Stores the transform of a row-major rotation matrix and an origin (offset zero) under name.")
        .def("add_default_item", &DB::addDefaultItem, py::arg("name"), "Stores the all-zero transform under name.")
        .def("get_item", &DB::getItem, py::arg("name"),
             "A copy of the frame, aliases followed. An unknown name raises UnknownFrame.")
        .def("remove_item", &DB::removeItem, py::arg("name"))
        .def("keys", &DB::keys, "Frame names in byte order; aliases not included.")
        .def("set_alias", &DB::setAlias, py::arg("alias"), py::arg("source"))
        .def("remove_alias", &DB::removeAlias, py::arg("alias"))
        .def("clear_aliases", &DB::clearAliases)
        .def(
            "print_info",
            [](const DB& db) {
                // The flush must come before printInfo; otherwise text that Python printed earlier
                // could still sit in its buffer and appear after the list.
                flushPythonStdout();
                db.printInfo();
            },
            "Lists the frames and aliases on standard output.")
        .def("get_vector_transform", &DB::getVectorTransform, py::arg("a"), py::arg("b"), py::arg("position") = false,
             "The transform from frame a to frame b (frames' own names only); with position, one that maps "
             "positions with translation.")
        .def(
            "transform_position_vector",
            [](DB& db, py::handle v, const std::string& a, const std::string& b) {
                bool single = false;
                // The returned rows are dropped: the call is made for single, which it sets
                // through the reference. For double, a shape of (3,) is a single vector and (5, 3)
                // is a batch of five.
                vectorRows<T>(dense<double>(v), single, "transform_position_vector");
                if (single) return vectorTo(db.transformPositionVector(vectorFrom<T>(v, "v"), a, b));
                // Equal names are compared as text before the registry is asked for anything, so
                // the values come back exactly, with no rounding from a transform. The name is not
                // looked up on this path.
                if (a == b) return mapEach<T, double>(v, "v", [](const Vector<T, 3>& x) { return x; });
                // The transform is fetched once and shared by all rows, so the cost of the name
                // lookup does not grow with n. The last argument, true, asks for the form that
                // carries the translation; transform_variable passes false.
                const Transform<T> t = db.getVectorTransform(a, b, true);
                return mapEach<T, double>(v, "v", [&](const Vector<T, 3>& x) { return t.transformPositionVector(x); });
            },
            py::arg("v"), py::arg("a"), py::arg("b"), "Positions ((3,) or (n, 3)) mapped from frame a to frame b.")
        .def(
            "transform_variable",
            [](DB& db, py::handle v, const std::string& a, const std::string& b) {
                // The type test comes first, so for the tangent kind holdsComplex is not called
                // and complex is false.
                const bool complex = std::is_same_v<T, double> && holdsComplex(v);
                bool single = false;
                // anyArray stands where the position method uses dense<double>, because v may hold
                // complex elements. Only the shape matters at this point; the elements are read
                // later, by vectorFrom or mapVariable.
                vectorRows<T>(anyArray(v), single, "transform_variable");
                // The shortcut through the registry is for real vectors. A complex vector of shape
                // (3,) has both single and complex true, skips this line and goes through
                // mapVariable below like a batch.
                if (single && !complex) return vectorTo(db.transformVariable(vectorFrom<T>(v, "v"), a, b));
                // Going through mapVariable even for equal names keeps the element kind, real or
                // complex, the same as when a rotation is applied.
                if (a == b) {
                    return mapVariable<T>(
                        v, [](const Vector<T, 3>& x) { return x; }, [](const ComplexVec3& x) { return x; });
                }
                // With false the transform is the one for directions: they turn with the frames
                // but do not shift with their origins.
                const Transform<T> t = db.getVectorTransform(a, b, false);
                return mapVariable<T>(
                    v, [&](const Vector<T, 3>& x) { return t.transformVariable(x); },
                    [&](const ComplexVec3& x) {
                        // As in bindTransform, the other branch only has to compile; mapVariable
                        // uses the complex callable for double alone.
                        if constexpr (std::is_same_v<T, double>) return t.transformVariable(x);
                        else return x;
                    });
            },
            py::arg("v"), py::arg("a"), py::arg("b"),
            "Vectors ((3,) or (n, 3), real or complex) rotated from frame a to frame b.")
        .def("set_motion", &DB::setMotion, py::arg("name"), py::arg("motion"),
             "Stores the motion of the frame name (its own name); UnknownFrame when it is not registered.")
        .def("remove_motion", &DB::removeMotion, py::arg("name"), "Sets the frame at rest.")
        .def("get_motion", &DB::getMotion, py::arg("name"),
             "The frame's motion (at rest when none was set); UnknownFrame when it is not registered.")
        .def("has_motion", &DB::hasMotion, py::arg("name"))
        .def("pose_revision", &DB::poseRevision, py::arg("name"),
             "The revision of the frame's current transform (0: not registered); every change draws a new one.")
        .def("motion_revision", &DB::motionRevision, py::arg("name"),
             "The revision of the frame's current motion (0: none).");
}

}  // namespace

// The transform and motion classes are registered before the registries that take and return them,
// so the signatures pybind11 generates for the registry methods show Python class names, not C++
// ones.
void bindFrames(py::module_& m) {
    bindTransform<double>(m);
    bindTransform<Tangent2>(m);
    bindMotion<double>(m);
    bindMotion<Tangent2>(m);
    bindRegistry<double>(m);
    bindRegistry<Tangent2>(m);
    // The reference policy keeps Python from copying or owning the registry: set_item on the
    // returned object changes the one the process uses, and dropping that object destroys nothing.
    m.def("reference_frame_db", &getReferenceFrameDB<double>, py::return_value_policy::reference,
          "The process-wide double registry, which the recipes read.");
    m.def("tangent_reference_frame_db", &getReferenceFrameDB<Tangent2>, py::return_value_policy::reference,
          "The process-wide tangent registry; independent of the double one.");
    m.def(
        "frame_from_pose",
        [](py::handle rotation, py::handle origin) {
            // Nothing is stored here. The caller gets a transform of its own, and the frame exists
            // in a registry only after set_item.
            return frameFromPose<double>(matrixFrom<double>(rotation, "rotation"), vectorFrom<double>(origin, "origin"));
        },
        py::arg("rotation"), py::arg("origin"),
        "The registry item of a frame whose axes are the global ones turned by rotation and whose origin is "
        "the global point origin (store it with set_item): it maps global coordinates to the frame's.");
    m.def(
        "tangent_frame_from_pose",
        [](py::handle rotation, py::handle origin) {
            return frameFromPose<Tangent2>(matrixFrom<Tangent2>(rotation, "rotation"),
                                           vectorFrom<Tangent2>(origin, "origin"));
        },
        py::arg("rotation"), py::arg("origin"), "frame_from_pose over (value, derivative) pairs.");
    // An active rotation turns the vector, not the axes: about (0, 0, 1) by pi/2 it takes (1, 0,
    // 0) to (0, 1, 0). The axis is passed on as given, with no scaling to unit length at this
    // level.
    m.def(
        "rotation_matrix",
        [](py::handle axis, double angle) { return matrixTo(rotationMatrix<double>(vectorFrom<double>(axis, "axis"), angle)); },
        py::arg("axis"), py::arg("angle"),
        "The active right-handed rotation by angle (radians) about the unit axis, (3, 3).");
    m.def(
        "tangent_rotation_matrix",
        [](py::handle axis, py::handle angle) {
            // The angle is a handle, not a double, so that its derivative comes along. With the
            // constant axis (0, 0, 1) and the angle (0, 1), the values form the identity and the
            // derivatives are the rows (0, -1, 0), (1, 0, 0), (0, 0, 0).
            return matrixTo(rotationMatrix<Tangent2>(vectorFrom<Tangent2>(axis, "axis"), ScalarLayout<Tangent2>::from(angle)));
        },
        py::arg("axis"), py::arg("angle"),
        "rotation_matrix over (value, derivative) pairs: axis (3, 2), angle a pair; result (3, 3, 2).");
}

}  // namespace geomutil::python
