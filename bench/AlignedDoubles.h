// Doubles on a cache line, as the store's arrays are, so that the bare loops
// and the road a benchmark compares see the same alignment.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

namespace bench_support {

class AlignedDoubles {
public:
    AlignedDoubles() = default;
    AlignedDoubles(const AlignedDoubles&) = delete;
    AlignedDoubles& operator=(const AlignedDoubles&) = delete;
    ~AlignedDoubles() { reset(); }

    /// `count` doubles, each `value`; what was held before is given back.
    void assign(std::size_t count, double value) {
        reset();
        _data = static_cast<double*>(::operator new(count * sizeof(double), std::align_val_t(64)));
        _size = count;
        std::fill(_data, _data + count, value);
    }
    std::size_t size() const { return _size; }
    double* data() { return _data; }
    double& operator[](std::size_t i) { return _data[i]; }
    void reset() {
        if (_data != nullptr) ::operator delete(_data, std::align_val_t(64));
        _data = nullptr;
        _size = 0;
    }

private:
    double* _data = nullptr;
    std::size_t _size = 0;
};

}  // namespace bench_support
