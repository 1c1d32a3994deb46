// The store through the C interface: directories, items, arrays, the
// catalogue, touch and remove, and the memory limit of computed arrays.
#include "ArrayItems.h"
#include "Boundary.h"
#include "Strings.h"

#include <Kernel/Kernel.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace geomutil::capi;

namespace {

// Items of the kernel's Database are read and written by path for a C host. Most calls check their
// pointers and then do the kernel work inside guarded(), which turns exceptions into a status.
// Single values go through setItem and getItem, and arrays through arrayGet. Arrays and text lists
// are handed over as objects the host must release, with gu_array_release and gu_strings_release.
// The memory limit calls bypass the Database and work directly on MemoryManagement's static
// members.
template <class T>
gu_status setItem(const char* call, const char* path, const T& value) {
    GU_REQUIRE(call, path, "path");
    return guarded([&] { Database().get<T>(path) = value; });
}

template <class T>
gu_status getItem(const char* call, const char* path, T* value) {
    GU_REQUIRE(call, path, "path", value, "value");
    // *value is assigned only after find has returned, so a failed lookup leaves the host's
    // variable as it was.
    return guarded([&] { *value = Database().find<T>(path); });
}

template <class X>
gu_status arrayGet(const char* call, const char* path, uint64_t n, gu_array** array, double** data) {
    GU_REQUIRE(call, path, "path", array, "array", data, "data");
    return guarded([&] {
        // handOver reports a count, but this call has no output for it: the host named the size
        // itself with n.
        std::uint64_t count = 0;
        *array = handOver(Database().get<X>(path, n), *data, count);
    });
}

}  // namespace

extern "C" {

gu_status gu_make_dir(const char* path) {
    GU_REQUIRE("gu_make_dir", path, "path");
    return guarded([&] { Database().makeDirAndParents(path); });
}

gu_status gu_exists(const char* path, int* exists) {
    GU_REQUIRE("gu_exists", path, "path", exists, "exists");
    // A lookup that throws gives a failing status and leaves *exists untouched, so the host should
    // test the status before the answer.
    return guarded([&] { *exists = Database().exists(std::string(path)) ? 1 : 0; });
}

gu_status gu_list(const char* path, gu_strings** names) {
    GU_REQUIRE("gu_list", path, "path", names, "names");
    return guarded([&] { handOver(Database().list(path), names); });
}

gu_status gu_remove(const char* path) {
    GU_REQUIRE("gu_remove", path, "path");
    return guarded([&] { Database().remove(path); });
}

gu_status gu_touch(const char* path) {
    GU_REQUIRE("gu_touch", path, "path");
    return guarded([&] { Database().touch(path); });
}

gu_status gu_set_size(const char* path, uint64_t value) {
    // Stored as a 64-bit unsigned item, a different type from the int that gu_set_int stores;
    // gu_get_size is the matching read.
    return setItem<std::uint64_t>("gu_set_size", path, value);
}
gu_status gu_get_size(const char* path, uint64_t* value) {
    return getItem<std::uint64_t>("gu_get_size", path, value);
}
gu_status gu_set_int(const char* path, int value) { return setItem<int>("gu_set_int", path, value); }
gu_status gu_get_int(const char* path, int* value) { return getItem<int>("gu_get_int", path, value); }

gu_status gu_set_string(const char* path, const char* value) {
    GU_REQUIRE("gu_set_string", path, "path", value, "value");
    // The assignment copies the characters, so the host may free or reuse value after the call.
    return guarded([&] { Database().get<std::string>(path) = value; });
}

// A first call with capacity 0 and a null buffer gives the length; a second with length + 1 bytes
// gets the whole text. A shorter buffer is no error: the text is cut and the status is still
// GU_OK, so a length that is not below capacity is the sign of a cut.
gu_status gu_get_string(const char* path, char* buffer, size_t capacity, size_t* length) {
    GU_REQUIRE("gu_get_string", path, "path");
    if (capacity != 0 && buffer == nullptr) return nullArgument("gu_get_string", "buffer");
    return guarded([&] {
        const std::string& text = Database().find<std::string>(path);
        if (length) *length = text.size();
        // Without this return, capacity - 1 would wrap around to the largest size_t and the copy
        // would write to a buffer that may be null.
        if (capacity == 0) return;
        // One byte is kept for the terminator: "rotor" with capacity 4 copies min(5, 3) = 3
        // characters and leaves "rot", while *length says 5.
        const std::size_t copied = std::min(text.size(), capacity - 1);
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    });
}

gu_status gu_set_strings(const char* path, const char* const* values, size_t n) {
    GU_REQUIRE("gu_set_strings", path, "path");
    if (n != 0 && values == nullptr) return nullArgument("gu_set_strings", "values");
    return guarded([&] {
        // The list is built in full before the stored item is touched, so a null entry leaves the
        // old list in place.
        std::vector<std::string> texts = textsOf("gu_set_strings", values, n);
        Database().get<std::vector<std::string>>(path) = std::move(texts);
    });
}

gu_status gu_get_strings(const char* path, gu_strings** values) {
    GU_REQUIRE("gu_get_strings", path, "path", values, "values");
    return guarded([&] {
        // A copy of its own goes to the host, so later changes to the stored item do not show in
        // the list handed out.
        std::vector<std::string> texts = Database().find<std::vector<std::string>>(path);
        handOver(std::move(texts), values);
    });
}

gu_status gu_array_get(const char* path, uint64_t n, gu_array** array, double** data) {
    return arrayGet<RealItems>("gu_array_get", path, n, array, data);
}

gu_status gu_complex_array_get(const char* path, uint64_t n, gu_array** array, double** data) {
    return arrayGet<ComplexItems>("gu_complex_array_get", path, n, array, data);
}

// Gives back one reference, so call it once for each handle received, those of the computed reads
// included. Null is ignored. The cast checks nothing: the pointer must be one this interface
// handed out.
void gu_array_release(gu_array* array) {
    if (array) reinterpret_cast<Database::GenericData*>(array)->decrement();
}

gu_status gu_catalogue(const char* zone, const char* name, const char* tensor_type, const char* data_type,
                       const char* quantity_type) {
    GU_REQUIRE("gu_catalogue", zone, "zone", name, "name", tensor_type, "tensor_type", data_type, "data_type",
               quantity_type, "quantity_type");
    return guarded([&] {
        // The zone must bring its leading slash, as none is put before it: "/mesh/cells/rotor" and
        // "velocity" give "/Variables/mesh/cells/rotor/velocity".
        const std::string entry = "/Variables" + std::string(zone) + "/" + name;
        Database().makeDirAndParents(entry);
        // Opened on the entry's directory, which the line above has made, so the three items below
        // are named relative to it. They are written one by one, and a throw part way leaves the
        // earlier ones set.
        Database db(entry);
        db.get<std::string>("TensorType") = tensor_type;
        db.get<std::string>("DataType") = data_type;
        db.get<std::string>("QuantityType") = quantity_type;
    });
}

gu_status gu_set_memory_limit(uint64_t bytes, int enabled) {
    // The number is stored even when enabled is 0, so gu_get_memory_limit still returns it while
    // the limit is off.
    MemoryManagement::_memoryLimit = bytes;
    MemoryManagement::_enableMemoryLimit = enabled != 0;
    return GU_OK;
}

gu_status gu_get_memory_limit(uint64_t* bytes, int* enabled) {
    GU_REQUIRE("gu_get_memory_limit", bytes, "bytes", enabled, "enabled");
    *bytes = MemoryManagement::_memoryLimit;
    *enabled = MemoryManagement::_enableMemoryLimit ? 1 : 0;
    return GU_OK;
}

}  // extern "C"
