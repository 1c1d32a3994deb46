// The name of the identity frame every frame registry starts with, shared by
// the registry and by the recipe functions that map to and from it.
#pragma once

#include <new>
#include <string>

namespace geomutil::internal {

/// "GlobalReferenceFrame". A literal, not a std::string object: the library
/// runs no static constructors.
inline constexpr const char* globalFrameName = "GlobalReferenceFrame";

/// The same name as a std::string, for the registry calls that take one: the
/// name is longer than the short-string buffer, so a temporary made from the
/// literal would allocate on every recompute. Made on first use and never
/// destroyed, so that code running at exit may still map to the frame.
inline const std::string& globalFrameNameText() {
    alignas(std::string) static unsigned char storage[sizeof(std::string)];
    static const std::string* const text = ::new (static_cast<void*>(storage)) std::string(globalFrameName);
    return *text;
}

}  // namespace geomutil::internal
