// Partition-independent fingerprint of the computed arrays.
#include "support/Digest.h"

#include "HostArrays.h"

#include <bit>
#include <cstdio>

namespace demo {
namespace {

// The finaliser of splitmix64: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t x) {
    // The added constant keeps an input of 0 from mapping to 0. Each step can be inverted, so
    // different inputs always give different outputs.
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

template <class E>
std::uint64_t digestOf(const Variant& variant) {
    const Zone& zone = *variant.zone;
    const ArrayHandle<Array<E, DataArray<E>>> values = getComputedArray<E>(zone.path, variant.name, zone.size(), false);
    const std::uint64_t path = pathHash(variant.path());
    // Unsigned addition wraps modulo 2^64, which is well defined and independent of order, so the
    // sums of several ranks can simply be added.
    std::uint64_t sum = 0;
    // The halo's elements are owned, and counted, by the next rank.
    for (std::uint64_t i = 0; i < zone.owned(); ++i) sum += elementHash(path, zone.globalIndex(i), values->data[i]);
    return sum;
}

}  // namespace

std::uint64_t digestOf(const std::vector<Variant>& variants) {
    std::uint64_t sum = 0;
    // The kind decides the element type the array is read with.
    for (const Variant& v : variants)
        sum += v.kind == VariantKind::Complex ? digestOf<ComplexVec3>(v) : digestOf<Vec3>(v);
    return sum;
}

std::uint64_t pathHash(const std::string& path) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, then mixed
    // The loop takes unsigned chars so that bytes above 127 are not sign-extended into the upper
    // bits.
    for (unsigned char c : path) h = (h ^ c) * 0x100000001b3ull;
    return mix(h);
}

std::uint64_t elementHash(std::uint64_t path, std::uint64_t globalIndex, double value) {
    // The index is mixed before it meets the path, so that neighbouring indices do not differ in
    // just a few low bits. The value enters by its bits, so 0.0 and -0.0 hash differently.
    return mix(mix(path ^ mix(globalIndex)) ^ std::bit_cast<std::uint64_t>(value));
}

std::uint64_t elementHash(std::uint64_t path, std::uint64_t globalIndex, const Vec3& value) {
    std::uint64_t h = mix(path ^ mix(globalIndex));
    // Chaining the components makes their order count: (1, 2, 3) and (2, 1, 3) give different
    // hashes.
    for (int k = 0; k < 3; ++k) h = mix(h ^ std::bit_cast<std::uint64_t>(value[k]));
    return h;
}

std::uint64_t elementHash(std::uint64_t path, std::uint64_t globalIndex, const ComplexVec3& value) {
    std::uint64_t h = mix(path ^ mix(globalIndex));
    for (int k = 0; k < 3; ++k) {
        h = mix(h ^ std::bit_cast<std::uint64_t>(value[k].real()));
        h = mix(h ^ std::bit_cast<std::uint64_t>(value[k].imag()));
    }
    return h;
}

std::string digestText(std::uint64_t digest) {
    // Sixteen digits and the terminating zero; leading zeros are kept, so 1 prints as
    // 0000000000000001.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

}  // namespace demo
