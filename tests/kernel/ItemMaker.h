// A library of its own that stores items and names types, as GeomUtil does
// beside a host: its TypeName statics and its Database::Array classes are
// its own copies (hidden visibility), not the test program's.
#pragma once

#include <cstdint>
#include <string>

#if defined(_WIN32)
#  if defined(ITEM_MAKER_BUILDING)
#    define ITEM_MAKER_API __declspec(dllexport)
#  else
#    define ITEM_MAKER_API __declspec(dllimport)
#  endif
#else
#  define ITEM_MAKER_API __attribute__((visibility("default")))
#endif

/// TypeName<RealArray>::name() as the library names it.
ITEM_MAKER_API const char* itemMakerArrayTypeName();
/// TypeName<std::string>::name() as the library names it.
ITEM_MAKER_API const char* itemMakerStringTypeName();
/// Stores an array of `count` zero Vector<double, 4> at `path`, made by the
/// library. No other code makes arrays of that element type, so the item's
/// class (and the type name it gives) can only be the library's: where two
/// libraries make items of one class, the dynamic linker may bind both to
/// one copy of its members.
ITEM_MAKER_API void itemMakerStoreArray(const std::string& path, std::uint64_t count);
