// Catalogue entries of frame variants (internal to the recipes).
//
// The variable catalogue is the tree under "/Variables": the entry of the
// array V of the zone Z is "/Variables" + Z + "/" + V, holding the string
// items "TensorType", "DataType", "QuantityType" (the type description), an
// optional int "HarmonicIndex", and for computed arrays "ReferenceFrame" and
// "ReferenceSourceVariable", which the recipe functions read.
#pragma once

#include <string>

namespace geomutil::internal {

/// The seven characters between an array's name and a frame's name.
inline constexpr const char* frameInfix = "-frame-";

/// The frame variant name of `source` for `frame`: source + "-frame-" + frame.
std::string frameVariantName(const std::string& source, const std::string& frame);

/// The catalogue directory of `zone`: "/Variables" + zone.
std::string catalogueDirectory(const std::string& zone);

/// The catalogue entry of the array `name` of `zone`: "/Variables" + zone +
/// "/" + name (plain concatenation; `zone` is absolute).
std::string catalogueEntry(const std::string& zone, const std::string& name);

/// The complex rule: true exactly when `dataType` is "Complex" (same length,
/// same bytes). "complex", "Complex " and everything else count as real.
bool isComplexDataType(const std::string& dataType);

/// What one element of a variable is, by its "TensorType": a 3x3 tensor for
/// "Tensor" (nine components, row by row), a symmetric tensor for
/// "SymmTensor" (xx, xy, xz, yy, yz, zz), compared byte for byte; a vector
/// for "Vector" and every other text, as before tensors were known.
enum class ElementShape { vector, tensor, symmTensor };

/// The shape rule above.
ElementShape elementShapeOf(const std::string& tensorType);

/// Writes the entry of the frame variant of the geometric array `source` of
/// `zone` for `frame`, creating every missing directory: "TensorType"
/// "Vector", "DataType" "Real", "QuantityType" "Unspecified",
/// "ReferenceFrame" `frame`, "ReferenceSourceVariable" `source`, in that
/// order. Other items of the entry are left alone.
void setFrameVariableMetadata(const std::string& zone, const std::string& source, const std::string& frame);

/// Gives the entry at `targetPath` (created with its parents) the type
/// description of the entry at `sourcePath`: "TensorType", "DataType",
/// "QuantityType", and "HarmonicIndex" when the source has one (a target's
/// own "HarmonicIndex" is kept otherwise). Reference items are not copied.
/// Throws Database::NotFound for a missing source item and
/// Database::WrongType for an item of another type; items copied before the
/// failing one keep their new values.
void copyVariableMetadata(const std::string& sourcePath, const std::string& targetPath);

}  // namespace geomutil::internal
