// The status of each error kind, and the calling thread's last error.
#include "Boundary.h"

#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/Version.h>
#include <Kernel/ArrayTracer.h>
#include <Kernel/Containers/DatabaseErrors.h>

#include <new>
#include <stdexcept>
#include <string>

namespace geomutil::capi {
namespace {

// Kept per thread, so that one thread's failure never rewrites the text
// another thread is reading. `text` points either into `storage` or at a
// fixed text when there was no memory for a copy.
struct LastError {
    std::string storage;
    std::string adviceStorage;
    const char* text = "";
    const char* advice = "";
};

LastError& lastError() noexcept {
    thread_local LastError error;
    return error;
}

constexpr const char* noMemoryText = "std::bad_alloc";

}  // namespace

gu_status fail(gu_status status, const char* text, const char* advice) noexcept {
    LastError& error = lastError();
    try {
        error.storage.assign(text);
        error.adviceStorage.assign(advice);
        error.text = error.storage.c_str();
        error.advice = error.adviceStorage.c_str();
        return status;
    } catch (...) {
        error.text = noMemoryText;
        error.advice = "";
        return GU_NO_MEMORY;
    }
}

gu_status failWithCurrentException() noexcept {
    // Kinds before their bases: the first matching handler decides.
    try {
        throw;
    } catch (const FrameNotRegistered& e) {
        return fail(GU_FRAME_NOT_REGISTERED, e.what(), e.advice().c_str());
    } catch (const Database::NotFound& e) {
        return fail(GU_NOT_FOUND, e.what());
    } catch (const Database::WrongType& e) {
        return fail(GU_WRONG_TYPE, e.what());
    } catch (const Database::LengthError& e) {
        return fail(GU_LENGTH_ERROR, e.what());
    } catch (const Database::Exception& e) {
        return fail(GU_DATABASE_ERROR, e.what());
    } catch (const ArrayMemoryError& e) {
        return fail(GU_ARRAY_MEMORY_ERROR, e.what());
    } catch (const ArrayTracer::RecursiveDependency& e) {
        return fail(GU_RECURSIVE_DEPENDENCY, e.what());
    } catch (const std::out_of_range& e) {
        return fail(GU_OUT_OF_RANGE, e.what());
    } catch (const std::invalid_argument& e) {
        return fail(GU_INVALID_ARGUMENT, e.what());
    } catch (const std::length_error& e) {
        // A size past what a container can hold: the request, not the state.
        return fail(GU_INVALID_ARGUMENT, e.what());
    } catch (const std::logic_error& e) {
        return fail(GU_LOGIC_ERROR, e.what());
    } catch (const std::bad_alloc& e) {
        return fail(GU_NO_MEMORY, e.what());
    } catch (const std::exception& e) {
        return fail(GU_ERROR, e.what());
    } catch (...) {
        return fail(GU_ERROR, "unknown exception");
    }
}

gu_status nullArgument(const char* call, const char* argument) noexcept {
    try {
        return fail(GU_INVALID_ARGUMENT, (std::string(call) + ": " + argument + " is null").c_str());
    } catch (...) {
        return fail(GU_NO_MEMORY, noMemoryText);
    }
}

}  // namespace geomutil::capi

using namespace geomutil::capi;

extern "C" {

int gu_interface_version(void) { return GU_INTERFACE_VERSION; }

int gu_library_version(void) { return geomutil::libraryVersion(); }

const char* gu_last_error(void) { return lastError().text; }

const char* gu_last_error_advice(void) { return lastError().advice; }

const char* gu_status_name(gu_status status) {
    static constexpr const char* names[] = {
        "GU_OK",         "GU_NOT_FOUND",          "GU_WRONG_TYPE",           "GU_LENGTH_ERROR",
        "GU_DATABASE_ERROR", "GU_ARRAY_MEMORY_ERROR", "GU_RECURSIVE_DEPENDENCY", "GU_FRAME_NOT_REGISTERED",
        "GU_OUT_OF_RANGE", "GU_INVALID_ARGUMENT", "GU_LOGIC_ERROR",          "GU_NO_MEMORY",
        "GU_ERROR"};
    if (status < 0 || static_cast<std::size_t>(status) >= sizeof names / sizeof names[0]) return "GU_UNKNOWN";
    return names[status];
}

}  // extern "C"
