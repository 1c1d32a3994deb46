/// @file
/// The database's exception kinds. Each builds its complete text when it is
/// constructed and returns it from what(); copies return the same text.
///
/// Database::Exception and its three kinds end with the kernel's stack trace
/// (StackTrace::print()); ArrayMemoryError carries none.
#pragma once

#include <Kernel/Database.h>

#include <cstddef>
#include <exception>
#include <string>

/// Base of the database's own failures; thrown only as one of its kinds.
class KERNEL_API Database::Exception : public std::exception {
public:
    /// "Exception: " + text + StackTrace::print().
    explicit Exception(const std::string& text);
    /// The complete text.
    const char* what() const noexcept override;

    std::string message;  ///< the complete text
};

/// An item or directory that a path names is missing.
class KERNEL_API Database::NotFound : public Database::Exception {
public:
    /// "NotFound: " + description + " at " + location.
    NotFound(const std::string& location, const std::string& description);
    ~NotFound() override;
};

/// An item is not of the type asked for.
class KERNEL_API Database::WrongType : public Database::Exception {
public:
    /// "WrongType: " + description + " at " + location.
    WrongType(const std::string& location, const std::string& description);
    ~WrongType() override;
};

/// An array has another element count than asked for.
class KERNEL_API Database::LengthError : public Database::Exception {
public:
    /// " LengthError: " + description + " Expected: " + expected + " Found: " + found.
    LengthError(const std::string& description, std::size_t expected, std::size_t found);
    ~LengthError() override;
};

/// An array's storage cannot be changed (it is borrowed).
class KERNEL_API ArrayMemoryError : public std::exception {
public:
    /// "ArrayMemoryError: " + file + "(" + line + ")", no stack trace.
    ArrayMemoryError(const char* file, int line);
    /// The complete text.
    const char* what() const noexcept override;

    std::string message;  ///< the complete text
};
