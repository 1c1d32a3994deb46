// The frame registries through the C interface: frames, aliases, listing,
// and mapping positions and vectors, for both scalar kinds. Each template
// below serves the double calls (gu_frame_*, gu_map_*) and the tangent calls
// (gu_tangent_*); Scalar<C> names the C++ scalar of a C element type.
#include "Boundary.h"
#include "Strings.h"

#include <GeomUtil/FrameMotion.h>
#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Rotation.h>
#include <GeomUtil/Tangent.h>
#include <GeomUtil/Transform.h>

#include <complex>
#include <cstring>
#include <string>

namespace geomutil::capi {
namespace {

// Left without a definition, so an element type other than the two specialised below fails to
// compile. The in() and out() functions carry values across the C boundary, and the templates that
// follow convert through them without knowing which scalar kind they serve.
template <class C>
struct ScalarOf;
template <>
struct ScalarOf<double> {
    using type = double;
    static double in(double c) { return c; }
    static double out(double t) { return t; }
};
// The tangent kind keeps the order value, derivative in both directions. The pair {2.0, 0.5} goes
// in as a Tangent with those two components and comes out as the same pair.
template <>
struct ScalarOf<gu_tangent> {
    using type = Tangent<double, 2>;
    static Tangent<double, 2> in(const gu_tangent& c) { return {c.value, c.derivative}; }
    static gu_tangent out(const Tangent<double, 2>& t) { return {t.value, t.derivative}; }
};
template <class C>
using Scalar = typename ScalarOf<C>::type;

// Reads exactly three elements from c, which must not be null: callers check the pointer first.
// The result is a copy, which lets a mapping loop write its output over the input it has just
// read.
template <class C>
Vector<Scalar<C>, 3> vectorIn(const C* c) {
    return {ScalarOf<C>::in(c[0]), ScalarOf<C>::in(c[1]), ScalarOf<C>::in(c[2])};
}

// C is taken from the output pointer and picks the conversion; T is deduced separately from the
// vector. Writes c[0] to c[2].
template <class C, class T>
void vectorOut(const Vector<T, 3>& v, C* c) {
    for (int i = 0; i < 3; ++i) c[i] = ScalarOf<C>::out(v[i]);
}

// Reads nine elements row by row: m(1, 2) comes from rows[5]. A host that stores matrices by
// columns has to transpose first, since its array would otherwise be read as the transpose, which
// for a rotation is the inverse turn.
template <class C>
SquareTensor<Scalar<C>, 3> matrixIn(const C* rows) {
    SquareTensor<Scalar<C>, 3> m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = ScalarOf<C>::in(rows[3 * r + c]);
    return m;
}

// The scalar type selects the registry: double and gu_tangent reach two separate ones, so a frame
// set through one family of calls is unknown to the other. Call it inside a guarded() body, as the
// code below does, so that an exception from the lookup becomes a status.
template <class C>
ReferenceFrameDB<Scalar<C>>& registry() {
    return *getReferenceFrameDB<Scalar<C>>();
}

template <class C>
gu_status rotationMatrix(const C* axis, const C* angle, C* rotation) {
    // The null check stands outside guarded() because its return has to leave this function with
    // the status; inside the lambda it would only end the body. The first null argument in the
    // order listed is the one reported, and nothing has been written by then.
    GU_REQUIRE("gu_rotation_matrix", axis, "axis", angle, "angle", rotation, "rotation");
    return guarded([&] {
        // The qualifier reaches the library's function instead of this template of the same name.
        // The matrix is complete before the first output element is written, so a throw leaves the
        // host's array as it was.
        const auto m = geomutil::rotationMatrix<Scalar<C>>(vectorIn(axis), ScalarOf<C>::in(*angle));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) rotation[3 * r + c] = ScalarOf<C>::out(m(r, c));
    });
}

// Takes a rotation matrix and an origin but no offset; a host that has to give an offset uses
// frameSetTransform. The conversions run inside the guarded body, together with the registry call.
template <class C>
gu_status frameSet(const char* name, const C* rotation, const C* origin) {
    GU_REQUIRE("gu_frame_set", name, "name", rotation, "rotation", origin, "origin");
    return guarded([&] { registry<C>().updateOrAddItem(name, matrixIn(rotation), vectorIn(origin)); });
}

template <class C>
gu_status frameSetTransform(const char* name, const C* quaternion, const C* origin, const C* offset) {
    GU_REQUIRE("gu_frame_set_transform", name, "name", quaternion, "quaternion", origin, "origin", offset, "offset");
    return guarded([&] {
        // The quaternion goes in with w first, the same order in which frameGet writes it out, so
        // the four numbers of one call can be passed to the other.
        Transform<Scalar<C>> t(ScalarOf<C>::in(quaternion[0]), ScalarOf<C>::in(quaternion[1]),
                               ScalarOf<C>::in(quaternion[2]), ScalarOf<C>::in(quaternion[3]));
        t.frameOrigin = vectorIn(origin);
        t.offset = vectorIn(offset);
        registry<C>().setItem(name, t);
    });
}

// Copies the transform before writing anything. A missing name throws in getItem, guarded() turns
// that into GU_OUT_OF_RANGE, and the three output arrays keep their old contents.
template <class C>
gu_status frameGet(const char* name, C* quaternion, C* origin, C* offset) {
    GU_REQUIRE("gu_frame_get", name, "name", quaternion, "quaternion", origin, "origin", offset, "offset");
    return guarded([&] {
        const Transform<Scalar<C>> t = registry<C>().getItem(name);
        const Quaternion<Scalar<C>>& q = t.quaternion;
        quaternion[0] = ScalarOf<C>::out(q.w);
        quaternion[1] = ScalarOf<C>::out(q.x);
        quaternion[2] = ScalarOf<C>::out(q.y);
        quaternion[3] = ScalarOf<C>::out(q.z);
        vectorOut(t.frameOrigin, origin);
        vectorOut(t.offset, offset);
    });
}

// No argument carries the element type here, so callers name it explicitly, as in
// frameNames<double>. The list handed to the host is the host's to free, with gu_strings_release.
template <class C>
gu_status frameNames(gu_strings** names) {
    GU_REQUIRE("gu_frame_names", names, "names");
    return guarded([&] { handOver(registry<C>().keys(), names); });
}

// The two last pointers may be null and are therefore left out of the null check. Null is not the
// same as three zeros: null leaves the optional part empty, while zeros fill it with a zero
// vector.
template <class C>
gu_status setMotion(const char* name, const C* angularVelocity, const C* centre, const C* translation,
                    const C* acceleration) {
    GU_REQUIRE("gu_frame_set_motion", name, "name", angularVelocity, "angular_velocity", centre, "centre");
    return guarded([&] {
        FrameMotion<Scalar<C>> motion;
        motion.angularVelocity = vectorIn(angularVelocity);
        motion.centre = vectorIn(centre);
        if (translation) motion.translationalVelocity = vectorIn(translation);
        if (acceleration) motion.angularAcceleration = vectorIn(acceleration);
        registry<C>().setMotion(name, motion);
    });
}

// Unlike in setMotion, all output pointers are required, including those of the optional parts. A
// host that has no use for a part still passes room for its three elements and its flag.
template <class C>
gu_status getMotion(const char* name, C* angularVelocity, C* centre, C* translation, int* hasTranslation,
                    C* acceleration, int* hasAcceleration) {
    GU_REQUIRE("gu_frame_get_motion", name, "name", angularVelocity, "angular_velocity", centre, "centre",
               translation, "translational_velocity", hasTranslation, "has_translation", acceleration,
               "angular_acceleration", hasAcceleration, "has_acceleration");
    return guarded([&] {
        const FrameMotion<Scalar<C>> motion = registry<C>().getMotion(name);
        // Stands in for a part that was not given, so the output arrays hold defined values in
        // either case. The numbers alone cannot tell an absent part from one set to zero; the two
        // flags written last can.
        const Vector<Scalar<C>, 3> none(Scalar<C>(0.0), Scalar<C>(0.0), Scalar<C>(0.0));
        vectorOut(motion.angularVelocity, angularVelocity);
        vectorOut(motion.centre, centre);
        vectorOut(motion.translationalVelocity.value_or(none), translation);
        vectorOut(motion.angularAcceleration.value_or(none), acceleration);
        *hasTranslation = motion.translationalVelocity ? 1 : 0;
        *hasAcceleration = motion.angularAcceleration ? 1 : 0;
    });
}

// The answer comes back through *has, because the return value is taken by the status. When the
// call fails, *has is not written.
template <class C>
gu_status hasMotion(const char* name, int* has) {
    GU_REQUIRE("gu_frame_has_motion", name, "name", has, "has");
    return guarded([&] { *has = registry<C>().hasMotion(name) ? 1 : 0; });
}

// The two numbers are fetched by separate registry calls, pose first, and each is stored as soon
// as it is known. Use them only when the status is GU_OK.
template <class C>
gu_status revisions(const char* name, uint64_t* pose, uint64_t* motion) {
    GU_REQUIRE("gu_frame_revisions", name, "name", pose, "pose", motion, "motion");
    return guarded([&] {
        *pose = registry<C>().poseRevision(name);
        *motion = registry<C>().motionRevision(name);
    });
}

// n elements of three C values each, mapped one by one with the transform
// that the registry's own one-vector call applies; the same names copy, as
// that call returns its input unchanged.
template <class C, class Map>
gu_status mapEach(const char* call, const char* from, const char* to, const C* in, C* out, std::size_t n, Map map) {
    // The pointers are checked whatever n is, so an empty mapping still needs non-null arrays.
    GU_REQUIRE(call, from, "from", to, "to", in, "input", out, "output");
    return guarded([&] {
        // Equal names are settled before the registry is asked, so the name is not looked up and
        // an unregistered one still gives GU_OK. The comparison is on the bytes: an alias and its
        // source count as different names and take the path below.
        if (std::strcmp(from, to) == 0) {
            // n counts vectors, not scalars: two vectors of 8-byte doubles are 2 * 3 * 8 = 48
            // bytes, of gu_tangent 96. memmove allows the arrays to overlap, and the same array
            // needs no copy at all.
            if (in != out) std::memmove(out, in, n * 3 * sizeof(C));
            return;
        }
        // The strings are built inside the guarded body, so a failed allocation ends as
        // GU_NO_MEMORY.
        map(std::string(from), std::string(to), in, out, n);
    });
}

template <class C>
gu_status mapPositions(const char* from, const char* to, const C* in, C* out, std::size_t n) {
    return mapEach("gu_map_positions", from, to, in, out, n,
                   [](const std::string& a, const std::string& b, const C* in, C* out, std::size_t n) {
                       // Fetched once and held as a copy for the whole loop, so all n positions go
                       // through the same transform. The flag and the method belong together:
                       // positions pass true and use transformPositionVector, vectors pass false
                       // and use transformVariable.
                       const Transform<Scalar<C>> t = registry<C>().getVectorTransform(a, b, true);
                       // Element i occupies the scalars 3 * i to 3 * i + 2, so i = 2 reads in[6]
                       // to in[8]. It is read completely before its result is written, which is
                       // what makes mapping in place work.
                       for (std::size_t i = 0; i < n; ++i)
                           vectorOut(t.transformPositionVector(vectorIn(in + 3 * i)), out + 3 * i);
                   });
}

template <class C>
gu_status mapVectors(const char* from, const char* to, const C* in, C* out, std::size_t n) {
    return mapEach("gu_map_vectors", from, to, in, out, n,
                   [](const std::string& a, const std::string& b, const C* in, C* out, std::size_t n) {
                       // The false flag goes with transformVariable, which rotates without
                       // translating: a velocity or a normal must not pick up the distance between
                       // the frames' origins.
                       const Transform<Scalar<C>> t = registry<C>().getVectorTransform(a, b, false);
                       for (std::size_t i = 0; i < n; ++i)
                           vectorOut(t.transformVariable(vectorIn(in + 3 * i)), out + 3 * i);
                   });
}

}  // namespace
}  // namespace geomutil::capi

using namespace geomutil::capi;
using geomutil::Transform;

extern "C" {

// The angle arrives by value and its address is passed on, so that one template serves both kinds.
// The null check on the angle can therefore fail only for the tangent call, which takes a pointer.
gu_status gu_rotation_matrix(const double axis[3], double angle, double rotation[9]) {
    return rotationMatrix<double>(axis, &angle, rotation);
}
// The element type, and with it the registry, is deduced from the array arguments. The tangent
// call further down has the same body and reaches the other registry through its argument types
// alone.
gu_status gu_frame_set(const char* name, const double rotation[9], const double origin[3]) {
    return frameSet(name, rotation, origin);
}
gu_status gu_frame_set_transform(const char* name, const double quaternion[4], const double origin[3],
                                 const double offset[3]) {
    return frameSetTransform(name, quaternion, origin, offset);
}
gu_status gu_frame_get(const char* name, double quaternion[4], double origin[3], double offset[3]) {
    return frameGet(name, quaternion, origin, offset);
}
// A name alone does not tell the scalar kind, so calls like this one name the registry themselves.
// A copy made for the tangent family has to change that template argument too.
gu_status gu_frame_add_default(const char* name) {
    GU_REQUIRE("gu_frame_add_default", name, "name");
    return guarded([&] { registry<double>().addDefaultItem(name); });
}
gu_status gu_frame_remove(const char* name) {
    GU_REQUIRE("gu_frame_remove", name, "name");
    return guarded([&] { registry<double>().removeItem(name); });
}
gu_status gu_frame_names(gu_strings** names) { return frameNames<double>(names); }
gu_status gu_frame_print(void) {
    return guarded([] { registry<double>().printInfo(); });
}
gu_status gu_alias_set(const char* alias, const char* source) {
    GU_REQUIRE("gu_alias_set", alias, "alias", source, "source");
    return guarded([&] { registry<double>().setAlias(alias, source); });
}
gu_status gu_alias_remove(const char* alias) {
    GU_REQUIRE("gu_alias_remove", alias, "alias");
    return guarded([&] { registry<double>().removeAlias(alias); });
}
gu_status gu_alias_clear(void) {
    return guarded([] { registry<double>().clearAliases(); });
}
// Either of the last two pointers may be null, independently of the other.
gu_status gu_frame_set_motion(const char* name, const double angular_velocity[3], const double centre[3],
                              const double* translational_velocity, const double* angular_acceleration) {
    return setMotion(name, angular_velocity, centre, translational_velocity, angular_acceleration);
}
gu_status gu_frame_remove_motion(const char* name) {
    GU_REQUIRE("gu_frame_remove_motion", name, "name");
    return guarded([&] { registry<double>().removeMotion(name); });
}
gu_status gu_frame_get_motion(const char* name, double angular_velocity[3], double centre[3],
                              double translational_velocity[3], int* has_translation, double angular_acceleration[3],
                              int* has_acceleration) {
    return getMotion(name, angular_velocity, centre, translational_velocity, has_translation, angular_acceleration,
                     has_acceleration);
}
gu_status gu_frame_has_motion(const char* name, int* has) { return hasMotion<double>(name, has); }
gu_status gu_frame_revisions(const char* name, uint64_t* pose, uint64_t* motion) {
    return revisions<double>(name, pose, motion);
}
gu_status gu_map_positions(const char* from, const char* to, const double* positions, double* mapped, size_t n) {
    return mapPositions(from, to, positions, mapped, n);
}
gu_status gu_map_vectors(const char* from, const char* to, const double* vectors, double* mapped, size_t n) {
    return mapVectors(from, to, vectors, mapped, n);
}
// Has its own body because mapEach counts three C elements per vector, while a complex vector
// takes six doubles. The null check, the copy for equal names and the single fetch of the
// transform follow the same pattern; keep them in step when either changes.
gu_status gu_map_complex_vectors(const char* from, const char* to, const double* vectors, double* mapped,
                                 size_t n) {
    // Six doubles an element: the registry's rotation, applied to both parts
    // by the transform's complex overload.
    GU_REQUIRE("gu_map_complex_vectors", from, "from", to, "to", vectors, "input", mapped, "output");
    return guarded([&] {
        if (std::strcmp(from, to) == 0) {
            // The size uses 6 doubles an element, twice that of the real call: n = 2 moves 12
            // doubles.
            if (vectors != mapped) std::memmove(mapped, vectors, n * 6 * sizeof(double));
            return;
        }
        const Transform<double> t = registry<double>().getVectorTransform(from, to, false);
        for (std::size_t i = 0; i < n; ++i) {
            // For i = 1, e points at vectors[6]; its y component is then e[2] + i e[3], that is
            // vectors[8] and vectors[9].
            const double* e = vectors + 6 * i;
            const ::Vector<std::complex<double>, 3> v({e[0], e[1]}, {e[2], e[3]}, {e[4], e[5]});
            // The frames are real, so a double transform serves both parts. v and r are separate
            // from the host's arrays, so writing through o cannot disturb the element being
            // mapped, even when both arrays are the same.
            const ::Vector<std::complex<double>, 3> r = t.transformVariable(v);
            double* o = mapped + 6 * i;
            for (int c = 0; c < 3; ++c) {
                // Puts the parts back in the interleaved order they were read in: component c = 2
                // goes to o[4] and o[5].
                o[2 * c] = r[c].real();
                o[2 * c + 1] = r[c].imag();
            }
        }
    });
}

// The angle is a pointer here, so the host can pass null, which the template answers with
// GU_INVALID_ARGUMENT.
gu_status gu_tangent_rotation_matrix(const gu_tangent axis[3], const gu_tangent* angle, gu_tangent rotation[9]) {
    return rotationMatrix<gu_tangent>(axis, angle, rotation);
}
gu_status gu_tangent_frame_set(const char* name, const gu_tangent rotation[9], const gu_tangent origin[3]) {
    return frameSet(name, rotation, origin);
}
gu_status gu_tangent_frame_set_transform(const char* name, const gu_tangent quaternion[4], const gu_tangent origin[3],
                                         const gu_tangent offset[3]) {
    return frameSetTransform(name, quaternion, origin, offset);
}
gu_status gu_tangent_frame_get(const char* name, gu_tangent quaternion[4], gu_tangent origin[3],
                               gu_tangent offset[3]) {
    return frameGet(name, quaternion, origin, offset);
}
gu_status gu_tangent_frame_add_default(const char* name) {
    GU_REQUIRE("gu_tangent_frame_add_default", name, "name");
    return guarded([&] { registry<gu_tangent>().addDefaultItem(name); });
}
gu_status gu_tangent_frame_remove(const char* name) {
    GU_REQUIRE("gu_tangent_frame_remove", name, "name");
    return guarded([&] { registry<gu_tangent>().removeItem(name); });
}
gu_status gu_tangent_frame_names(gu_strings** names) { return frameNames<gu_tangent>(names); }
gu_status gu_tangent_frame_print(void) {
    return guarded([] { registry<gu_tangent>().printInfo(); });
}
gu_status gu_tangent_frame_set_motion(const char* name, const gu_tangent angular_velocity[3],
                                      const gu_tangent centre[3], const gu_tangent* translational_velocity,
                                      const gu_tangent* angular_acceleration) {
    return setMotion(name, angular_velocity, centre, translational_velocity, angular_acceleration);
}
gu_status gu_tangent_frame_remove_motion(const char* name) {
    GU_REQUIRE("gu_tangent_frame_remove_motion", name, "name");
    return guarded([&] { registry<gu_tangent>().removeMotion(name); });
}
gu_status gu_tangent_frame_get_motion(const char* name, gu_tangent angular_velocity[3], gu_tangent centre[3],
                                      gu_tangent translational_velocity[3], int* has_translation,
                                      gu_tangent angular_acceleration[3], int* has_acceleration) {
    return getMotion(name, angular_velocity, centre, translational_velocity, has_translation, angular_acceleration,
                     has_acceleration);
}
// The template argument is written out because neither a name nor an int pointer shows which
// registry is meant; left out, the call would not compile.
gu_status gu_tangent_frame_has_motion(const char* name, int* has) { return hasMotion<gu_tangent>(name, has); }
gu_status gu_tangent_frame_revisions(const char* name, uint64_t* pose, uint64_t* motion) {
    return revisions<gu_tangent>(name, pose, motion);
}
// Aliases belong to one registry as frames do: an alias set here is not seen by gu_frame_get, and
// clearing the tangent aliases leaves those of the double registry in place.
gu_status gu_tangent_alias_set(const char* alias, const char* source) {
    GU_REQUIRE("gu_tangent_alias_set", alias, "alias", source, "source");
    return guarded([&] { registry<gu_tangent>().setAlias(alias, source); });
}
gu_status gu_tangent_alias_remove(const char* alias) {
    GU_REQUIRE("gu_tangent_alias_remove", alias, "alias");
    return guarded([&] { registry<gu_tangent>().removeAlias(alias); });
}
gu_status gu_tangent_alias_clear(void) {
    return guarded([] { registry<gu_tangent>().clearAliases(); });
}
// One position is three gu_tangent, so element i starts six doubles after the one before it. n
// still counts positions, as in the double call.
gu_status gu_tangent_map_positions(const char* from, const char* to, const gu_tangent* positions,
                                   gu_tangent* mapped, size_t n) {
    return mapPositions(from, to, positions, mapped, n);
}
gu_status gu_tangent_map_vectors(const char* from, const char* to, const gu_tangent* vectors, gu_tangent* mapped,
                                 size_t n) {
    return mapVectors(from, to, vectors, mapped, n);
}

}  // extern "C"
