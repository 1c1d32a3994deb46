// The report's table of computed arrays: per kind of zone and array, the
// number of zones and elements, the time of the first read (which computes),
// the time of a fresh re-read (which should not) and the largest errors.
#pragma once

#include "support/ReadOutcome.h"
#include "support/VariantErrors.h"
#include "support/Variant.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace demo {

/// Rows grouped by zone kind and array name, in the order first seen.
class ArrayTable {
public:
    /// Adds one read of `variant`: its first read, its re-read and its errors.
    void add(const Variant& variant, const ReadOutcome& first, const ReadOutcome& reread, const VariantErrors& errors);
    /// One line per row under a header line.
    void print(std::ostream& os) const;
    /// Number of reads added.
    std::size_t size() const { return added_; }

private:
    struct Row {
        std::string zoneKind;
        std::string array;
        int zones = 0;
        std::uint64_t elements = 0;
        double computeSeconds = 0.0;
        double rereadSeconds = 0.0;
        int recomputedOnReread = 0;
        double analytic = 0.0;
        double roundTrip = -1.0;  // -1: does not apply
        double motion = -1.0;
    };
    std::vector<Row> rows_;
    std::size_t added_ = 0;
};

/// "cells", "faces", "interface nodes" or "solver nodes".
const char* zoneKindName(ZoneRole role);

}  // namespace demo
