// Item-table answers for paths in key form (see internal/TableLookup.h).
#include <Kernel/internal/TableLookup.h>

#include <Kernel/Directory.h>
#include <Kernel/GenericData.h>
#include <Kernel/Link.h>
#include <Kernel/Table.h>

namespace kernel::internal {

Database::GenericData* tableLookup(std::string_view path, bool& sure) noexcept {
    sure = false;
    if (Database::GenericData* item = Database::_data.find(path)) {
        sure = item->asLink() == nullptr;
        return sure ? item : nullptr;
    }
    if (!keyForm(path)) return nullptr;
    // Every item stands in the table under its key, so a miss is final unless
    // a link on the way leads elsewhere: look at each ancestor from the top.
    for (std::size_t slash = path.find('/', 1); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        Database::GenericData* ancestor = Database::_data.find(path.substr(0, slash));
        if (ancestor == nullptr || ancestor->asDirectory() == nullptr) {
            // Missing, or no directory: nothing below it, unless it is a link.
            sure = ancestor == nullptr || ancestor->asLink() == nullptr;
            return nullptr;
        }
    }
    sure = true;
    return nullptr;
}

}  // namespace kernel::internal
