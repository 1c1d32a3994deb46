/// @file
/// Kinematic recipes: the velocities and accelerations of moving frames,
/// computed on demand like the frame variants (TransformationRecipes.h).
///
/// A frame F of the double registry may move (FrameMotion.h,
/// ReferenceFrameDB<double>::setMotion): it turns with the angular velocity
/// Omega about an axis through the centre c and translates with V (none:
/// zero). A point fixed in F at the global position x moves with the grid
/// velocity Omega x (x - c) + V. The setters below declare, for a zone and
/// each frame, the arrays a rotating-zone solver needs of that motion:
///
/// | array (in the zone)                       | value                                  | elements |
/// |-------------------------------------------|----------------------------------------|----------|
/// | "grid-velocity-of-" F                     | Omega x (x - c) + V                    | real |
/// | U "-relative-to-" F                       | w = U - (Omega x (x - c) + V)          | as U |
/// | U, declared absolute                      | U = w + (Omega x (x - c) + V), from U "-relative-to-" F | as U |
/// | U "-coriolis-of-" F                       | 2 Omega x w                            | as U |
/// | "centrifugal-of-" F                       | Omega x (Omega x (x - c))              | real |
/// | "euler-of-" F                             | dOmega/dt x (x - c); zeros without dOmega/dt | real |
/// | phi "-relative-to-" F (face zones)        | phi - (Omega x (x_f - c) + V) . S_f     | double |
///
/// x is the zone's "centroid" (cell and face zones) or "node-coord" (node and
/// solver node zones), in global coordinates; x_f and S_f are a face zone's
/// "centroid" and "area" (the area vector). Every value is in global
/// components. Each vector array A of the table except an absolute U also gets its
/// frame variant A + "-frame-" + F: the same vectors in F's components,
/// mapped with F's rotation exactly as the frame variants of real and complex
/// variables are. For a complex (harmonic) U only the mean part, with
/// "HarmonicIndex" 0 or none, gets the frame velocity, on its real parts: a
/// rigid rotation at steady Omega adds only to the time mean of a velocity,
/// so a higher harmonic is the same in both frames (w = U). The Coriolis term
/// of a complex U is taken of the real and the imaginary parts apart.
///
/// Catalogue entries ("/Variables" + zone + "/" + array):
/// - "grid-velocity-of-" F: "TensorType" "Vector", "DataType" "Real",
///   "QuantityType" "Velocity"; "centrifugal-of-" F and "euler-of-" F the
///   same with "QuantityType" "Acceleration". "ReferenceFrame" F (whose
///   motion is used), "ReferenceSourceVariable" the positions ("centroid" or
///   "node-coord").
/// - U "-relative-to-" F and U "-coriolis-of-" F: U's type description
///   (with its "HarmonicIndex" when it has one), "ReferenceFrame" F,
///   "ReferenceSourceVariable" U and U "-relative-to-" F respectively (a
///   Coriolis term is computed from the relative velocity, which is declared
///   with it).
/// - phi "-relative-to-" F: phi's type description, "ReferenceFrame" F,
///   "ReferenceSourceVariable" phi. A flux is a scalar, the same in every
///   frame: it has no "-frame-" variant.
/// - an absolute U: U's own entry gets "ReferenceFrame" F and
///   "ReferenceSourceVariable" U "-relative-to-" F; the relative velocity's
///   entry gets U's type description only (it is the host's array).
/// - every frame variant: as any variant of a variable, the type description
///   of its source, "ReferenceFrame" F, "ReferenceSourceVariable" its source.
///
/// Recomputation: an array is computed again on its next read when its
/// positions or velocity change, when F's motion changes (setMotion,
/// removeMotion, and what drops or replaces a motion), and, for the frame
/// variants only, when F's transform changes. A change of the motion of F
/// recomputes the arrays of F and nothing else; a change of F's transform
/// recomputes only what is mapped with it. Nothing needs renewing by hand.
///
/// As for the frame variants, nothing is looked up while declaring: a frame
/// that is not registered shows when an array is read (FrameNotRegistered,
/// FrameErrors.h), and the database's errors pass to the host with whatever
/// was written before them. Arrays are read with the element type of their
/// table row: `getComputedArray<Vector<double,3>>`,
/// `getComputedArray<Vector<std::complex<double>,3>>` or, for a flux (the
/// kernel's `Array<double>`), `getComputedArray<double>`. Only the double
/// instances exist.
#pragma once

#include <GeomUtil/Export.h>

#include <map>
#include <string>
#include <vector>

namespace geomutil {

/// What one zone needs of one frame's motion.
struct KinematicVariables {
    /// "grid-velocity-of-" F and its "-frame-" F variant.
    bool gridVelocity = false;
    /// "centrifugal-of-" F and its "-frame-" F variant.
    bool centrifugal = false;
    /// "euler-of-" F and its "-frame-" F variant.
    bool euler = false;
    /// Velocities U: U "-relative-to-" F and its "-frame-" F variant.
    std::vector<std::string> relativeVelocities;
    /// Velocities U: U "-coriolis-of-" F and its "-frame-" F variant, with
    /// U "-relative-to-" F (and its variant) that they are computed from.
    std::vector<std::string> coriolis;
    /// Velocities U computed back from the host's U "-relative-to-" F.
    std::vector<std::string> absoluteVelocities;
    /// Face zones: real scalar fluxes phi (`Array<double>`), phi
    /// "-relative-to-" F. Other zones ignore them; the cell setter hands them
    /// on to its face zones with the rest.
    std::vector<std::string> relativeFluxes;
};

/// Frame name -> what is needed of that frame's motion. Walked in key order.
using FrameKinematics = std::map<std::string, KinematicVariables>;

}  // namespace geomutil

// The setters are the host's entry points and live in the global namespace,
// beside the frame-variant setters.

/// Declares the kinematic arrays of the cell zone at the absolute path
/// `zone` (positions "centroid"), for each frame of `kinematics`. As the
/// frame-variant setter does, it then hands the same declarations to every
/// face zone of "/face-zones" whose "neighbor0" is exactly `zone`, and to the
/// zone's "solver-node-zone" (positions "node-coord"); the listed velocities
/// must be catalogued in those zones too. Throws Database::NotFound when
/// "/face-zones", a face zone's "neighbor0", the zone's "solver-node-zone" or
/// a listed velocity's type items are missing, Database::WrongType for an
/// item of another type.
template <class T>
void setCellZoneKinematicsRecipes(const std::string& zone, const geomutil::FrameKinematics& kinematics);

/// Declares the kinematic arrays of the face zone at the absolute path
/// `zone` (positions "centroid", the face centres), and those of its
/// "solver-node-zone" when it has one. Throws as the cell setter.
template <class T>
void setFaceZoneKinematicsRecipes(const std::string& zone, const geomutil::FrameKinematics& kinematics);

/// Declares the kinematic arrays (positions "node-coord") of every node zone
/// listed in "/node-zones"; without that item nothing is written. Throws as
/// the cell setter, and Database::WrongType when "/node-zones" is not a
/// std::vector<std::string> item. Solver node zones receive the
/// declarations of their cell and face zones from those setters.
template <class T>
void setNodeZonesKinematicsRecipes(const geomutil::FrameKinematics& kinematics);

/// The cell setter, compiled in the library for double (the only kind).
extern template GEOMUTIL_API void setCellZoneKinematicsRecipes<double>(const std::string&,
                                                                       const geomutil::FrameKinematics&);
/// The face setter, compiled in the library for double (the only kind).
extern template GEOMUTIL_API void setFaceZoneKinematicsRecipes<double>(const std::string&,
                                                                       const geomutil::FrameKinematics&);
/// The node-zone setter, compiled in the library for double (the only kind).
extern template GEOMUTIL_API void setNodeZonesKinematicsRecipes<double>(const geomutil::FrameKinematics&);
