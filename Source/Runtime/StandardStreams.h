// The standard streams as both libraries write to them, without a static
// initialiser.
//
// Neither library registers static constructors of its own: a host may load
// and unload them at any time. GCC's <iostream> before release 13 gives every
// file that includes it one (a namespace-scope std::ios_base::Init), so with
// that library the stream objects are declared here by their linker names
// instead; they are the very objects std::cout, std::cerr and std::clog, and
// a host that redirects those (rdbuf) redirects these. A function-local
// std::ios_base::Init makes sure they are constructed on first use even in a
// host that never includes <iostream>. Private to the libraries' sources.
#pragma once

#include <ios>
#include <ostream>

#if defined(__GLIBCXX__) && defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < 13
namespace runtime::internal {
extern std::ostream standardOutput __asm__("_ZSt4cout");
extern std::ostream standardError __asm__("_ZSt4cerr");
extern std::ostream standardLog __asm__("_ZSt4clog");
}  // namespace runtime::internal
#  define RUNTIME_STREAM(gnu, standard) ::runtime::internal::gnu
#else
#  include <iostream>
#  define RUNTIME_STREAM(gnu, standard) ::std::standard
#endif

namespace runtime {

/// std::cout.
inline std::ostream& standardOutput() {
    static const std::ios_base::Init init;
    return RUNTIME_STREAM(standardOutput, cout);
}
/// std::cerr.
inline std::ostream& standardError() {
    static const std::ios_base::Init init;
    return RUNTIME_STREAM(standardError, cerr);
}
/// std::clog.
inline std::ostream& standardLog() {
    static const std::ios_base::Init init;
    return RUNTIME_STREAM(standardLog, clog);
}

}  // namespace runtime

#undef RUNTIME_STREAM
