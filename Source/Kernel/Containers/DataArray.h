// Array items: the element container Array<E, DataArray<E>> and the stored
// item Database::Array<X> that holds one.
//
// Elements are stored one after another; an element type E provides
// `value_type` (its scalar: double or std::complex<double>) and
// `static constexpr int dimension`, from which the element type name
// "Vector<double, 3 >" / "Vector<complex, 3 >" is formed.
//
// TODO(kernel): definitions (construction, clone, resize with the
// ArrayMemoryError of DataArrayMethods line 149 for borrowed storage, memory()).
#pragma once

#include <Kernel/GenericData.h>

#include <cstdint>
#include <string>

/// Storage policy of an element container; also names the element type.
template <class E>
struct DataArray {
    using element_type = E;
    static constexpr std::uint64_t elementSize = sizeof(E);
    /// "Vector<" + scalar name + ", " + dimension + " >".
    static const std::string& elementTypeName();
};

/// Element container: `count` elements of E at `data`.
template <class E, class Storage = DataArray<E>>
class Array {
public:
    using element_type = E;

    E* data = nullptr;
    std::uint64_t count = 0;
    bool borrowed = false;  ///< true when `data` is not owned
    std::string elementType;
    std::uint64_t elementSize = Storage::elementSize;

    std::uint64_t size() const noexcept { return count; }
    E& operator[](std::uint64_t i) noexcept { return data[i]; }
    const E& operator[](std::uint64_t i) const noexcept { return data[i]; }
    E* begin() noexcept { return data; }
    E* end() noexcept { return data + count; }
};

/// The stored array item.
template <class X>
class Database::Array final : public Database::GenericArray {
public:
    /// n zero elements, valid, owning its storage.
    explicit Array(std::uint64_t n);
    ~Array() override;

    const char* typeName() const override;
    GenericData* clone() const override;
    std::uint64_t memory() const override;  ///< count * elementSize + 96
    std::uint64_t size() const override;
    void resize(std::uint64_t n) override;

    X array;
};
