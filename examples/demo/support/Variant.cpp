// Description of a declared array from the catalogue.
#include "support/Variant.h"

#include "HostVariables.h"

#include <Kernel/Kernel.h>

#include <algorithm>

namespace demo {

Variant describeVariant(const Zone& zone, const std::string& name) {
    Database entry("/Variables" + zone.path + "/" + name);
    Variant variant;
    variant.zone = &zone;
    variant.name = name;
    variant.source = entry.find<std::string>("ReferenceSourceVariable");
    variant.frame = entry.find<std::string>("ReferenceFrame");

    const std::vector<Geometric> geometry = zone.geometricArrays();
    const auto which = std::find_if(geometry.begin(), geometry.end(),
                                    [&](Geometric g) { return variant.source == arrayName(g); });
    if (which != geometry.end()) variant.geometric = *which;

    // The host keeps its variables under their own names in the global
    // frame; a recipe for one of those names computes it back from the frame.
    const std::vector<HostVariable>& variables = hostVariables();
    variant.fromFrame = std::any_of(variables.begin(), variables.end(),
                                    [&](const HostVariable& v) { return v.name == name; });

    if (entry.find<std::string>("DataType") == "Complex") variant.kind = VariantKind::Complex;
    else if (variant.geometric && isPosition(*variant.geometric)) variant.kind = VariantKind::Position;
    return variant;
}

std::uint64_t elementCount(const std::vector<Variant>& variants) {
    std::uint64_t elements = 0;
    for (const Variant& v : variants) elements += v.zone->size();
    return elements;
}

}  // namespace demo
