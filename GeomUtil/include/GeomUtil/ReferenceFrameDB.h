/// @file
/// geomutil::ReferenceFrameDB<T>: the registry of named reference frames.
///
/// Each frame name maps to the Transform<T> describing the frame; a separate
/// table maps alias names to source names. Both tables are ordered by byte-wise
/// comparison of the names, which are compared exactly (case-sensitive, any
/// bytes, the empty name included). A fresh registry holds the identity frame
/// "GlobalReferenceFrame", which is otherwise an ordinary item.
///
/// getItem follows aliases (an alias wins over an item of the same name); the
/// frame-to-frame operations look names up in the item table only. Unknown
/// names throw std::out_of_range("invalid map<K, T> key").
///
/// Tracking. Every change of a frame's transform (setItem, updateOrAddItem,
/// addDefaultItem, Initialize for "GlobalReferenceFrame") gives it a new pose
/// revision, setMotion a new motion revision; removeMotion sets the motion
/// revision to 0, and removeItem of an item drops the frame with both. A
/// change of a process-wide registry (getReferenceFrameDB<T>()) also marks the
/// computed arrays that were mapped with the frame as out of date, so that
/// their next read computes them again (TransformationRecipes.h): their
/// recipe items' stamps are renewed, which makes it a change of the store as
/// well. Assigning a whole registry to a process-wide one counts as a change
/// of every frame of the old and the new tables (the frames keep the
/// revisions they come with). A change of the motion marks only what was
/// computed from the motion. Alias operations change no frame and are not
/// tracked: the recipes never follow aliases.
///
/// Layout. An object holds the two tables and nothing else; the motions and
/// revisions of its frames are kept by the library beside it, and copies,
/// moves and assignments carry them with the frames.
///
/// Thread safety: const operations (getItem, keys, transformPositionVector,
/// transformVariable, getMotion, hasMotion and the revisions) and
/// getVectorTransform, which only reads, may run on any number of threads at
/// once, as may getReferenceFrameDB<T>() itself. Operations that change a
/// registry (setItem, updateOrAddItem, setAlias, removeItem, setMotion and the
/// rest) must not run concurrently with any other operation on it, nor, for a
/// process-wide registry, with any use of the store. Recipes read the registry
/// while arrays are evaluated, which happens on one thread at a time
/// (Kernel/Containers/ComputedArray.h).
#pragma once

#include <GeomUtil/Export.h>
#include <GeomUtil/FrameMotion.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/Tangent.h>
#include <GeomUtil/Transform.h>
#include <GeomUtil/Vector.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace geomutil {

/// Named frames and aliases over the scalar kind T (double or Tangent<double,2>).
template <class T>
class ReferenceFrameDB {
public:
    /// Empty tables, then Initialize: holds "GlobalReferenceFrame" only.
    GEOMUTIL_API ReferenceFrameDB();
    /// Copies both tables.
    GEOMUTIL_API ReferenceFrameDB(const ReferenceFrameDB& other);
    /// Takes both tables; other is left with two empty tables (no frame at all).
    GEOMUTIL_API ReferenceFrameDB(ReferenceFrameDB&& other) noexcept;
    /// Copies both tables.
    GEOMUTIL_API ReferenceFrameDB& operator=(const ReferenceFrameDB& other);
    /// Takes both tables; other is left with two empty tables.
    GEOMUTIL_API ReferenceFrameDB& operator=(ReferenceFrameDB&& other) noexcept;
    /// Frees both tables.
    GEOMUTIL_API ~ReferenceFrameDB();

    /// Stores the identity transform under "GlobalReferenceFrame", replacing
    /// what was there; other items and aliases are left alone.
    GEOMUTIL_API void Initialize();
    /// Stores t under name, inserting or replacing.
    GEOMUTIL_API void setItem(const std::string& name, Transform<T> t);
    /// Stores Transform<T>(rotation, origin) under name (offset zero).
    GEOMUTIL_API void updateOrAddItem(const std::string& name, const SquareTensor<T, 3>& rotation,
                                      const Vector<T, 3>& origin);
    /// As above with rotation[i][j] the element (i, j); entries past the
    /// third are ignored. Throws std::invalid_argument naming the short
    /// argument if there are fewer than three rows, a row has fewer than
    /// three entries or origin has fewer than three; the registry is then
    /// unchanged.
    GEOMUTIL_API void updateOrAddItem(const std::string& name, const std::vector<std::vector<T>>& rotation,
                                      const std::vector<T>& origin);
    /// Stores the all-zero default Transform<T> (not the identity) under name.
    GEOMUTIL_API void addDefaultItem(const std::string& name);
    /// A copy of the frame of name, following aliases to the end of their
    /// chain. An unknown name (or an alias chain that loops) writes one line
    /// "Out of Range error for key <name>. invalid map<K, T> key" to standard
    /// error and throws std::out_of_range("invalid map<K, T> key").
    GEOMUTIL_API Transform<T> getItem(const std::string& name) const;
    /// Removes the item if present; aliases are not touched.
    GEOMUTIL_API void removeItem(const std::string& name);
    /// Item names in ascending byte order; aliases not included.
    GEOMUTIL_API std::vector<std::string> keys() const;

    /// Makes alias resolve to source (inserting or replacing); neither name
    /// is checked.
    GEOMUTIL_API void setAlias(const std::string& alias, const std::string& source);
    /// Removes the alias if present.
    GEOMUTIL_API void removeAlias(const std::string& alias);
    /// Removes every alias; items are not touched.
    GEOMUTIL_API void clearAliases();

    /// Lists every item ("key: " name, then its Print with a three-space
    /// prefix), a line "Aliases:", then every alias ("alias: " name
    /// "  source: " source) on standard output, each line flushed.
    GEOMUTIL_API void printInfo() const;

    // The three operations below combine the items stored under a and b
    // (item names only, aliases are not followed), with qA, oA and qB, oB
    // their quaternions and origins, MA and MB their rotation matrices.
    // Convention: a frame's item maps global coordinates to the frame's
    // (p_F = M p + origin, v_F = M v; frameFromPose builds it from the
    // frame's pose). The combination is a's map followed by the inverse of
    // b's, so with one of the two names "GlobalReferenceFrame":
    //   (F, "GlobalReferenceFrame")  global coordinates -> F's coordinates,
    //                                what the recipes store as "-frame-F";
    //   ("GlobalReferenceFrame", F)  F's coordinates -> global coordinates,
    //                                what the recipes that compute a global
    //                                array back from its variant use.
    // Between two frames neither of which is the global one, the result is
    // not a change of coordinates from one to the other (the maps do not
    // commute); go through the global frame instead, e.g. for a point given
    // in F's coordinates, transformPositionVector(transformPositionVector(
    // p, "GlobalReferenceFrame", F), G, "GlobalReferenceFrame") gives it in
    // G's coordinates.

    /// The combined transform: quaternion conjugate(qB) * qA (MB^T MA) and
    /// origin oA - oB. With position true its offset is
    /// rotateVector(conjugate(qB), oA - oB), so its transformPositionVector
    /// is w = MB^T (MA v + oA - oB); the recipes ask for
    /// (frame, "GlobalReferenceFrame", true) for position variants. With
    /// position false the offset is a's own item's, and only the rotation is
    /// meant to be used (transformVariable): the recipes ask for
    /// (frame, "GlobalReferenceFrame", false) for vector variants and
    /// ("GlobalReferenceFrame", frame, false) to compute back from them.
    GEOMUTIL_API Transform<T> getVectorTransform(const std::string& a, const std::string& b, bool position);
    /// The position w = MB^T (MA v + oA - oB), rotation first and offset
    /// second, that is getVectorTransform(a, b, true) applied to v: with
    /// b "GlobalReferenceFrame" the a-coordinates of the global point v (the
    /// value a "centroid-frame-" + a variant holds for a centroid v), with a
    /// "GlobalReferenceFrame" the global point whose b-coordinates are v.
    /// v itself if a == b (then no name is looked up).
    GEOMUTIL_API Vector<T, 3> transformPositionVector(const Vector<T, 3>& v, const std::string& a,
                                                      const std::string& b) const;
    /// The direction MB^T MA v, rotated once by conjugate(qB) * qA; origins
    /// and offsets take no part. With b "GlobalReferenceFrame" the
    /// a-components of the global direction v (what a vector variant holds),
    /// with a "GlobalReferenceFrame" the global components of the direction
    /// whose b-components are v. v itself if a == b (no lookup).
    GEOMUTIL_API Vector<T, 3> transformVariable(const Vector<T, 3>& v, const std::string& a,
                                                const std::string& b) const;

    /// Stores `motion` as the motion of the frame `name` (an item's own name:
    /// aliases are not followed), replacing any motion it had, and gives the
    /// frame a new motion revision. The frame's transform is left alone, and
    /// a later change of the transform keeps the motion; removeItem drops it.
    /// Throws std::out_of_range("ReferenceFrameDB::setMotion: frame \"" +
    /// name + "\" is not registered") when name is not an item; the registry
    /// is then unchanged.
    GEOMUTIL_API void setMotion(const std::string& name, const FrameMotion<T>& motion);
    /// Sets the frame `name` at rest: drops its motion, and its motion
    /// revision becomes 0. Does nothing when the frame has no motion or is
    /// not registered.
    GEOMUTIL_API void removeMotion(const std::string& name);
    /// The motion of the frame `name` (an item's own name), or the motion at
    /// rest (FrameMotion<T>{}) when none was set. Throws
    /// std::out_of_range("ReferenceFrameDB::getMotion: frame \"" + name +
    /// "\" is not registered") when name is not an item.
    GEOMUTIL_API FrameMotion<T> getMotion(const std::string& name) const;
    /// Whether a motion is set for the item `name`; false for a name that is
    /// not an item.
    GEOMUTIL_API bool hasMotion(const std::string& name) const;

    /// The revision of the current transform of the item `name`: a number
    /// drawn from one process-wide sequence by every change of that
    /// transform, so that two equal non-zero revisions (of any frames, in
    /// any registries of either kind) stand for the same stored transform.
    /// 0 when name is not an item. Copies of a registry keep their frames'
    /// revisions; a moved-from registry has none.
    GEOMUTIL_API std::uint64_t poseRevision(const std::string& name) const;
    /// The revision of the current motion of the item `name`, drawn from the
    /// same sequence by setMotion; 0 when name is not an item or has no
    /// motion. A change of the transform alone leaves it as it is.
    GEOMUTIL_API std::uint64_t motionRevision(const std::string& name) const;

private:
    std::map<std::string, Transform<T>> items;
    std::map<std::string, std::string> aliases;
};

/// The process-wide registry of the scalar kind T: created with
/// "GlobalReferenceFrame" on the first call (concurrent first calls are safe
/// and create one registry), never destroyed. The two kinds are independent.
template <class T>
GEOMUTIL_API ReferenceFrameDB<T>* getReferenceFrameDB();

extern template class ReferenceFrameDB<double>;
extern template class ReferenceFrameDB<Tangent<double, 2>>;
/// The registry of doubles, compiled in the library.
extern template ReferenceFrameDB<double>* getReferenceFrameDB<double>();
/// The registry of the tangent kind, compiled in the library.
extern template ReferenceFrameDB<Tangent<double, 2>>* getReferenceFrameDB<Tangent<double, 2>>();

}  // namespace geomutil
