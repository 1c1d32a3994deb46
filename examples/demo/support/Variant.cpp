// Description of a declared array from the catalogue.
#include "support/Variant.h"

#include "HostVariables.h"

#include <Kernel/Kernel.h>

#include <algorithm>

namespace demo {
namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The kinematic arrays of the frame F are named after it: "grid-velocity-of-"
// F, "centrifugal-of-" F, "euler-of-" F, U "-relative-to-" F and U
// "-coriolis-of-" F, each also with "-frame-" F after it for the same
// vectors in F's components.
void describeKinematic(Variant& variant) {
    const std::string& f = variant.frame;
    std::string base = variant.name;
    if (endsWith(base, "-frame-" + f)) {
        variant.inFrame = true;
        base.resize(base.size() - ("-frame-" + f).size());
    }
    const auto velocityBefore = [&](const std::string& end, Kinematic kind) {
        if (!endsWith(base, end) || base.size() == end.size()) return false;
        variant.kinematic = kind;
        variant.velocity = base.substr(0, base.size() - end.size());
        return true;
    };
    if (base == "grid-velocity-of-" + f) variant.kinematic = Kinematic::GridVelocity;
    else if (base == "centrifugal-of-" + f) variant.kinematic = Kinematic::Centrifugal;
    else if (base == "euler-of-" + f) variant.kinematic = Kinematic::Euler;
    else if (!velocityBefore("-relative-to-" + f, Kinematic::RelativeVelocity))
        velocityBefore("-coriolis-of-" + f, Kinematic::Coriolis);
    if (!variant.kinematic) variant.inFrame = false;
}

}  // namespace

Variant describeVariant(const Zone& zone, const std::string& name) {
    Database entry("/Variables" + zone.path + "/" + name);
    Variant variant;
    variant.zone = &zone;
    variant.name = name;
    variant.source = entry.find<std::string>("ReferenceSourceVariable");
    variant.frame = entry.find<std::string>("ReferenceFrame");

    describeKinematic(variant);
    if (variant.kinematic) {
        if (entry.find<std::string>("DataType") == "Complex") variant.kind = VariantKind::Complex;
        return variant;
    }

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
