// The global frame's name as a std::string, kept as the process registries
// are (ReferenceFrameDB.cpp): no static destructor takes it away from a
// host's own static destructors, and the library's finalisation frees it, so
// that a library unloaded and loaded again leaks nothing.
#include "GlobalFrameName.h"

#include <atomic>
#include <new>

namespace geomutil::internal {
namespace {

alignas(std::string) unsigned char s_storage[sizeof(std::string)];
constinit std::atomic<std::string*> s_made{nullptr};

// With the registries' priority (ReferenceFrameDB.cpp says why): a host
// finaliser of default priority may still recompute a variant.
#if defined(__GNUC__)
[[gnu::destructor(101)]] void releaseGlobalFrameNameText() noexcept {
    using String = std::string;
    if (String* text = s_made.exchange(nullptr, std::memory_order_acq_rel)) text->~String();
}
#endif

}  // namespace

const std::string& globalFrameNameText() {
    static const std::string* const text = [] {
        auto* made = ::new (static_cast<void*>(s_storage)) std::string(globalFrameName);
        s_made.store(made, std::memory_order_release);
        return made;
    }();
    return *text;
}

}  // namespace geomutil::internal
