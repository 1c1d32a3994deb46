// Texts of the database's exceptions.
#include <Kernel/Containers/DatabaseErrors.h>
#include <Kernel/Diagnostics.h>

Database::Exception::Exception(const std::string& text) : message("Exception: " + text + StackTrace::print()) {}

const char* Database::Exception::what() const noexcept { return message.c_str(); }

Database::NotFound::NotFound(const std::string& location, const std::string& description)
    : Exception("NotFound: " + description + " at " + location) {}

Database::WrongType::WrongType(const std::string& location, const std::string& description)
    : Exception("WrongType: " + description + " at " + location) {}

Database::LengthError::LengthError(const std::string& description, std::size_t expected, std::size_t found)
    : Exception(" LengthError: " + description + " Expected: " + std::to_string(expected) +
                " Found: " + std::to_string(found)) {}

ArrayMemoryError::ArrayMemoryError(const char* file, int line)
    : message("ArrayMemoryError: " + std::string(file) + "(" + std::to_string(line) + ")") {}

const char* ArrayMemoryError::what() const noexcept { return message.c_str(); }

// Out-of-line destructors anchor each kind's vtable and type information in
// the kernel, so every library that throws or catches one shares them.
Database::NotFound::~NotFound() = default;
Database::WrongType::~WrongType() = default;
Database::LengthError::~LengthError() = default;
