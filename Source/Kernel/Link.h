/// @file
/// Database::Link: an item that names another item's path.
///
/// Lookups follow a link to its target. The target is an absolute path or
/// one relative to the directory holding the link; it need not exist. A
/// chain of links of any length is followed to its end; only one that comes
/// back on itself (a link met again while its own target is still being
/// resolved) ends a lookup with "not found".
#pragma once

#include <Kernel/GenericData.h>

#include <string>

/// An item that names another item's path; lookups follow it to its target.
class KERNEL_API Database::Link final : public Database::GenericData {
public:
    /// A link naming `target`.
    explicit Link(std::string target);

    /// "link".
    const char* typeName() const override;
    /// A new link naming the same target.
    GenericData* clone() const override;
    /// The item itself.
    Link* asLink() override;

    /// The path the link names, as given.
    const std::string& target() const noexcept { return _target; }

private:
    std::string _target;
};
