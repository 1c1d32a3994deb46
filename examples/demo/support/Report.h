// The report's headings and summary lines, apart from the tables and the
// checks, which have files of their own.
#pragma once

#include "RotorStatorMesh.h"
#include "support/Variant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo {

/// A blank line and "== title".
void section(const std::string& title);
/// "117.0 MB" or "256.0 KB".
std::string byteSize(std::uint64_t bytes);
/// The passage's dimensions and zone counts, built in `ms`.
void describeMesh(const RotorStatorMesh& mesh, double ms);
/// What the setters declared, found in `ms`.
void describeDeclarations(const RotorStatorMesh& mesh, const std::vector<Variant>& declared, double ms);
/// What the database holds, and of the memory budget, if there is one.
void describeStore(const std::optional<std::uint64_t>& memoryLimit);

}  // namespace demo
