/// @file
/// Arrays computed on demand: getComputedArray<E>.
///
/// An array item may have, beside it in its directory D, a recipe
/// (`D/recipe/<name>`), an init function (`D/init-fcn/<name>`) or an init value
/// (`D/init/<name>`). Reading the array through getComputedArray creates it on
/// first read, computes it from its recipe, serves it from the store while it
/// is fresh, and computes it again once it is out of date: when its recipe
/// item carries a newer stamp than the array, or when an array its recipe
/// read has changed since (ArrayTracer::stale). Renewing the stamp of an
/// array's recipe item (Database::touch) is therefore how a host has that
/// array, and every array computed from it, computed again on their next
/// reads without re-declaring anything, for instance after it moved the
/// frame of a frame variant.
///
/// A recipe fills the array through the database and renews the array's stamp
/// when it is done (getComputedArray changes no stamp). It may read other
/// computed arrays; reading its own array raises
/// ArrayTracer::RecursiveDependency instead of recomputing it again.
///
/// Threads: evaluation runs on one thread at a time, with no other thread
/// using the store (it creates, computes and removes arrays). The thread of
/// the outermost read under way owns it, its recipes' nested reads included;
/// a getComputedArray entered on another thread meanwhile throws
/// std::logic_error naming the array before it changes anything. Once the
/// arrays are evaluated, any number of threads may read them through
/// lookups and handles: evaluate every zone on one thread, then hand the
/// element pointers (keeping the handles) to the workers.
///
/// The evaluation itself (the freshness test, the recipe and init dispatch,
/// creation under the memory limit and the purge on failure) is compiled once
/// in the kernel (ComputedArray.cpp) over untyped array items. This header is
/// its typed shell: the vector element types live outside the kernel (hosts
/// use Vector<double,3> and Vector<std::complex<double>,3>, and the scalars
/// double and std::complex<double>), and only the typed find and get of the
/// array, the init-value fill and the element size depend on them. Every
/// element type follows the same rules; for the memory limit an element
/// counts its size (8, 16, 24 or 48 bytes).
#pragma once

// The bookkeeping that the reads' contract names (the memory limit, the
// purge, the recursive-read error) comes with this header, as it always did.
#include <Kernel/ArrayScavenger.h>
#include <Kernel/ArrayTracer.h>
#include <Kernel/MemoryManagement.h>

#include <Kernel/Export.h>
#include <Kernel/Containers/ArrayHandle.h>
#include <Kernel/Containers/DataArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Containers/RecipeFunction.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace kernel::internal {

/// n * perElement, or the largest value when the product does not fit (the
/// bytes the memory limit makes room for).
constexpr std::uint64_t saturatingProduct(std::uint64_t n, std::uint64_t perElement) noexcept {
    return perElement != 0 && n > std::numeric_limits<std::uint64_t>::max() / perElement
               ? std::numeric_limits<std::uint64_t>::max()
               : n * perElement;
}

/// What the compiled evaluator needs of one element type: the typed
/// operations on its array items, reached through plain function pointers.
struct ComputedElement {
    /// find of the array at `path` with at least `n` elements (any when 0);
    /// returns the item with one reference added for the caller.
    Database::GenericArray* (*find)(Database& db, const std::string& path, std::uint64_t n);
    /// get of the array at `path` with exactly `n` elements, created holding
    /// zeros when missing; returns the item with one reference added.
    Database::GenericArray* (*get)(Database& db, const std::string& path, std::uint64_t n);
    /// Writes the element value stored at `initPath` into every element of
    /// `array`, index 0 upwards.
    void (*fill)(Database& db, Database::GenericArray& array, const std::string& initPath);
    /// Bytes one element takes, for the memory limit.
    std::uint64_t elementSize;
    /// find<RecipeFunction> of the recipe or init function at `path`. Not
    /// typed by the element, but read on this side too, so that the kernel
    /// never instantiates Database::Data<RecipeFunction>: where it did (in
    /// sanitizer builds, say) that class's type information would be
    /// exported with the kernel's own classes.
    RecipeFunction (*function)(Database& db, const std::string& path);
    /// find of the array at `path` as above, given `item`, what
    /// Database::locate(path, true) found there: the table is not searched
    /// again unless `item` is not of the type (the lookup then gives the
    /// error).
    Database::GenericArray* (*findAt)(Database& db, Database::GenericData* item, const std::string& path,
                                      std::uint64_t n);
    /// function(db, path) given `item`, what Database::locate(path, true)
    /// found there.
    RecipeFunction (*functionAt)(Database& db, Database::GenericData* item, const std::string& path);
};

/// ComputedElement::function.
inline RecipeFunction findStoredFunction(Database& db, const std::string& path) {
    return db.find<RecipeFunction>(path);
}

/// ComputedElement::functionAt.
inline RecipeFunction storedFunctionAt(Database& db, Database::GenericData* item, const std::string& path) {
    if (!hasType(item, TypeName<RecipeFunction>::name())) return findStoredFunction(db, path);
    return static_cast<Database::Data<RecipeFunction>*>(item)->value;
}

/// The typed operations of getComputedArray<E>.
template <class E>
struct ComputedElementOf {
    /// The stored array item of element type E.
    using Item = Database::Array<Array<E, DataArray<E>>>;

    /// The handle's reference, handed over to the caller.
    static Database::GenericArray* handOver(ArrayHandle<Array<E, DataArray<E>>>&& h) noexcept {
        h.array = nullptr;
        return std::exchange(h.item, nullptr);
    }
    /// ComputedElement::find for E.
    static Database::GenericArray* find(Database& db, const std::string& path, std::uint64_t n) {
        return handOver(db.find<Array<E, DataArray<E>>>(path, n, true));
    }
    /// ComputedElement::findAt for E.
    static Database::GenericArray* findAt(Database& db, Database::GenericData* item, const std::string& path,
                                          std::uint64_t n) {
        if (!hasType(item, TypeName<Array<E, DataArray<E>>>::name())) return find(db, path, n);
        return handOver(foundArray(static_cast<Item*>(item), path, n, true));
    }
    /// ComputedElement::get for E.
    static Database::GenericArray* get(Database& db, const std::string& path, std::uint64_t n) {
        return handOver(db.get<Array<E, DataArray<E>>>(path, n));
    }
    /// ComputedElement::fill for E.
    static void fill(Database& db, Database::GenericArray& array, const std::string& initPath) {
        const E v = db.find<E>(initPath);
        Array<E, DataArray<E>>& elements = static_cast<Item&>(array).array;
        std::fill(elements.begin(), elements.end(), v);
    }

    /// The table handed to the evaluator.
    static constexpr ComputedElement operations{&find,   &get,   &fill, DataArray<E>::elementSize, &findStoredFunction,
                                                &findAt, &storedFunctionAt};
};

/// The evaluation behind getComputedArray<E> (see it below), for the element
/// type `element` describes; returns the array item with one reference that
/// the caller takes over.
KERNEL_API Database::GenericArray* getComputedArrayImpl(const std::string& directory, const std::string& name,
                                                        std::uint64_t n, bool optional,
                                                        const ComputedElement& element);

}  // namespace kernel::internal

/// Reads the array `name` of `directory`, creating and computing it from its
/// recipe, init function or init value when missing, and recomputing it when
/// it is out of date. `n` is the element count needed (0: any); an existing
/// array must have at least n elements, a new one gets exactly n. With
/// `optional` a missing array that has no recipe, init function or init
/// value is created holding zeros; without it that is Database::NotFound
/// ("recipe function not found: " + directory + "/" + name).
///
/// The handle holds exactly one reference. Any exception leaving the read
/// first removes the arrays left invalid by failed reads (this one and
/// those nested in it, and earlier ones whose array a handle kept back then),
/// as ArrayScavenger::purgeInvalidArrays would, at the cost of those arrays
/// rather than of the store; values already written stay. An array a host
/// marks invalid itself goes with purgeInvalidArrays only.
/// Throws ArrayTracer::RecursiveDependency when the array is read from inside
/// its own computation (or is still marked invalid by a failed one, a held
/// handle having kept it from the purge), the errors of Database::find and
/// Database::get, Database::NotFound for a stored null function pointer,
/// std::bad_alloc (with memory limiting on, after three attempts), and
/// std::logic_error ("getComputedArray: " + directory + "/" + name + " read
/// while another thread evaluates arrays; evaluate on one thread at a time")
/// when another thread's evaluation is under way; that read changes nothing.
template <class E>
ArrayHandle<Array<E, DataArray<E>>> getComputedArray(const std::string& directory, const std::string& name,
                                                     std::uint64_t n, bool optional) {
    using Element = kernel::internal::ComputedElementOf<E>;
    return ArrayHandle<Array<E, DataArray<E>>>(static_cast<typename Element::Item*>(
        kernel::internal::getComputedArrayImpl(directory, name, n, optional, Element::operations)));
}
