// geomutil::ReferenceFrameDB<T>: the registry of named reference frames.
//
// Each frame name maps to the Transform<T> describing the frame; a separate
// table maps alias names to source names. Both tables are ordered by byte-wise
// comparison of the names, which are compared exactly (case-sensitive, any
// bytes, the empty name included). A fresh registry holds the identity frame
// "GlobalReferenceFrame", which is otherwise an ordinary item.
//
// getItem follows aliases (an alias wins over an item of the same name); the
// frame-to-frame operations look names up in the item table only. Unknown
// names throw std::out_of_range("invalid map<K, T> key").
//
// Tracking. Every change of a frame's transform (setItem, updateOrAddItem,
// addDefaultItem, removeItem of an item, Initialize for
// "GlobalReferenceFrame", and assignment of a whole registry) gives that
// frame a new pose revision; every change of its motion (setMotion,
// removeMotion, removeItem of a moving frame) a new motion revision. A change
// of a process-wide registry (getReferenceFrameDB<T>()) also marks the
// computed arrays that were mapped with the frame as out of date, so that
// their next read computes them again (TransformationRecipes.h): their
// recipe items' stamps are renewed, which makes this a change of the store
// as well. Alias operations change no frame and are not tracked.
//
// Layout. An object holds the two tables and nothing else; the motions and
// revisions of its frames are kept by the library beside it, and copies,
// moves and assignments carry them with the frames.
//
// Thread safety: const operations (getItem, keys, transformPositionVector,
// transformVariable, getMotion, hasMotion and the revisions) and
// getVectorTransform, which only reads, may run on
// any number of threads at once, as may getReferenceFrameDB<T>() itself.
// Operations that change a registry (setItem, updateOrAddItem, setAlias,
// removeItem, setMotion and the rest) must not run concurrently with any
// other operation on it, nor, for a process-wide registry, with any use of
// the store. Recipes read the registry while arrays are evaluated,
// which happens on one thread at a time (Kernel/Containers/ComputedArray.h).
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

    /// The transform from frame a to frame b (items only, no aliases): its
    /// quaternion is conjugate(qB) * qA and its origin oA - oB. With position
    /// false the offset is a's own; with position true it becomes
    /// rotateVector(conjugate(qB), oA - oB), so transformPositionVector of the
    /// result carries positions from a to b with translation.
    GEOMUTIL_API Transform<T> getVectorTransform(const std::string& a, const std::string& b, bool position);
    /// v mapped as a position from frame a to frame b; v itself if a == b
    /// (then no name is looked up).
    GEOMUTIL_API Vector<T, 3> transformPositionVector(const Vector<T, 3>& v, const std::string& a,
                                                      const std::string& b) const;
    /// v rotated from frame a to frame b; v itself if a == b (no lookup).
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
extern template ReferenceFrameDB<double>* getReferenceFrameDB<double>();
extern template ReferenceFrameDB<Tangent<double, 2>>* getReferenceFrameDB<Tangent<double, 2>>();

}  // namespace geomutil
