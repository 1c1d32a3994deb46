// The database's exception kinds. Each builds its complete text when it is
// constructed and returns it from what().
//
// TODO(kernel): definitions (texts exact, StackTrace::print() appended by
// Database::Exception).
#pragma once

#include <Kernel/Database.h>

#include <cstddef>
#include <exception>
#include <string>

class KERNEL_API Database::Exception : public std::exception {
public:
    /// "Exception: " + text + StackTrace::print().
    explicit Exception(const std::string& text);
    const char* what() const noexcept override;

    std::string message;
};

class KERNEL_API Database::NotFound : public Database::Exception {
public:
    /// "NotFound: " + description + " at " + location.
    NotFound(const std::string& location, const std::string& description);
};

class KERNEL_API Database::WrongType : public Database::Exception {
public:
    /// "WrongType: " + description + " at " + location.
    WrongType(const std::string& location, const std::string& description);
};

class KERNEL_API Database::LengthError : public Database::Exception {
public:
    /// " LengthError: " + description + " Expected: " + expected + " Found: " + found.
    LengthError(const std::string& description, std::size_t expected, std::size_t found);
};

class KERNEL_API ArrayMemoryError : public std::exception {
public:
    /// "ArrayMemoryError: " + file + "(" + line + ")", no stack trace.
    ArrayMemoryError(const char* file, int line);
    const char* what() const noexcept override;

    std::string message;
};
