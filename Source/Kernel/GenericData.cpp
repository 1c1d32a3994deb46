// The item base classes: construction stamps, base answers of the casts.
#include <Kernel/GenericData.h>
#include <Kernel/internal/ArrayBookkeeping.h>

// Constant initialisation sets the zero before any constructor runs, so items built during another
// file's static initialisation stay counted.
constinit std::uint64_t kernel::internal::itemsConstructed = 0;

Database::GenericData::GenericData() : refCount(1), stamp(++Database::_counter) {
    // A plain add, not an atomic one: two threads must not construct items at once.
    ++kernel::internal::itemsConstructed;
}

Database::GenericData::~GenericData() = default;

Database::GenericArray* Database::GenericData::asGenericArray() { return nullptr; }

Database::Directory* Database::GenericData::asDirectory() { return nullptr; }

Database::Link* Database::GenericData::asLink() { return nullptr; }

std::uint64_t Database::GenericData::memory() const { return 0; }

// asDirectory() and asLink() keep the base's null here.
Database::GenericArray* Database::GenericArray::asGenericArray() { return this; }
