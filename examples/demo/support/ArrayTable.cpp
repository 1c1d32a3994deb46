// Formatting of the array table.
#include "support/ArrayTable.h"

#include "support/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <string>

namespace demo {
namespace {

// Gathers the results of single variants into rows, one per kind of zone and array name, and
// prints them as an aligned table. Each add finds or creates its row, sums counts and times, and
// keeps the largest error. A NaN error sticks to its row, because std::max alone could drop it
// depending on argument order. Negative round trip and motion errors mean there is nothing to
// compare, and are printed as "-".
double worse(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b); }

// Short times get more decimals: 0.0042 s is shown with three, 0.25 s with one.
std::string milliseconds(double seconds) { return fixed(seconds * 1e3, seconds < 0.01 ? 3 : 1); }

}  // namespace

// The text is also the key by which add groups zones, so two roles with the same text would share
// rows.
const char* zoneKindName(ZoneRole role) {
    switch (role) {
    case ZoneRole::CellZone: return "cells";
    case ZoneRole::FaceZone: return "faces";
    case ZoneRole::NodeZone: return "interface nodes";
    case ZoneRole::SolverNodeZone: return "solver nodes";
    }
    return "";
}

void ArrayTable::add(const Variant& variant, const ReadOutcome& first, const ReadOutcome& reread,
                     const VariantErrors& errors) {
    const std::string kind = zoneKindName(variant.zone->role);
    auto row = std::find_if(rows_.begin(), rows_.end(),
                            [&](const Row& r) { return r.zoneKind == kind && r.array == variant.name; });
    // New rows go to the end, so the table keeps the order in which arrays were first added.
    if (row == rows_.end()) row = rows_.insert(rows_.end(), Row{kind, variant.name});
    ++added_;
    row->zones += 1;
    row->elements += variant.zone->size();
    row->computeSeconds += first.seconds;
    row->rereadSeconds += reread.seconds;
    row->recomputedOnReread += reread.computed ? 1 : 0;
    row->analytic = worse(row->analytic, errors.analytic);
    // The NaN test is needed because NaN >= 0.0 is false and a failed comparison would otherwise
    // be skipped like an absent one.
    if (errors.roundTrip >= 0.0 || std::isnan(errors.roundTrip)) row->roundTrip = worse(row->roundTrip, errors.roundTrip);
    if (errors.motion >= 0.0 || std::isnan(errors.motion)) row->motion = worse(row->motion, errors.motion);
}

void ArrayTable::print(std::ostream& os) const {
    // Starts at the length of the heading "array", so short names cannot make the column narrower
    // than its title.
    std::size_t arrayWidth = 5;
    for (const Row& r : rows_) arrayWidth = std::max(arrayWidth, r.array.size());
    const int w = int(arrayWidth);
    os << std::left << std::setw(16) << "zones" << std::setw(w + 2) << "array" << std::right << std::setw(6) << "count"
       << std::setw(11) << "elements" << std::setw(13) << "compute ms" << std::setw(12) << "re-read ms"
       << std::setw(11) << "analytic" << std::setw(11) << "round trip" << std::setw(10) << "motion" << '\n';
    for (const Row& r : rows_) {
        // Alignment persists on the stream while setw holds for one item only, hence the switch
        // back to left for each row.
        os << std::left << std::setw(16) << r.zoneKind << std::setw(w + 2) << r.array << std::right << std::setw(6)
           << r.zones << std::setw(11) << r.elements << std::setw(13) << milliseconds(r.computeSeconds)
           << std::setw(12) << milliseconds(r.rereadSeconds) << std::setw(11) << scientific(r.analytic)
           << std::setw(11) << (r.roundTrip < 0.0 ? std::string("-") : scientific(r.roundTrip)) << std::setw(10)
           << (r.motion < 0.0 ? std::string("-") : scientific(r.motion));
        if (r.recomputedOnReread > 0) os << "  (" << r.recomputedOnReread << " recomputed on re-read)";
        os << '\n';
    }
}

}  // namespace demo
