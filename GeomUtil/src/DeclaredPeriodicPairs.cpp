// The table of declared periodic pairs.
#include "DeclaredPeriodicPairs.h"

#include <map>
#include <mutex>

namespace geomutil::internal {
namespace {

struct PairTable {
    std::mutex lock;
    std::map<std::string, PeriodicPair> pairs;
};

// Never destroyed: recipes may still read it from code that runs at exit,
// as they read the registries.
PairTable& table() {
    static PairTable* const t = new PairTable;
    return *t;
}

}  // namespace

void recordPeriodicPair(const PeriodicPair& pair) {
    PairTable& t = table();
    const std::lock_guard<std::mutex> guard(t.lock);
    t.pairs.insert_or_assign(pair.name, pair);
}

std::optional<PeriodicPair> declaredPeriodicPair(const std::string& name) {
    PairTable& t = table();
    const std::lock_guard<std::mutex> guard(t.lock);
    const auto found = t.pairs.find(name);
    if (found == t.pairs.end()) return std::nullopt;
    return found->second;
}

}  // namespace geomutil::internal
