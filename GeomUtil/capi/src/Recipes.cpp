// The recipe setters and the reading of computed arrays through the C
// interface. A frame-to-variables map arrives as pairs of texts (frame,
// variable or NULL) and is rebuilt as the setters' std::map.
#include "ArrayItems.h"
#include "Boundary.h"
#include "Strings.h"

#include <GeomUtil/TransformationRecipes.h>
#include <Kernel/Kernel.h>
#include <Kernel/internal/ComputedArrayAt.h>

#include <string>
#include <string_view>

using namespace geomutil::capi;

namespace {

// Arrays of C texts become the maps and lists the recipe setters take, and computed arrays are
// read into a handle, a data pointer and a count. The zone setters share zoneRecipes, which has
// frameVariables build both maps before it runs the setter it was given. The reads go through a
// computedArray overload, which checks the texts and turns them into views, and then through
// readComputed, which asks the kernel and fills the outputs. Exceptions are turned into a
// gu_status before they reach the host.
geomutil::FrameVariables frameVariables(const char* call, const char* const* frames, const char* const* variables,
                                        std::size_t n) {
    geomutil::FrameVariables map;
    for (std::size_t i = 0; i < n; ++i) {
        // The index in the text is the position in the host's array, counted from 0. Both callers
        // run inside guarded(), so the throw ends as a failing status.
        if (frames[i] == nullptr)
            throw std::invalid_argument(std::string(call) + ": frame " + std::to_string(i) + " is null");
        // operator[] makes the entry even when no variable follows, so a frame without one stays
        // in the map with an empty list. A repeated frame adds to its list: frames a, a, b with
        // variables p, q, NULL give a: [p, q] and b: [].
        std::vector<std::string>& list = map[frames[i]];
        // The whole variables array may be null too; each frame then gets an empty list.
        if (variables && variables[i]) list.emplace_back(variables[i]);
    }
    return map;
}

using ZoneSetter = void (*)(const std::string&, const geomutil::FrameVariables&, const geomutil::FrameVariables&);

// Cell and face zones differ only in the setter passed here. `call` is the exported function's
// name, so that error texts name what the host called.
gu_status zoneRecipes(const char* call, ZoneSetter setter, const char* zone, const char* const* to_frames,
                      const char* const* to_variables, size_t to_count, const char* const* from_frames,
                      const char* const* from_variables, size_t from_count) {
    GU_REQUIRE(call, zone, "zone");
    // A null array is accepted when its count is 0, because the loop in frameVariables then reads
    // nothing and the map stays empty.
    if (to_count != 0 && to_frames == nullptr) return nullArgument(call, "to_frames");
    if (from_count != 0 && from_frames == nullptr) return nullArgument(call, "from_frames");
    return guarded([&] {
        // Both maps are complete before the setter runs, so a null frame in either array leaves
        // the zone's recipes as they were.
        const geomutil::FrameVariables to = frameVariables(call, to_frames, to_variables, to_count);
        const geomutil::FrameVariables from = frameVariables(call, from_frames, from_variables, from_count);
        setter(zone, to, from);
    });
}

// The read through the kernel's entry taking the texts as views: a fresh
// read then copies neither text (the evaluator compares them with the paths
// it keeps for the array and forms them anew only for another array). The
// texts come measured: the _n calls pass their lengths, the others their
// strlen. Inlined into each call, so that a read costs the host one call
// frame on the way to the kernel, not three.
template <class E>
[[gnu::always_inline]] inline gu_status readComputed(const char* call, std::string_view zone, std::string_view name,
                                                     uint64_t n, int optional, gu_array** array, const double** data,
                                                     uint64_t* count) noexcept {
    // The three outputs are written without another test below, so they are checked before the
    // kernel is asked for anything.
    GU_REQUIRE(call, array, "array", data, "data", count, "count");
    // guarded() written out: the compiler keeps its lambda out of line here.
    try {
        using Element = kernel::internal::ComputedElementOf<E>;
        // Filled by handOver and passed on to *data last. When the kernel's read throws, none of
        // the three outputs has been written.
        double* elements = nullptr;
        *array = handOver(ArrayHandle<Array<E, DataArray<E>>>(static_cast<typename Element::Item*>(
                              kernel::internal::getComputedArrayAt(zone, name, n, optional != 0, Element::operations))),
                          elements, *count);
        *data = elements;
        return GU_OK;
    } catch (...) {
        // The function is noexcept, so an exception that got past this catch would end the process
        // instead of giving the host a status.
        return failWithCurrentException();
    }
}

template <class E>
[[gnu::always_inline]] inline gu_status computedArray(const char* call, const char* zone, const char* name, uint64_t n,
                                                      int optional, gu_array** array, const double** data,
                                                      uint64_t* count) noexcept {
    // This has to come before the views are built: a string_view made from a bare pointer measures
    // it with strlen, which must not meet a null.
    GU_REQUIRE(call, zone, "zone", name, "name");
    return readComputed<E>(call, std::string_view(zone), std::string_view(name), n, optional, array, data, count);
}

template <class E>
[[gnu::always_inline]] inline gu_status computedArray(const char* call, const char* zone, size_t zone_length,
                                                      const char* name, size_t name_length, uint64_t n, int optional,
                                                      gu_array** array, const double** data,
                                                      uint64_t* count) noexcept {
    // The lengths are taken as given and no terminator is looked for here, so each must not exceed
    // the text it belongs to. A null pointer is refused even with length 0.
    GU_REQUIRE(call, zone, "zone", name, "name");
    return readComputed<E>(call, std::string_view(zone, zone_length), std::string_view(name, name_length), n,
                           optional, array, data, count);
}

}  // namespace

extern "C" {

gu_status gu_set_cell_zone_recipes(const char* zone, const char* const* to_frames, const char* const* to_variables,
                                   size_t to_count, const char* const* from_frames,
                                   const char* const* from_variables, size_t from_count) {
    // The setter is bound to its double instantiation; the C interface offers no other precision.
    return zoneRecipes("gu_set_cell_zone_recipes", &setCellZoneTransformationRecipes<double>, zone, to_frames,
                       to_variables, to_count, from_frames, from_variables, from_count);
}

gu_status gu_set_face_zone_recipes(const char* zone, const char* const* to_frames, const char* const* to_variables,
                                   size_t to_count, const char* const* from_frames,
                                   const char* const* from_variables, size_t from_count) {
    return zoneRecipes("gu_set_face_zone_recipes", &setFaceZoneTransformationRecipes<double>, zone, to_frames,
                       to_variables, to_count, from_frames, from_variables, from_count);
}

gu_status gu_set_node_zones_recipes(const char* const* frames, size_t count) {
    if (count != 0 && frames == nullptr) return nullArgument("gu_set_node_zones_recipes", "frames");
    // textsOf runs before the setter is entered, so a null entry fails the call without changing
    // any recipe. Node zones take frames only, with neither a zone nor variables.
    return guarded([&] { setNodeZonesTransformationRecipes<double>(textsOf("gu_set_node_zones_recipes", frames, count)); });
}

gu_status gu_computed_array(const char* zone, const char* name, uint64_t n, int optional, gu_array** array,
                            const double** data, uint64_t* count) {
    return computedArray<::Vector<double, 3>>("gu_computed_array", zone, name, n, optional, array, data,
                                                      count);
}

gu_status gu_computed_complex_array(const char* zone, const char* name, uint64_t n, int optional, gu_array** array,
                                    const double** data, uint64_t* count) {
    // The host gets a pointer to double here as well, so the signature does not show that the
    // elements are complex. The host has to pick the call that fits the elements the recipe
    // computes.
    return computedArray<::Vector<std::complex<double>, 3>>("gu_computed_complex_array", zone, name, n,
                                                                    optional, array, data, count);
}

gu_status gu_computed_array_n(const char* zone, size_t zone_length, const char* name, size_t name_length, uint64_t n,
                              int optional, gu_array** array, const double** data, uint64_t* count) {
    return computedArray<::Vector<double, 3>>("gu_computed_array_n", zone, zone_length, name, name_length, n,
                                              optional, array, data, count);
}

gu_status gu_computed_complex_array_n(const char* zone, size_t zone_length, const char* name, size_t name_length,
                                      uint64_t n, int optional, gu_array** array, const double** data,
                                      uint64_t* count) {
    return computedArray<::Vector<std::complex<double>, 3>>("gu_computed_complex_array_n", zone, zone_length, name,
                                                            name_length, n, optional, array, data, count);
}

}  // extern "C"
