// Release of recipe-computed arrays under memory pressure.
//
// TODO(arrays): definitions.
#pragma once

#include <Kernel/Export.h>

#include <cstdint>
#include <string>

class KERNEL_API ArrayScavenger {
public:
    ArrayScavenger();
    ArrayScavenger(const ArrayScavenger&) = delete;
    ArrayScavenger& operator=(const ArrayScavenger&) = delete;
    ~ArrayScavenger();

    /// Releases registered arrays until their bytes plus `needed` fit under `limit`.
    void limit(std::uint64_t limit, std::uint64_t needed);
    /// Registers a recipe-computed array.
    static void insert(const std::string& path);
    /// Releases every registered array.
    static void purge();
    /// Removes arrays whose `valid` flag is false.
    static void purgeInvalidArrays();
};
