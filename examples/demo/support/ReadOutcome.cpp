// Observation of reads through the arrays' stamps.
#include "support/ReadOutcome.h"

#include "HostArrays.h"

namespace demo {
namespace {

// The array's stamp, or nothing when it is not in the store.
std::optional<std::uint64_t> stampOf(const Variant& variant) {
    Database db;
    const std::string path = variant.path();
    if (!db.exists(path)) return std::nullopt;
    if (variant.kind == VariantKind::Complex) return db.find<ComplexArray>(path, 0, false).item->stamp;
    return db.find<RealArray>(path, 0, false).item->stamp;
}

}  // namespace

ReadWatch::ReadWatch(const Variant& variant)
    : variant_(variant), before_(stampOf(variant)), start_(std::chrono::steady_clock::now()) {}

ReadOutcome ReadWatch::outcome() const {
    ReadOutcome outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::optional<std::uint64_t> after = stampOf(variant_);
    outcome.missing = !before_;
    outcome.computed = !before_ || !after || *after != *before_;
    return outcome;
}

}  // namespace demo
