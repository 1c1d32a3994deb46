// The name of the identity frame every frame registry starts with, shared by
// the registry and by the recipe functions that map to and from it.
#pragma once

#include <string>

namespace geomutil::internal {

/// "GlobalReferenceFrame". A literal, not a std::string object: the library
/// runs no static constructors.
inline constexpr const char* globalFrameName = "GlobalReferenceFrame";

/// The same name as a std::string, for the registry calls that take one: the
/// name is longer than the short-string buffer, so a temporary made from the
/// literal would allocate on every recompute. Made on first use; it lives as
/// long as the registries do (GlobalFrameName.cpp).
const std::string& globalFrameNameText();

}  // namespace geomutil::internal
