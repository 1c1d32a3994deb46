/// @file
/// Transformation recipes: declaring frame variants of a mesh's arrays.
///
/// The setters below only declare. For each frame they are given they store,
/// in a zone's "recipe" directory, the function that computes an array such as
/// "centroid-frame-rotor" from its global-frame source, and they write the
/// array's entry in the variable catalogue under "/Variables". Nothing is
/// computed until the host reads the array with getComputedArray
/// (<Kernel/Containers/ComputedArray.h>); the stored function then maps every
/// element of the source through the frame registry's transform
/// (geomutil::getReferenceFrameDB<double>()).
///
/// Names used throughout:
/// - the frame variant of an array S for the frame F is the array of the same
///   zone named S + "-frame-" + F;
/// - the catalogue entry of the array V of the zone Z is the directory
///   "/Variables" + Z + "/" + V (Z is an absolute path, so no separator is
///   inserted after "/Variables");
/// - a variable is complex exactly when its "DataType" item holds "Complex";
///   its elements are then Vector<std::complex<double>,3>, else
///   Vector<double,3>.
///
/// A computed variant is recomputed when its source changes (a newer stamp,
/// Database::touch), when its recipe item is renewed, and when its frame
/// moves: a change of that frame (or of "GlobalReferenceFrame") in either
/// process-wide registry, by setItem, updateOrAddItem, addDefaultItem or
/// removeItem, renews the recipe items of the variants computed with it, so
/// their next read computes them again; nothing needs renewing by hand (a
/// host that still renews them gets the same arrays). Alias changes and a
/// frame's motion change no variant and are not tracked
/// (ReferenceFrameDB.h).
///
/// Frame names are not looked up while declaring: a frame that is not
/// registered (or an alias instead of a frame's own name) shows when the array
/// is read. Errors are the database's exceptions (<Kernel/Containers/
/// DatabaseErrors.h>); nothing is rolled back, so writes made before an error
/// stay. Only the double instances exist.
#pragma once

#include <GeomUtil/Export.h>

#include <map>
#include <string>
#include <vector>

namespace geomutil {

/// Frame name -> names of the zone's variables declared for that frame.
/// Walked in key order, each list in its stored order.
using FrameVariables = std::map<std::string, std::vector<std::string>>;

}  // namespace geomutil

// The setters are the host's entry points and live in the global namespace.

/// Declares the frame variants of the cell zone at the absolute path `zone`.
///
/// For each frame F of `toFrameVariables`: "centroid-frame-" + F, and for each
/// listed variable S the variant S + "-frame-" + F (catalogued with S's type
/// description). For each frame F of `fromFrameVariables` and each listed S:
/// S itself is from then on computed back from S + "-frame-" + F.
/// The same maps are then handed to every face zone of "/face-zones" whose
/// "neighbor0" is exactly `zone`, and to the zone's "solver-node-zone".
/// Throws Database::NotFound when "/face-zones", a listed face zone's
/// "neighbor0", the zone's "solver-node-zone" or a listed variable's
/// catalogue items are missing; Database::WrongType for items of another type.
template <class T>
void setCellZoneTransformationRecipes(const std::string& zone, const geomutil::FrameVariables& toFrameVariables,
                                      const geomutil::FrameVariables& fromFrameVariables);

/// Declares the frame variants of the face zone at the absolute path `zone`.
///
/// For each frame F of `toFrameVariables`: the variants of "centroid",
/// "area", "nVector" and "fe-area", then those of the listed variables. For
/// each frame F of `fromFrameVariables`: the listed variables are computed
/// back from their variants, and "fe-area-frame-" + F gets its recipe (but no
/// catalogue entry of its own). When the zone has a "solver-node-zone" item,
/// that zone receives the same declarations. Throws as the cell setter.
template <class T>
void setFaceZoneTransformationRecipes(const std::string& zone, const geomutil::FrameVariables& toFrameVariables,
                                      const geomutil::FrameVariables& fromFrameVariables);

/// Declares "node-coord-frame-" + F for every frame F of `frames` (in order)
/// in every node zone listed in "/node-zones". Without a "/node-zones" item
/// nothing is written. Throws Database::WrongType when "/node-zones" is not a
/// std::vector<std::string> item.
template <class T>
void setNodeZonesTransformationRecipes(const std::vector<std::string>& frames);

/// The cell setter, compiled in the library for double (the only kind).
extern template GEOMUTIL_API void setCellZoneTransformationRecipes<double>(const std::string&, const geomutil::FrameVariables&,
                                                                           const geomutil::FrameVariables&);
/// The face setter, compiled in the library for double (the only kind).
extern template GEOMUTIL_API void setFaceZoneTransformationRecipes<double>(const std::string&, const geomutil::FrameVariables&,
                                                                           const geomutil::FrameVariables&);
/// The node-zone setter, compiled in the library for double (the only kind).
extern template GEOMUTIL_API void setNodeZonesTransformationRecipes<double>(const std::vector<std::string>&);

