/// @file
/// The function type of recipes and init functions, on its own so that code
/// which only stores or names such functions need not include the evaluator
/// (Kernel/Containers/ComputedArray.h).
#pragma once

#include <string>

/// A recipe or init function: called with the directory that holds the array
/// and the array's name.
using RecipeFunction = void (*)(const std::string&, const std::string&);
