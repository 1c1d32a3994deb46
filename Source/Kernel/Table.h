/// @file
/// Database::Table<V>: the item table, a typed shell over the table core.
///
/// Maps every stored item's absolute key to the item. Lookups read it
/// inline (one hash and a walk of a short chain); every change goes through
/// the core compiled once in the kernel. The table holds no reference on its
/// items: the directories do.
#pragma once

#include <Kernel/Database.h>
#include <Kernel/TableCore.h>

#include <string>
#include <string_view>

/// The item table: absolute key to item.
template <class V>
class Database::Table : public kernel::internal::TableCore {
public:
    /// An empty table owning no memory.
    constexpr Table() noexcept = default;

    /// The item stored under `key`, or null.
    V* find(std::string_view key) const noexcept { return itemOf(search(key)); }
    /// The item stored under `head` + `tail`, or null; builds no string.
    V* find(std::string_view head, std::string_view tail) const noexcept { return itemOf(search(head, tail)); }
    /// Enters `item` under `key`; false when the key is taken. Strong on
    /// std::bad_alloc.
    bool insert(std::string key, V* item) { return TableCore::insert(std::move(key), item, item->typeName()); }
    /// Removes `head` + `tail` and returns its item, or null.
    V* erase(std::string_view head, std::string_view tail = {}) noexcept {
        return static_cast<V*>(TableCore::erase(head, tail));
    }

private:
    static V* itemOf(const kernel::internal::TableNode* node) noexcept {
        return node != nullptr ? static_cast<V*>(node->item) : nullptr;
    }
};
