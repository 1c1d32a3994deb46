// A fingerprint of every frame variant's values that does not depend on how
// the mesh is split over ranks: each element owned contributes a 64-bit hash
// of its array's path, its global number and the bits of its value, and the
// contributions are added, so that neither the order of the elements nor the
// rank that holds them matters. Equal digests of two runs mean, but for a
// 2^-64 chance, bit-for-bit equal variants.
#pragma once

#include "HostArrays.h"
#include "support/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

/// The sum of the hashes of the owned elements of every variant, read as the
/// host reads them (computed if missing or out of date).
std::uint64_t digestOf(const std::vector<Variant>& variants);

/// The digest as 16 hexadecimal digits.
std::string digestText(std::uint64_t digest);

/// The hash of an array's path, under which its elements are added.
std::uint64_t pathHash(const std::string& path);

/// What one element adds to a digest: the hash of its array's pathHash, its
/// global number and the bits of its value.
std::uint64_t elementHash(std::uint64_t path, std::uint64_t globalIndex, double value);
std::uint64_t elementHash(std::uint64_t path, std::uint64_t globalIndex, const Vec3& value);
std::uint64_t elementHash(std::uint64_t path, std::uint64_t globalIndex, const ComplexVec3& value);

}  // namespace demo
