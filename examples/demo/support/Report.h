// The report's headings and summary lines, apart from the tables and the
// checks, which have files of their own.
#pragma once

#include "RotorStatorMesh.h"
#include "support/Timeline.h"
#include "support/Variant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo {

/// A blank line and "== title", and the phase `title` in the timeline.
void section(const std::string& title, Timeline& timeline);
/// "117.0 MB" or "256.0 KB".
std::string byteSize(std::uint64_t bytes);
/// The passage's dimensions and zone counts, built in `meshSeconds`, and the
/// host variables, written in `variableSeconds`.
void describeMesh(const RotorStatorMesh& mesh, double meshSeconds, double variableSeconds);
/// What the setters declared, in `seconds` with the listing.
void describeDeclarations(const RotorStatorMesh& mesh, const std::vector<Variant>& declared, double seconds);
/// What the database holds, and of the memory budget, if there is one.
void describeStore(const std::optional<std::uint64_t>& memoryLimit);

}  // namespace demo
