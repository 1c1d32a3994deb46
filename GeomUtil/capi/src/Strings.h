// gu_strings: a list of texts handed to the host, which releases it.
#pragma once

#include <GeomUtil/geomutil_c.h>

#include <memory>
#include <string>
#include <vector>

struct gu_strings {
    std::vector<std::string> texts;
};

namespace geomutil::capi {

/// Hands `texts` to the host as a new list in *out; *out is set only when
/// the list was made.
void handOver(std::vector<std::string>&& texts, gu_strings** out);

/// The texts a C array of n nul-terminated texts holds; throws
/// std::invalid_argument naming `call` for a null entry.
std::vector<std::string> textsOf(const char* call, const char* const* values, std::size_t n);

}  // namespace geomutil::capi
