/// @file
/// The platform's own names for the fixed-size types of the kernel's interface.
///
/// Element counts, sizes, stamps and memory limits are unsigned 64-bit
/// numbers: on Windows the platform's `unsigned __int64`, the type hosts built
/// there use, elsewhere std::uint64_t. Where both exist they are one type, so
/// the interface is written with std::uint64_t and the Windows DLLs carry
/// `unsigned __int64` (unsigned long long) in every such signature; the
/// assertion keeps it so. The type-name text of such a count stays "size_t"
/// on every platform (Containers/TypeName.h).
#pragma once

#include <cstdint>
#include <type_traits>

namespace kernel {

#if defined(_WIN32)
/// The interface's unsigned 64-bit count.
using UnsignedInt64 = unsigned __int64;
#else
/// The interface's unsigned 64-bit count.
using UnsignedInt64 = std::uint64_t;
#endif

static_assert(std::is_same_v<UnsignedInt64, std::uint64_t>,
              "the kernel's counts must be the platform's unsigned 64-bit type");

}  // namespace kernel
