// The recipes' reports that say more than the text they keep.
#include <GeomUtil/FrameErrors.h>

#include "FrameNameLookup.h"
#include "GlobalFrameName.h"

namespace geomutil {

// The base exception carries only the fixed text invalidKeyText, so what() reads the same as the
// one throwInvalidKey raises. The names and the longer explanation are kept beside it in members,
// and code that matches on the old text keeps working.
FrameNotRegistered::FrameNotRegistered(const std::string& frame, const std::string& zone, const std::string& variant)
    : std::out_of_range(internal::invalidKeyText), _frame(frame), _zone(zone), _variant(variant) {
    // The zone is joined without a separator, so it has to bring its own leading slash: zone "/Z1"
    // and variant "V" give "/Variables/Z1/V".
    const std::string entry = "/Variables" + zone + "/" + variant;
    // The global frame gets its own advice, because a variant is mapped against it without naming
    // it in its ReferenceFrame entry.
    if (frame == internal::globalFrameName) {
        _advice = "frame \"" + frame + "\" is not registered: the variant " + variant + " of zone " + zone +
                  " maps from or to it, and it was removed from getReferenceFrameDB<double>(); call Initialize() "
                  "on the registry to restore it";
    } else {
        _advice = "frame \"" + frame + "\" is not registered: the variant " + variant + " of zone " + zone +
                  " names it in " + entry + "/ReferenceFrame; register it in getReferenceFrameDB<double>() with "
                  "updateOrAddItem or setItem before the variant is read, or declare the recipes with a registered "
                  "frame's own name (recipes do not follow aliases)";
    }
}

FrameNotRegistered::~FrameNotRegistered() = default;

// The base class receives the lookup text and both counts; the counts are also kept here for the
// advice. Expected comes before found, and as both are std::size_t, swapped arguments would
// compile unnoticed.
VariantLengthError::VariantLengthError(const std::string& zone, const std::string& variant, std::size_t expected,
                                       std::size_t found)
    : Database::LengthError("find: " + variant, expected, found),
      _zone(zone),
      _variant(variant),
      _expected(expected),
      _found(found) {
    _advice = "the variant " + variant + " of zone " + zone + " has " + std::to_string(found) +
              " elements, but its recipe computes one per entity of the zone, whose \"size\" is " +
              std::to_string(expected) + ": remove " + zone + "/" + variant +
              " so that the next read creates it again, and read it with the zone's \"size\" as the element count";
}

VariantLengthError::~VariantLengthError() = default;

namespace {

std::string arrayTypeName(const std::string& elements) { return "Array<" + elements + ">"; }

// The catalogue items that tell two element type names apart: the shape
// before the first "<" ("Vector", "SquareTensor", "SymmTensor") is the
// "TensorType"'s, real against complex the "DataType"'s.
std::string tellingItems(const std::string& readAs, const std::string& computedAs) {
    // A name without "<" is compared whole, since substr then takes everything: "double" against
    // "Vector<double>" differs in shape.
    const bool shapes = readAs.substr(0, readAs.find('<')) != computedAs.substr(0, computedAs.find('<'));
    // True when exactly one of the two names contains "complex".
    const bool parts = (readAs.find("complex") == std::string::npos) != (computedAs.find("complex") == std::string::npos);
    if (shapes && parts) return "the \"TensorType\" and \"DataType\"";
    // "DataType" is also the fallback when neither test finds a difference, as for "Vector<float>"
    // against "Vector<double>".
    return shapes ? "the \"TensorType\"" : "the \"DataType\"";
}

// Recognises the two-item phrase of tellingItems by its " and ", so the wording there and the test
// here must change together.
const char* agreeing(const std::string& items) { return items.find(" and ") != std::string::npos ? " say" : " says";
}

}  // namespace

// The base text names the computed type as the one sought and the type read as the one found, the
// reverse of the parameter order.
VariantTypeMismatch::VariantTypeMismatch(const std::string& location, const std::string& zone,
                                         const std::string& variant, const std::string& readAs,
                                         const std::string& computedAs)
    : Database::WrongType(location, "find<" + arrayTypeName(computedAs) + ">: " + variant +
                                        ", found: " + arrayTypeName(readAs)),
      _zone(zone),
      _variant(variant),
      _readAs(readAs),
      _computedAs(computedAs) {
    _advice = "the read of " + variant + " asked for " + readAs + " elements and so created the array with them, "
              "but its recipe computes " + computedAs + " elements, as " + tellingItems(readAs, computedAs) +
              " of /Variables" + zone + "/" + variant + agreeing(tellingItems(readAs, computedAs)) + "; read it with getComputedArray<" + computedAs + ">";
    // The lookup's text, then the advice, then the stack trace.
    const std::string lookup = "Exception: WrongType: find<" + arrayTypeName(computedAs) + ">: " + variant +
                               ", found: " + arrayTypeName(readAs) + " at " + location;
    // If message does not start with exactly this text, the advice goes at its end instead, so a
    // changed base format moves it but never loses it.
    message.insert(message.compare(0, lookup.size(), lookup) == 0 ? lookup.size() : message.size(),
                   ": " + _advice);
}

VariantTypeMismatch::~VariantTypeMismatch() = default;

}  // namespace geomutil
