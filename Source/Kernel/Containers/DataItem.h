// Data items: one value of type T held in the store.
//
// TODO(kernel): definitions.
#pragma once

#include <Kernel/GenericData.h>

template <class T>
class Database::Data final : public Database::GenericData {
public:
    /// Holds the value-initialised T (0, "", a null function pointer).
    Data();
    explicit Data(const T& v);

    const char* typeName() const override;
    GenericData* clone() const override;

    T value{};
};
