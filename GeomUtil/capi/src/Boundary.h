// The boundary between the C interface and the C++ library: every C call
// runs its body through guarded(), which turns whatever the body throws into
// a status and the calling thread's last error. Nothing thrown leaves.
#pragma once

#include <GeomUtil/geomutil_c.h>

#include <cstddef>
#include <string>

namespace geomutil::capi {

/// Records `text` (and `advice`) as the calling thread's last error and
/// returns `status`. Never throws: without memory for a copy, the last error
/// becomes "std::bad_alloc" and the status GU_NO_MEMORY.
gu_status fail(gu_status status, const char* text, const char* advice = "") noexcept;

/// The status of the exception being handled, recorded as the last error.
/// Call only inside a catch block.
gu_status failWithCurrentException() noexcept;

/// GU_INVALID_ARGUMENT naming the call and its null argument.
gu_status nullArgument(const char* call, const char* argument) noexcept;

/// Runs body(), GU_OK when it returns, the exception's status when it throws.
template <class Body>
gu_status guarded(Body&& body) noexcept {
    try {
        body();
        return GU_OK;
    } catch (...) {
        return failWithCurrentException();
    }
}

/// Null pointer check of the arguments of `call`, in the order given:
/// pairs of (pointer, name); GU_OK when none is null.
inline gu_status requireArguments(const char*) noexcept { return GU_OK; }
template <class P, class... Rest>
gu_status requireArguments(const char* call, const P* pointer, const char* name, Rest... rest) noexcept {
    if (pointer == nullptr) return nullArgument(call, name);
    return requireArguments(call, rest...);
}

}  // namespace geomutil::capi

/// Returns from the enclosing C call when one of the named pointers is null.
#define GU_REQUIRE(call, ...)                                                        \
    do {                                                                             \
        const gu_status required_ = geomutil::capi::requireArguments(call, __VA_ARGS__); \
        if (required_ != GU_OK) return required_;                                    \
    } while (false)
