/* The C interface of GeomUtil: frames, the store and the frame variants for
   hosts in C, Fortran (module geomutil, over this header) or any compiler
   whose C++ ABI is not the library's own (MSVC hosts of the Windows DLLs).

   C11 (also C99 and C++), plain types only, every name prefixed gu_ or GU_;
   it includes none of the C++ headers and needs no C++ to use.

   Conventions:
   - Every call returns a gu_status: GU_OK (0) or the kind of the failure.
     After a failure, gu_last_error() gives the complete text of the error
     the library raised (the very what() of the C++ exception, database
     texts with their stack trace included), for the calling thread, until
     that thread's next failing call. A successful call leaves it alone.
     Nothing thrown ever leaves a call; running out of memory is
     GU_NO_MEMORY like any other failure. As in C++, writes made before a
     failure stay written.
   - Texts (names, paths) are nul-terminated byte strings, compared exactly;
     a null pointer where a text or an array is needed is
     GU_INVALID_ARGUMENT (also for a text given with its length). A name
     that holds a nul byte can only be passed to the calls ending in _n,
     which take each text with its length.
   - Vectors are three doubles x, y, z; n of them are 3 * n doubles, element
     after element (Fortran: real(c_double), dimension(3, n)). A complex
     vector is six doubles, each component's real part then its imaginary
     part (Fortran: complex(c_double_complex), dimension(3, n)). A tangent
     value is the pair gu_tangent {value, derivative}. A rotation matrix is
     nine values row by row; a quaternion four, w first.
   - Input and output arrays of the mapping calls may be the same array.
   - Two frame registries, one per scalar kind, as in C++: gu_frame_* and
     gu_map_* use the double registry (the one the frame variants read),
     gu_tangent_* the tangent registry. A frame set in one is not seen by
     the other.
   - Handles (gu_array, gu_strings) are released by the host, exactly once,
     with their release call; releasing a null handle does nothing.
   - Threads: as the C++ interface (docs/guide.md, "Threads"); the last
     error is kept per thread.

   Version promise: GU_INTERFACE_VERSION_MAJOR only changes when something
   is removed or changed; within a major version, releases only add calls,
   statuses and constants, and no call, type layout or value of a constant
   ever changes. On ELF each symbol carries the version node of the release
   that added it (GEOMUTIL_C_1.0, GEOMUTIL_C_1.1, ...), and the library's
   soname carries the major version (libGeomUtilC.so.1). Calls added after
   1.0 say "Since 1.m": a host that uses one needs a library whose
   gu_interface_version() is at least 100 + m (on ELF the loader already
   refuses an older library, which lacks the symbol's version node). */
#ifndef GEOMUTIL_C_H
#define GEOMUTIL_C_H

#include <stddef.h>
#include <stdint.h>

#if defined(GEOMUTIL_C_STATIC)
#  define GU_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(GEOMUTIL_C_BUILDING)
#    define GU_API __declspec(dllexport)
#  else
#    define GU_API __declspec(dllimport)
#  endif
#else
#  define GU_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Version of this interface: the header's, and gu_interface_version()
    for the library loaded (major * 100 + minor). */
#define GU_INTERFACE_VERSION_MAJOR 1
#define GU_INTERFACE_VERSION_MINOR 1
#define GU_INTERFACE_VERSION (GU_INTERFACE_VERSION_MAJOR * 100 + GU_INTERFACE_VERSION_MINOR)

/** The result of every call. */
typedef int gu_status;

/** Statuses. The database's error kinds each have their own. */
enum {
    GU_OK = 0,
    GU_NOT_FOUND = 1,            /**< Database::NotFound: a missing item, catalogue entry, recipe */
    GU_WRONG_TYPE = 2,           /**< Database::WrongType: an item of another type than asked for */
    GU_LENGTH_ERROR = 3,         /**< Database::LengthError: an array of another element count */
    GU_DATABASE_ERROR = 4,       /**< another Database::Exception */
    GU_ARRAY_MEMORY_ERROR = 5,   /**< ArrayMemoryError */
    GU_RECURSIVE_DEPENDENCY = 6, /**< ArrayTracer::RecursiveDependency: an array read inside its own computation */
    GU_FRAME_NOT_REGISTERED = 7, /**< a frame variant names a frame the double registry lacks */
    GU_OUT_OF_RANGE = 8,         /**< a registry call named a frame it lacks ("invalid map<K, T> key") */
    GU_INVALID_ARGUMENT = 9,     /**< a null pointer, or an argument the library refuses */
    GU_LOGIC_ERROR = 10,         /**< a call not allowed now (another thread evaluates arrays) */
    GU_NO_MEMORY = 11,           /**< an allocation failed (std::bad_alloc) */
    GU_ERROR = 12                /**< any other failure */
};

/** A tangent-kind scalar: a value and its derivative with respect to the
    tracked parameter (Tangent<double,2>). */
typedef struct gu_tangent {
    double value;
    double derivative;
} gu_tangent;

/** A held reference on an array item of the store: its elements stay valid
    until gu_array_release. */
typedef struct gu_array gu_array;
/** A list of texts returned by a listing call. */
typedef struct gu_strings gu_strings;

/* ---- The library and its errors --------------------------------------- */

/** GU_INTERFACE_VERSION of the library loaded. */
GU_API int gu_interface_version(void);
/** The C++ package version of the library loaded (GEOMUTIL_VERSION). */
GU_API int gu_library_version(void);
/** The complete text of the calling thread's last failure ("" before the
    first); valid until that thread's next failing call. */
GU_API const char* gu_last_error(void);
/** For GU_FRAME_NOT_REGISTERED: a sentence naming the frame, the variant
    and the fix; "" after any other failure. Valid as gu_last_error(). */
GU_API const char* gu_last_error_advice(void);
/** The status's name, such as "GU_NOT_FOUND" ("GU_UNKNOWN" if none). */
GU_API const char* gu_status_name(gu_status status);

/* ---- Lists of texts ---------------------------------------------------- */

/** The number of texts. */
GU_API size_t gu_strings_count(const gu_strings* list);
/** Text `i` (0-based), nul-terminated, or NULL past the end; valid until
    the list is released. */
GU_API const char* gu_strings_at(const gu_strings* list, size_t i);
/** Frees the list. */
GU_API void gu_strings_release(gu_strings* list);

/* ---- Frames of the double registry ------------------------------------- */

/** R = cos(a) I + sin(a) [axis]x + (1 - cos(a)) axis axis^T, row by row;
    axis of unit length, angle in radians, right-handed and active. */
GU_API gu_status gu_rotation_matrix(const double axis[3], double angle, double rotation[9]);
/** Registers or replaces the frame `name` from a rotation matrix and the
    frame's origin (updateOrAddItem). */
GU_API gu_status gu_frame_set(const char* name, const double rotation[9], const double origin[3]);
/** Registers or replaces the frame `name` from its transform's parts
    (setItem): quaternion (w, x, y, z), origin, offset. */
GU_API gu_status gu_frame_set_transform(const char* name, const double quaternion[4], const double origin[3],
                                        const double offset[3]);
/** The transform of `name`, an alias followed (getItem); GU_OUT_OF_RANGE
    when missing (and the registry's line on standard error). */
GU_API gu_status gu_frame_get(const char* name, double quaternion[4], double origin[3], double offset[3]);
/** Registers `name` with the default transform (addDefaultItem). */
GU_API gu_status gu_frame_add_default(const char* name);
/** Removes the frame `name`; a missing one is no error. */
GU_API gu_status gu_frame_remove(const char* name);
/** The registered frame names, in byte order. */
GU_API gu_status gu_frame_names(gu_strings** names);
/** The registry's listing on standard output (printInfo). */
GU_API gu_status gu_frame_print(void);
/** Makes `alias` another name of `source` (for gu_frame_get only). */
GU_API gu_status gu_alias_set(const char* alias, const char* source);
/** Removes the alias; a missing one is no error. */
GU_API gu_status gu_alias_remove(const char* alias);
/** Removes every alias. */
GU_API gu_status gu_alias_clear(void);

/** Sets how the frame `name` (an item's own name) moves: turning with the
    angular velocity about an axis through `centre` (global components and
    coordinates), and, when not NULL, translating with
    `translational_velocity` and accelerating its turn by
    `angular_acceleration` (setMotion). GU_OUT_OF_RANGE for a name that is
    not a frame. */
GU_API gu_status gu_frame_set_motion(const char* name, const double angular_velocity[3], const double centre[3],
                                     const double* translational_velocity, const double* angular_acceleration);
/** Sets the frame at rest (removeMotion); no error when it has no motion. */
GU_API gu_status gu_frame_remove_motion(const char* name);
/** The frame's motion (at rest when none was set); *has_translation and
    *has_acceleration say whether those parts were given (their vectors are
    zeros otherwise). */
GU_API gu_status gu_frame_get_motion(const char* name, double angular_velocity[3], double centre[3],
                                     double translational_velocity[3], int* has_translation,
                                     double angular_acceleration[3], int* has_acceleration);
/** *has = 1 when a motion is set for the frame, else 0. */
GU_API gu_status gu_frame_has_motion(const char* name, int* has);
/** The revisions of the frame's transform and motion (poseRevision,
    motionRevision): each change draws a new number; 0 for none. */
GU_API gu_status gu_frame_revisions(const char* name, uint64_t* pose, uint64_t* motion);

/** Maps n positions given in the frame `from` to the frame `to`
    (transformPositionVector: rotation and translation). Equal names copy. */
GU_API gu_status gu_map_positions(const char* from, const char* to, const double* positions, double* mapped,
                                  size_t n);
/** Maps n real vectors from `from` to `to` (transformVariable: rotation
    only). */
GU_API gu_status gu_map_vectors(const char* from, const char* to, const double* vectors, double* mapped, size_t n);
/** Maps n complex vectors (six doubles each) from `from` to `to`, both
    parts rotated. */
GU_API gu_status gu_map_complex_vectors(const char* from, const char* to, const double* vectors, double* mapped,
                                        size_t n);

/* ---- Frames of the tangent registry ------------------------------------ */

GU_API gu_status gu_tangent_rotation_matrix(const gu_tangent axis[3], const gu_tangent* angle,
                                            gu_tangent rotation[9]);
GU_API gu_status gu_tangent_frame_set(const char* name, const gu_tangent rotation[9], const gu_tangent origin[3]);
GU_API gu_status gu_tangent_frame_set_transform(const char* name, const gu_tangent quaternion[4],
                                                const gu_tangent origin[3], const gu_tangent offset[3]);
GU_API gu_status gu_tangent_frame_get(const char* name, gu_tangent quaternion[4], gu_tangent origin[3],
                                      gu_tangent offset[3]);
GU_API gu_status gu_tangent_frame_add_default(const char* name);
GU_API gu_status gu_tangent_frame_remove(const char* name);
GU_API gu_status gu_tangent_frame_names(gu_strings** names);
GU_API gu_status gu_tangent_frame_print(void);
GU_API gu_status gu_tangent_frame_set_motion(const char* name, const gu_tangent angular_velocity[3],
                                             const gu_tangent centre[3], const gu_tangent* translational_velocity,
                                             const gu_tangent* angular_acceleration);
GU_API gu_status gu_tangent_frame_remove_motion(const char* name);
GU_API gu_status gu_tangent_frame_get_motion(const char* name, gu_tangent angular_velocity[3], gu_tangent centre[3],
                                             gu_tangent translational_velocity[3], int* has_translation,
                                             gu_tangent angular_acceleration[3], int* has_acceleration);
GU_API gu_status gu_tangent_frame_has_motion(const char* name, int* has);
GU_API gu_status gu_tangent_frame_revisions(const char* name, uint64_t* pose, uint64_t* motion);
GU_API gu_status gu_tangent_alias_set(const char* alias, const char* source);
GU_API gu_status gu_tangent_alias_remove(const char* alias);
GU_API gu_status gu_tangent_alias_clear(void);
/** As gu_map_positions, n vectors of three gu_tangent each. */
GU_API gu_status gu_tangent_map_positions(const char* from, const char* to, const gu_tangent* positions,
                                          gu_tangent* mapped, size_t n);
/** As gu_map_vectors, n vectors of three gu_tangent each. */
GU_API gu_status gu_tangent_map_vectors(const char* from, const char* to, const gu_tangent* vectors,
                                        gu_tangent* mapped, size_t n);

/* ---- The store ---------------------------------------------------------- */
/* Paths are absolute ("/mesh/cells/rotor/size") or relative to the root. */

/** Creates the directory `path` and every missing parent. */
GU_API gu_status gu_make_dir(const char* path);
/** *exists = 1 when an item or directory is at `path`, else 0. */
GU_API gu_status gu_exists(const char* path, int* exists);
/** The names in the directory `path`. */
GU_API gu_status gu_list(const char* path, gu_strings** names);
/** Removes the item or directory (with everything in it); a missing one is
    no error. */
GU_API gu_status gu_remove(const char* path);
/** Renews the item's stamp: arrays computed from it are computed again on
    their next read (after moving a frame, touch the recipes naming it). */
GU_API gu_status gu_touch(const char* path);

/** Items, created when missing (the directory must exist); a get of a
    missing item is GU_NOT_FOUND, of another type GU_WRONG_TYPE. */
GU_API gu_status gu_set_size(const char* path, uint64_t value);
GU_API gu_status gu_get_size(const char* path, uint64_t* value);
GU_API gu_status gu_set_int(const char* path, int value);
GU_API gu_status gu_get_int(const char* path, int* value);
GU_API gu_status gu_set_string(const char* path, const char* value);
/** Copies at most capacity - 1 bytes and a nul into `buffer` (which may be
    NULL when capacity is 0); *length (if not NULL) is the whole text's
    length, so a larger buffer can be asked for. */
GU_API gu_status gu_get_string(const char* path, char* buffer, size_t capacity, size_t* length);
/** A list of texts, such as "/face-zones" and "/node-zones". */
GU_API gu_status gu_set_strings(const char* path, const char* const* values, size_t n);
GU_API gu_status gu_get_strings(const char* path, gu_strings** values);

/** The array at `path` with exactly n elements of three doubles, created
    holding zeros when missing; *data points at its 3 * n doubles, which the
    host may write until it releases *array. */
GU_API gu_status gu_array_get(const char* path, uint64_t n, gu_array** array, double** data);
/** As gu_array_get, for complex elements (six doubles each). */
GU_API gu_status gu_complex_array_get(const char* path, uint64_t n, gu_array** array, double** data);
/** Gives the array's reference back. */
GU_API void gu_array_release(gu_array* array);

/** Catalogues the variable `name` of the zone `zone`: the directory
    "/Variables" + zone + "/" + name with "TensorType", "DataType" and
    "QuantityType" ("DataType" "Complex" makes it complex). */
GU_API gu_status gu_catalogue(const char* zone, const char* name, const char* tensor_type, const char* data_type,
                              const char* quantity_type);

/** The memory limit of computed arrays (MemoryManagement): the bound in
    bytes, and whether it is applied. */
GU_API gu_status gu_set_memory_limit(uint64_t bytes, int enabled);
GU_API gu_status gu_get_memory_limit(uint64_t* bytes, int* enabled);

/* ---- Frame variants ------------------------------------------------------ */
/* A frame-to-variables map is given as n pairs (frames[i], variables[i]):
   each pair adds the variable to the frame's list, in the order given; a
   pair whose variable is NULL names the frame with no variable of its own
   (its geometric variants only). Frames are taken in byte order, whatever
   the order of the pairs. */

/** setCellZoneTransformationRecipes<double>. */
GU_API gu_status gu_set_cell_zone_recipes(const char* zone, const char* const* to_frames,
                                          const char* const* to_variables, size_t to_count,
                                          const char* const* from_frames, const char* const* from_variables,
                                          size_t from_count);
/** setFaceZoneTransformationRecipes<double>. */
GU_API gu_status gu_set_face_zone_recipes(const char* zone, const char* const* to_frames,
                                          const char* const* to_variables, size_t to_count,
                                          const char* const* from_frames, const char* const* from_variables,
                                          size_t from_count);
/** setNodeZonesTransformationRecipes<double>. */
GU_API gu_status gu_set_node_zones_recipes(const char* const* frames, size_t count);

/** Reads the array `name` of the zone directory `zone` through
    getComputedArray: computed when missing or out of date. n is the element
    count needed (0: any); with `optional` a missing array without recipe is
    made of zeros. *data points at 3 * *count doubles (real) or
    6 * *count (complex), valid until the host releases *array. */
GU_API gu_status gu_computed_array(const char* zone, const char* name, uint64_t n, int optional, gu_array** array,
                                   const double** data, uint64_t* count);
GU_API gu_status gu_computed_complex_array(const char* zone, const char* name, uint64_t n, int optional,
                                           gu_array** array, const double** data, uint64_t* count);

/** Since 1.1. As gu_computed_array and gu_computed_complex_array, the two
    texts given by their lengths in bytes (no nul needed, none looked for):
    for hosts that hold their names with lengths (Fortran texts, a
    std::string_view, a name inside a longer buffer), and for the reads a
    host makes every step, which then measure no text. */
GU_API gu_status gu_computed_array_n(const char* zone, size_t zone_length, const char* name, size_t name_length,
                                     uint64_t n, int optional, gu_array** array, const double** data,
                                     uint64_t* count);
GU_API gu_status gu_computed_complex_array_n(const char* zone, size_t zone_length, const char* name,
                                             size_t name_length, uint64_t n, int optional, gu_array** array,
                                             const double** data, uint64_t* count);

#ifdef __cplusplus
}
#endif

#endif
