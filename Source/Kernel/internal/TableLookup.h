// Answers from the item table alone, without the directory walk and without
// allocating, where the table settles the question. The kernel's own lookups
// (Database::exists, stamp, type, ...) try this before walking directories.
#pragma once

#include <Kernel/Database.h>
#include <Kernel/Export.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace kernel::internal {

/// Whether `path` is an absolute path in the form of an item's key: no empty,
/// "." or ".." component and no trailing "/".
constexpr bool keyForm(std::string_view path) noexcept {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
    for (std::size_t begin = 1; begin <= path.size();) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view part = path.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..") return false;
        begin = end + 1;
    }
    return true;
}

/// The item at `path` as far as the item table alone tells, without the
/// directory walk and without allocating: the item (directories included), or
/// null. `sure` is false when only the walk can tell: a path not in key form,
/// or a link on the way or at the end.
KERNEL_API Database::GenericData* tableLookup(std::string_view path, bool& sure) noexcept;

}  // namespace kernel::internal
