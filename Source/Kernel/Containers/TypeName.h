/// @file
/// Type-name texts: how an item's class is recognised (never by RTTI).
///
/// TypeName<T>::name() stays valid for the life of the process and gives one
/// address per text in the whole process, whichever library asks: the fixed
/// texts are defined once, in the kernel, and the others are built on first
/// use and handed to the kernel, which keeps one copy of each text
/// (internTypeName). A lookup then tells an item's type by comparing two
/// pointers, also for an item that another library created; the text is
/// still compared where the addresses differ, so nothing depends on them.
/// Fixed texts: "size_t", "int", "string", "string const&",
/// "void(*)(string const&, string const&)", "vector<string>" and
/// "Array<" + name of E + ">" for an element container; any other type (the
/// element types Vector<double,3> and Vector<std::complex<double>,3> among
/// them) is named by TypeDemangle of the platform's type name, so the host's
/// items and the library's agree as long as both are built for one platform.
#pragma once

#include <Kernel/Diagnostics.h>
#include <Kernel/Export.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

template <class E>
struct DataArray;
template <class E, class Storage>
class Array;

namespace kernel::internal {

// The fixed texts, exported as data: naming a stored value then costs one
// address load and allocates nothing, and every library gets the kernel's
// address.
extern KERNEL_API const char sizeTypeName[];            ///< "size_t"
extern KERNEL_API const char intTypeName[];             ///< "int"
extern KERNEL_API const char stringTypeName[];          ///< "string"
extern KERNEL_API const char stringArgumentTypeName[];  ///< "string const&"
extern KERNEL_API const char recipeTypeName[];          ///< "void(*)(string const&, string const&)"
extern KERNEL_API const char stringListTypeName[];      ///< "vector<string>"

/// TypeDemangle of the platform's name of the type that `pointer` points to,
/// `pointer` being typeid(T*): a type is named through a pointer to it, which
/// needs no definition of the type, so that the kernel can name the element
/// types of the arrays whose item code it compiles without seeing them.
KERNEL_API std::string pointeeTypeName(const std::type_info& pointer);

/// The kernel's one copy of the type-name text `text`, nul-terminated: the
/// same address for the same text on every call from any library (a fixed
/// text gives the address above), valid for the life of the process.
/// Safe against concurrent calls; allocates only for a text not seen before.
KERNEL_API const char* internTypeName(std::string_view text);

}  // namespace kernel::internal

/// The type-name text of T.
template <class T>
struct TypeName {
    /// Nul-terminated, built once per library, the same address in all.
    static const char* name() {
        static const char* const text =
            kernel::internal::internTypeName(kernel::internal::pointeeTypeName(typeid(std::remove_cv_t<T>*)));
        return text;
    }
};

/// Unsigned 64-bit counts, such as a zone's "size".
template <>
struct TypeName<std::uint64_t> {
    /// "size_t".
    static const char* name() { return kernel::internal::sizeTypeName; }
};

/// 32-bit signed integers, such as "HarmonicIndex".
template <>
struct TypeName<int> {
    /// "int".
    static const char* name() { return kernel::internal::intTypeName; }
};

/// Byte strings, such as the catalogue's texts.
template <>
struct TypeName<std::string> {
    /// "string".
    static const char* name() { return kernel::internal::stringTypeName; }
};

/// The argument type of recipe functions; a part of their name.
template <>
struct TypeName<const std::string&> {
    /// "string const&".
    static const char* name() { return kernel::internal::stringArgumentTypeName; }
};

/// Recipe and init functions.
template <>
struct TypeName<void (*)(const std::string&, const std::string&)> {
    /// "void(*)(string const&, string const&)".
    static const char* name() { return kernel::internal::recipeTypeName; }
};

/// Lists of names, such as "/face-zones".
template <>
struct TypeName<std::vector<std::string>> {
    /// "vector<string>".
    static const char* name() { return kernel::internal::stringListTypeName; }
};

/// Element containers: "Array<" + name of E + ">".
template <class E>
struct TypeName<Array<E, DataArray<E>>> {
    /// "Array<" + TypeName<E>::name() + ">".
    static const char* name() {
        static const char* const text =
            kernel::internal::internTypeName(std::string("Array") + "<" + TypeName<E>::name() + ">");
        return text;
    }
};
