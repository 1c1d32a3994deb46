/// @file
/// geomutil::FrameNotRegistered: a recipe met a frame the registry lacks.
///
/// The registry's own failure is std::out_of_range("invalid map<K, T> key"),
/// which names no frame. When a recipe function meets it while computing a
/// variant, it throws this kind instead: a std::out_of_range with exactly the
/// same what(), so every handler written for the registry's error still
/// catches it and sees the same text, and which also says which frame, which
/// variant of which zone, and what the host can do about it.
#pragma once

#include <GeomUtil/Export.h>

#include <stdexcept>
#include <string>

namespace geomutil {

/// A frame named by a variant's catalogue entry is not in the `double`
/// registry. what() is the registry's text, "invalid map<K, T> key".
class GEOMUTIL_API FrameNotRegistered : public std::out_of_range {
public:
    /// The frame `frame`, missing while the variant `variant` of the zone
    /// directory `zone` was computed.
    FrameNotRegistered(const std::string& frame, const std::string& zone, const std::string& variant);
    /// Out of line: one type identity for every module that catches it.
    ~FrameNotRegistered() override;

    /// The missing frame's name, as the registry was asked for it.
    const std::string& frame() const noexcept { return _frame; }
    /// The zone directory of the variant, such as "/mesh/cells/rotor".
    const std::string& zone() const noexcept { return _zone; }
    /// The variant being computed, such as "centroid-frame-rotor".
    const std::string& variant() const noexcept { return _variant; }
    /// A sentence naming the frame, the variant, the catalogue item that
    /// names the frame, and the fix.
    const std::string& advice() const noexcept { return _advice; }

private:
    std::string _frame;
    std::string _zone;
    std::string _variant;
    std::string _advice;
};

}  // namespace geomutil
