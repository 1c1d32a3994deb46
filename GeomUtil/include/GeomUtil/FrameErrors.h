/// @file
/// The recipes' errors that say more than the text they keep.
///
/// Each is a kind of the error a host already handles, with exactly the text
/// that error has, and adds accessors naming the frame or the variant and its
/// zone, and advice(), a sentence saying what the host can do about it:
/// - FrameNotRegistered, a std::out_of_range: a recipe met a frame the
///   registry lacks. The registry's own text, "invalid map<K, T> key", names
///   no frame.
/// - VariantLengthError, a Database::LengthError: a position variant whose
///   element count is not the zone's "size". Its text names the variant as
///   the recipe looks it up in the zone, not the zone.
/// - VariantTypeMismatch, a Database::WrongType: the read that ran a recipe
///   asked for real elements where the recipe computes complex ones, or the
///   reverse, or for vectors where it computes tensors (or other tensors). The lookup's text is the recipe's ("find<" its type ">: ...,
///   found: " the type the read created); the words after it say what the
///   read did and how to read the variant instead.
#pragma once

#include <GeomUtil/Export.h>
#include <Kernel/Containers/DatabaseErrors.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace geomutil {

/// A frame named by a variant's catalogue entry is not in the `double`
/// registry. what() is the registry's text, "invalid map<K, T> key".
class GEOMUTIL_API FrameNotRegistered : public std::out_of_range {
public:
    /// The frame `frame`, missing while the variant `variant` of the zone
    /// directory `zone` was computed.
    FrameNotRegistered(const std::string& frame, const std::string& zone, const std::string& variant);
    /// Out of line: one type identity for every module that catches it.
    ~FrameNotRegistered() override;

    /// The missing frame's name, as the registry was asked for it.
    const std::string& frame() const noexcept { return _frame; }
    /// The zone directory of the variant, such as "/mesh/cells/rotor".
    const std::string& zone() const noexcept { return _zone; }
    /// The variant being computed, such as "centroid-frame-rotor".
    const std::string& variant() const noexcept { return _variant; }
    /// A sentence naming the frame, the variant, the catalogue item that
    /// names the frame, and the fix.
    const std::string& advice() const noexcept { return _advice; }

private:
    std::string _frame;
    std::string _zone;
    std::string _variant;
    std::string _advice;
};

/// A position variant's element count differs from the count its recipe
/// computes, the zone's "size" (the variant was created by a read with
/// another count, or the zone changed size since). what() is the kernel's
/// text, "Exception:  LengthError: find: " + variant + " Expected: " +
/// expected + " Found: " + found and the stack trace.
class GEOMUTIL_API VariantLengthError : public Database::LengthError {
public:
    /// The variant `variant` of the zone directory `zone` has `found`
    /// elements where its recipe computes `expected`.
    VariantLengthError(const std::string& zone, const std::string& variant, std::size_t expected, std::size_t found);
    /// Out of line: one type identity for every module that catches it.
    ~VariantLengthError() override;

    /// The zone directory of the variant, such as "/mesh/cells/rotor".
    const std::string& zone() const noexcept { return _zone; }
    /// The variant, such as "centroid-frame-rotor".
    const std::string& variant() const noexcept { return _variant; }
    /// The element count the recipe computes: the zone's "size".
    std::size_t expected() const noexcept { return _expected; }
    /// The variant's element count.
    std::size_t found() const noexcept { return _found; }
    /// A sentence naming the variant, both counts and the fix.
    const std::string& advice() const noexcept { return _advice; }

private:
    std::string _zone;
    std::string _variant;
    std::size_t _expected;
    std::size_t _found;
    std::string _advice;
};

/// The read that ran a variant's recipe created the variant with one element
/// type, and the recipe computes another (real against complex, vectors
/// against 3x3 or symmetric tensors).
/// what() begins with the text of the recipe's lookup, "Exception:
/// WrongType: find<" + computed array type + ">: " + variant + ", found: " +
/// read array type + " at " + the zone's directory; then ": " and advice(),
/// then the stack trace. The failed read leaves no array behind.
class GEOMUTIL_API VariantTypeMismatch : public Database::WrongType {
public:
    /// The variant `variant` of the zone directory `zone` (`location` is
    /// the lookup's directory, the zone's), read with elements `readAs` and
    /// computed with `computedAs`: element type names such as
    /// "Vector<double, 3>".
    VariantTypeMismatch(const std::string& location, const std::string& zone, const std::string& variant,
                        const std::string& readAs, const std::string& computedAs);
    /// Out of line: one type identity for every module that catches it.
    ~VariantTypeMismatch() override;

    /// The zone directory of the variant, such as "/mesh/cells/rotor".
    const std::string& zone() const noexcept { return _zone; }
    /// The variant, such as "velocity-h1-frame-rotor".
    const std::string& variant() const noexcept { return _variant; }
    /// The element type the read asked for, such as "Vector<double, 3>".
    const std::string& readAs() const noexcept { return _readAs; }
    /// The element type the recipe computes, the one to read it with.
    const std::string& computedAs() const noexcept { return _computedAs; }
    /// The sentence what() carries after the lookup's text: what the read
    /// did and how to read the variant.
    const std::string& advice() const noexcept { return _advice; }

private:
    std::string _zone;
    std::string _variant;
    std::string _readAs;
    std::string _computedAs;
    std::string _advice;
};

}  // namespace geomutil
