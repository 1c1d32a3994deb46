// A key joined from parts without allocating (internal to the recipes).
//
// A recompute forms the same few keys on every call; building each as a
// std::string would allocate for every key longer than the short-string
// buffer. The parts are copied into a buffer on the stack instead, and only
// a key too long for it goes to the heap.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace geomutil::internal {

class JoinedKey {
public:
    JoinedKey(std::initializer_list<std::string_view> parts) {
        std::size_t size = 0;
        for (const std::string_view part : parts) size += part.size();
        char* out = _onStack;
        if (size > sizeof _onStack) {
            _long.resize(size);
            out = _long.data();
        }
        for (const std::string_view part : parts) {
            if (!part.empty()) std::memcpy(out, part.data(), part.size());
            out += part.size();
        }
        _view = std::string_view(size > sizeof _onStack ? _long.data() : _onStack, size);
    }
    JoinedKey(const JoinedKey&) = delete;
    JoinedKey& operator=(const JoinedKey&) = delete;

    std::string_view view() const noexcept { return _view; }

private:
    char _onStack[160];
    std::string _long;
    std::string_view _view;
};

}  // namespace geomutil::internal
