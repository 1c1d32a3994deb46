// Type-name texts: how an item's class is recognised (never by RTTI).
//
// TypeName<T>::name() is built once, safely against concurrent first use, and
// stays valid for the life of the process. Fixed texts: "size_t", "int",
// "string", "string const&", "void(*)(string const&, string const&)",
// "vector<string>", "Array<" + name of E + ">"; other types use TypeDemangle
// of the platform's type name.
//
// TODO(kernel): definitions.
#pragma once

template <class T>
struct TypeName {
    static const char* name();
};
