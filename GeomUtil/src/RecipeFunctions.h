// The recipe functions of frame variants (internal to the recipes).
//
// Each computes one array of a zone on demand. The setters store pointers to
// them in the zone's "recipe" directory; getComputedArray calls the stored
// function with the zone's path and the array's name when the array is
// missing or out of date. A function reads the array's catalogue entry
// ("ReferenceSourceVariable", then "ReferenceFrame"), asks the double frame
// registry once for the transform between that frame and
// "GlobalReferenceFrame", reads the source array through getComputedArray
// (so a stale computed source is computed first), maps every element into
// the target and renews the target's stamp once. Vectors are rotated by the
// transform itself, tensors T as R T R^T with R = rotationMatrixOf of it.
//
// On any error (missing catalogue item, unregistered frame or alias,
// uncomputable source, element count mismatch) the exception passes to the
// caller before any element or stamp of the target is written.
#pragma once

#include <string>

namespace geomutil::internal {

/// The two directions of a frame variant: into "ReferenceFrame" (the variant
/// is computed from its global-frame source), or back from it (the global
/// array is computed from its variant).
enum class Direction { toFrame, fromFrame };

/// Positions (rotation and offset) into "ReferenceFrame"; the element count
/// is the zone's "size" item (created holding 0 when missing), so a variant
/// of another length is refused with Database::LengthError. With a count of
/// 0 nothing is mapped, any target length is accepted and only the stamp is
/// renewed. Stored for the "centroid-frame-" and "node-coord-frame-" variants.
void transformPositionsToFrame(const std::string& zone, const std::string& name);

/// Real vectors (rotation only) into "ReferenceFrame"; the element count is
/// the target's own. Stored for "area-frame-", "nVector-frame-",
/// "fe-area-frame-" and the variants of real variables.
void transformVectorsToFrame(const std::string& zone, const std::string& name);

/// Complex vectors (real and imaginary parts rotated apart) into
/// "ReferenceFrame"; stored for the variants of complex variables.
void transformComplexVectorsToFrame(const std::string& zone, const std::string& name);

/// Real vectors back from "ReferenceFrame" to the global frame; stored for
/// real variables computed back from their variants.
void transformVectorsFromFrame(const std::string& zone, const std::string& name);

/// Complex vectors back from "ReferenceFrame" to the global frame.
void transformComplexVectorsFromFrame(const std::string& zone, const std::string& name);

/// 3x3 tensors (SquareTensor<double,3>, row by row) into "ReferenceFrame" as
/// R T R^T; the element count is the target's own. Stored for the variants
/// of variables whose "TensorType" is "Tensor".
void transformTensorsToFrame(const std::string& zone, const std::string& name);

/// Complex 3x3 tensors into "ReferenceFrame", real and imaginary parts
/// rotated apart.
void transformComplexTensorsToFrame(const std::string& zone, const std::string& name);

/// Symmetric tensors (SymmTensor<double,3>: xx, xy, xz, yy, yz, zz) into
/// "ReferenceFrame"; for "TensorType" "SymmTensor".
void transformSymmTensorsToFrame(const std::string& zone, const std::string& name);

/// Complex symmetric tensors into "ReferenceFrame".
void transformComplexSymmTensorsToFrame(const std::string& zone, const std::string& name);

/// 3x3 tensors back from "ReferenceFrame" to the global frame, with R^T
/// where the way in takes R (exactly its transpose).
void transformTensorsFromFrame(const std::string& zone, const std::string& name);

/// Complex 3x3 tensors back from "ReferenceFrame".
void transformComplexTensorsFromFrame(const std::string& zone, const std::string& name);

/// Symmetric tensors back from "ReferenceFrame".
void transformSymmTensorsFromFrame(const std::string& zone, const std::string& name);

/// Complex symmetric tensors back from "ReferenceFrame".
void transformComplexSymmTensorsFromFrame(const std::string& zone, const std::string& name);

}  // namespace geomutil::internal
