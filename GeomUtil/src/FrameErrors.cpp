// The recipes' report of a frame missing from the registry.
#include <GeomUtil/FrameErrors.h>

#include "FrameNameLookup.h"
#include "GlobalFrameName.h"

namespace geomutil {

FrameNotRegistered::FrameNotRegistered(const std::string& frame, const std::string& zone, const std::string& variant)
    : std::out_of_range(internal::invalidKeyText), _frame(frame), _zone(zone), _variant(variant) {
    const std::string entry = "/Variables" + zone + "/" + variant;
    if (frame == internal::globalFrameName) {
        _advice = "frame \"" + frame + "\" is not registered: the variant " + variant + " of zone " + zone +
                  " maps from or to it, and it was removed from getReferenceFrameDB<double>(); call Initialize() "
                  "on the registry to restore it";
    } else {
        _advice = "frame \"" + frame + "\" is not registered: the variant " + variant + " of zone " + zone +
                  " names it in " + entry + "/ReferenceFrame; register it in getReferenceFrameDB<double>() with "
                  "updateOrAddItem or setItem before the variant is read, or declare the recipes with a registered "
                  "frame's own name (recipes do not follow aliases)";
    }
}

FrameNotRegistered::~FrameNotRegistered() = default;

}  // namespace geomutil
