// Links: items that name another item's path.
#include <Kernel/Link.h>

#include <utility>

Database::Link::Link(std::string target) : _target(std::move(target)) {}

const char* Database::Link::typeName() const { return "link"; }

Database::GenericData* Database::Link::clone() const { return new Link(_target); }

Database::Link* Database::Link::asLink() { return this; }
