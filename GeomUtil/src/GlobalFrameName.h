// The name of the identity frame every frame registry starts with, shared by
// the registry and by the recipe functions that map to and from it.
#pragma once

namespace geomutil::internal {

/// "GlobalReferenceFrame". A literal, not a std::string object: the library
/// runs no static constructors.
inline constexpr const char* globalFrameName = "GlobalReferenceFrame";

}  // namespace geomutil::internal
