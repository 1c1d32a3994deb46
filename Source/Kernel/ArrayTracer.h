// Dependency tracking of computed arrays.
//
// TODO(arrays): definitions.
#pragma once

#include <Kernel/Database.h>

#include <cstdint>
#include <exception>
#include <string>

class KERNEL_API ArrayTracer {
public:
    /// Raised when an array is read while its own computation is under way.
    class KERNEL_API RecursiveDependency : public std::exception {
    public:
        /// "RecursiveDependency: " + text.
        explicit RecursiveDependency(const std::string& text);
        const char* what() const noexcept override;

        std::string message;
    };

    /// Marks the array at `path` as under evaluation for the object's life.
    explicit ArrayTracer(Database::Path& path);
    ArrayTracer(const ArrayTracer&) = delete;
    ArrayTracer& operator=(const ArrayTracer&) = delete;
    ~ArrayTracer();

    /// Whether the array at `path`, last computed at `stamp`, is out of date.
    static bool stale(Database::Path& path, std::uint64_t stamp, int depth);
    /// Forgets the dependencies recorded for the array at `path`.
    static void clear(Database::Path& path);
};
