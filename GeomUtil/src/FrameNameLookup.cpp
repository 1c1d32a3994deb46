// Alias walk and missing-key report of the frame registry.
#include "FrameNameLookup.h"

#include <Runtime/StandardStreams.h>

#include <set>
#include <stdexcept>
#include <string_view>

namespace geomutil::internal {

ResolvedName resolveAlias(const AliasTable& aliases, const std::string& name) {
    // A chain without a loop visits each alias at most once, so more hops
    // than there are aliases prove a loop; only then pay for a visited set.
    const std::string* current = &name;
    for (std::size_t hops = 0; hops <= aliases.size(); ++hops) {
        const auto it = aliases.find(*current);
        if (it == aliases.end()) return {current, false};
        current = &it->second;
    }
    // Every name on a looping chain is an alias, so find always succeeds.
    std::set<std::string_view> seen;
    current = &name;
    while (seen.insert(*current).second) current = &aliases.find(*current)->second;
    return {current, true};
}

void throwInvalidKey() {
    throw std::out_of_range(invalidKeyText);
}

void reportMissingKey(const std::string& name) {
    runtime::standardError() << "Out of Range error for key " << name << ". " << invalidKeyText << std::endl;
    throwInvalidKey();
}

}  // namespace geomutil::internal
