// Reads of recipe-computed arrays.
#include "VariantReader.h"

#include "HostArrays.h"

#include <chrono>

namespace demo {
namespace {

template <class E>
std::optional<std::uint64_t> stampOf(const std::string& path) {
    Database db;
    if (!db.exists(path)) return std::nullopt;
    return db.find<Array<E, DataArray<E>>>(path, 0, false).item->stamp;
}

template <class E>
ReadOutcome read(const Variant& variant) {
    ReadOutcome outcome;
    const std::optional<std::uint64_t> before = stampOf<E>(variant.path());
    outcome.missing = !before;
    const auto start = std::chrono::steady_clock::now();
    {
        // The handle keeps the array alive (also against the memory limit)
        // for as long as the host uses it; here that is just this scope.
        const auto array = getComputedArray<E>(variant.zone->path, variant.name, variant.zone->size(), false);
        outcome.computed = !before || array.item->stamp != *before;
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

}  // namespace

ReadOutcome readVariant(const Variant& variant) {
    return variant.kind == VariantKind::Complex ? read<ComplexVec3>(variant) : read<Vec3>(variant);
}

std::optional<std::uint64_t> arrayStamp(const Variant& variant) {
    return variant.kind == VariantKind::Complex ? stampOf<ComplexVec3>(variant.path()) : stampOf<Vec3>(variant.path());
}

}  // namespace demo
