// Type-name texts: how an item's class is recognised (never by RTTI).
//
// TypeName<T>::name() stays valid for the life of the process. The fixed
// texts are literals, so naming a stored value allocates nothing whichever
// library asks; the others are built once, on first use (function-local
// statics are safe against concurrent first use). Fixed texts: "size_t", "int", "string", "string const&",
// "void(*)(string const&, string const&)", "vector<string>" and
// "Array<" + name of E + ">" for an element container; any other type (the
// element types Vector<double,3> and Vector<std::complex<double>,3> among
// them) is named by TypeDemangle of the platform's type name, so the host's
// items and the library's agree as long as both are built for one platform.
#pragma once

#include <Kernel/Diagnostics.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

template <class E>
struct DataArray;
template <class E, class Storage>
class Array;

/// The type-name text of T.
template <class T>
struct TypeName {
    /// Nul-terminated, built once, valid for the life of the process.
    static const char* name() {
        static const std::string text = TypeDemangle()(typeid(T).name());
        return text.c_str();
    }
};

/// Unsigned 64-bit counts, such as a zone's "size".
template <>
struct TypeName<std::uint64_t> {
    /// "size_t".
    static const char* name() { return "size_t"; }
};

/// 32-bit signed integers, such as "HarmonicIndex".
template <>
struct TypeName<int> {
    /// "int".
    static const char* name() { return "int"; }
};

/// Byte strings, such as the catalogue's texts.
template <>
struct TypeName<std::string> {
    /// "string".
    static const char* name() { return "string"; }
};

/// The argument type of recipe functions; a part of their name.
template <>
struct TypeName<const std::string&> {
    /// "string const&".
    static const char* name() { return "string const&"; }
};

/// Recipe and init functions.
template <>
struct TypeName<void (*)(const std::string&, const std::string&)> {
    /// "void(*)(string const&, string const&)".
    static const char* name() { return "void(*)(string const&, string const&)"; }
};

/// Lists of names, such as "/face-zones".
template <>
struct TypeName<std::vector<std::string>> {
    /// "vector<string>".
    static const char* name() { return "vector<string>"; }
};

/// Element containers: "Array<" + name of E + ">".
template <class E>
struct TypeName<Array<E, DataArray<E>>> {
    /// "Array<" + TypeName<E>::name() + ">".
    static const char* name() {
        static const std::string text = std::string("Array") + "<" + TypeName<E>::name() + ">";
        return text.c_str();
    }
};
