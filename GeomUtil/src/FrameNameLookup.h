// Name lookup shared by both scalar kinds of ReferenceFrameDB: the alias walk
// and the missing-key report work on names only, so they are compiled once
// here instead of once per kind.
#pragma once

#include <map>
#include <string>

namespace geomutil::internal {

/// Alias table: alias name to source name.
using AliasTable = std::map<std::string, std::string>;

/// End of an alias chain: the first name that is not an alias, or, when the
/// chain loops, the first name met a second time.
struct ResolvedName {
    const std::string* name;
    bool loops;
};

/// Follows aliases from name to the end of their chain; always terminates.
ResolvedName resolveAlias(const AliasTable& aliases, const std::string& name);

/// The lookup error's own text, not the standard library's.
inline constexpr const char* invalidKeyText = "invalid map<K, T> key";

/// Throws std::out_of_range("invalid map<K, T> key").
[[noreturn]] void throwInvalidKey();

/// Writes "Out of Range error for key <name>. invalid map<K, T> key" and a
/// newline to standard error, flushes, then throws as throwInvalidKey does.
[[noreturn]] void reportMissingKey(const std::string& name);

}  // namespace geomutil::internal
