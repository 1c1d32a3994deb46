// Lists of texts across the boundary.
#include "Strings.h"

#include <stdexcept>
#include <utility>

namespace geomutil::capi {

// Text lists cross to the host as heap objects that it reads by index and must release, and arrays
// of C texts are copied into vectors for the calls that store them.
void handOver(std::vector<std::string>&& texts, gu_strings** out) {
    auto list = std::make_unique<gu_strings>();
    list->texts = std::move(texts);
    *out = list.release();
}

std::vector<std::string> textsOf(const char* call, const char* const* values, std::size_t n) {
    std::vector<std::string> texts;
    texts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (values[i] == nullptr)
            throw std::invalid_argument(std::string(call) + ": entry " + std::to_string(i) + " is null");
        texts.emplace_back(values[i]);
    }
    return texts;
}

}  // namespace geomutil::capi

extern "C" {

size_t gu_strings_count(const gu_strings* list) { return list ? list->texts.size() : 0; }

// The text belongs to the list and is gone after gu_strings_release. An index at or past the count
// gives null, as does a null list.
const char* gu_strings_at(const gu_strings* list, size_t i) {
    if (!list || i >= list->texts.size()) return nullptr;
    return list->texts[i].c_str();
}

void gu_strings_release(gu_strings* list) { delete list; }

}  // extern "C"
