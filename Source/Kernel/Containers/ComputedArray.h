// Arrays computed on demand: getComputedArray<E>.
//
// An array item may have, beside it in its directory D, a recipe
// (D/recipe/<name>), an init function (D/init-fcn/<name>) or an init value
// (D/init/<name>). Reading the array through getComputedArray creates it on
// first read, computes it from its recipe, serves it from the store while it
// is fresh, and computes it again once it is out of date: when its recipe
// item carries a newer stamp than the array, or when an array its recipe
// read has changed since (ArrayTracer::stale). Renewing the stamp of an
// array's recipe item (Database::touch) is therefore how a host has that
// array, and every array computed from it, computed again on their next
// reads without re-declaring anything, for instance after it moved the
// frame of a frame variant.
//
// A recipe fills the array through the database and renews the array's stamp
// when it is done (getComputedArray changes no stamp). It may read other
// computed arrays; reading its own array raises
// ArrayTracer::RecursiveDependency instead of recomputing it again.
//
// A header template because its element types live outside the kernel;
// hosts use it with Vector<double,3> and Vector<std::complex<double>,3>.
#pragma once

#include <Kernel/ArrayScavenger.h>
#include <Kernel/ArrayTracer.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/MemoryManagement.h>
#include <Kernel/Table.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <string_view>

/// A recipe or init function: called with the directory that holds the array
/// and the array's name.
using RecipeFunction = void (*)(const std::string&, const std::string&);

namespace kernel::internal {

/// The function stored at `path`; a null pointer is refused with
/// Database::NotFound ("<what> is null: " + path) rather than called.
inline RecipeFunction storedFunction(Database& db, const std::string& path, const char* what) {
    const RecipeFunction f = db.find<RecipeFunction>(path);
    if (!f) throw Database::NotFound(db.cwd(), std::string(what) + " is null: " + path);
    return f;
}

/// n * perElement, or the largest value when the product does not fit.
constexpr std::uint64_t saturatingProduct(std::uint64_t n, std::uint64_t perElement) noexcept {
    return perElement != 0 && n > std::numeric_limits<std::uint64_t>::max() / perElement
               ? std::numeric_limits<std::uint64_t>::max()
               : n * perElement;
}

/// Runs the recipe at `recipe` for the array at `p`. `valid` stays false
/// when it fails, so that the purge of the failing read removes the array.
template <class Item>
void runRecipe(Database& db, Item& item, Database::Path& p, const Database::Path& recipe) {
    item.valid = false;
    ArrayTracer::clear(p);
    storedFunction(db, recipe.full, "recipe function")(p.dir, p.name);
    item.valid = true;
}

template <class E>
using ComputedArrayHandle = ArrayHandle<Array<E, DataArray<E>>>;

/// Existing array: served as it is when fresh, computed again when out of
/// date, refused while its computation is under way.
template <class E>
ComputedArrayHandle<E> readExisting(Database& db, Database::Path& p, Database::Path& r, std::uint64_t n,
                                    const ArrayTracer& tracer) {
    ComputedArrayHandle<E> h = db.find<Array<E, DataArray<E>>>(p.full, n, true);
    auto& item = *h.item;
    // An array whose computation is under way (read again from inside it,
    // under this spelling of its path or any other, which only the cleared
    // flag tells) is never computed again: that would recurse without end.
    // The validity check below refuses it.
    if (!tracer.recursive() && item.valid && db.exists(r)) {
        const std::uint64_t s = item.stamp;
        if (db.stamp(r) > s || ArrayTracer::stale(p, s, 0)) {
            runRecipe(db, item, p, r);
            return h;
        }
    }
    if (!item.valid) throw ArrayTracer::RecursiveDependency("Access of invalid array " + p.full);
    return h;
}

/// One attempt at creating the array and filling it from its recipe, init
/// function or init value.
template <class E>
ComputedArrayHandle<E> create(Database& db, Database::Path& p, Database::Path& r, std::uint64_t n, bool optional) {
    ComputedArrayHandle<E> h = db.get<Array<E, DataArray<E>>>(p.full, n);
    auto& item = *h.item;
    if (db.exists(r)) {
        item.valid = false;
        ArrayScavenger::insert(p.full);
        runRecipe(db, item, p, r);
        return h;
    }
    const std::string initFcnDir = p.dir + "/init-fcn";
    if (db.exists(initFcnDir, p.name)) {
        item.valid = false;
        storedFunction(db, initFcnDir + "/" + p.name, "init function")(p.dir, p.name);
        // Cleared after the call: what an init function reads never makes
        // the array out of date.
        ArrayTracer::clear(p);
        item.valid = true;
        return h;
    }
    const std::string initDir = p.dir + "/init";
    if (db.exists(initDir, p.name)) {
        const E v = db.find<E>(initDir + "/" + p.name);
        std::fill(h->begin(), h->end(), v);
        return h;
    }
    if (optional) return h;
    item.valid = false;
    throw Database::NotFound(db.cwd(), "recipe function not found: " + p.dir + "/" + p.name);
}

/// Creation under the memory limit: room is made first, and an allocation
/// failure is retried after releasing more, three attempts in all.
template <class E>
ComputedArrayHandle<E> createWithinLimit(Database& db, Database::Path& p, Database::Path& r, std::uint64_t n,
                                         bool optional) {
    const std::uint64_t needed = saturatingProduct(n, DataArray<E>::elementSize);
    ArrayScavenger sc;
    sc.limit(MemoryManagement::_memoryLimit, needed);
    for (int attempt = 0;; ++attempt) {
        try {
            return create<E>(db, p, r, n, optional);
        } catch (const std::bad_alloc& e) {
            if (attempt == 0) {
                sc.limit(db.memory("/"), needed);
            } else if (attempt == 1) {
                ArrayScavenger::purge();
            } else {
                throw e;  // a copy of the failure, as documented
            }
        }
    }
}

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
/// first removes the arrays left invalid by failed computations
/// (ArrayScavenger::purgeInvalidArrays); values already written stay.
/// Throws ArrayTracer::RecursiveDependency when the array is read from inside
/// its own computation (or is still marked invalid by a failed one, a held
/// handle having kept it from the purge), the errors of Database::find and
/// Database::get, Database::NotFound for a stored null function pointer, and
/// std::bad_alloc (with memory limiting on, after three attempts).
template <class E>
ArrayHandle<Array<E, DataArray<E>>> getComputedArray(const std::string& directory, const std::string& name,
                                                     std::uint64_t n, bool optional) {
    Database db;
    Database::Path p;
    db.directPath(directory, name, p);
    Database::Path r;
    kernel::recipePath(p, r);
    ArrayTracer tracer(p);
    try {
        if (db.exists(p))
            return kernel::internal::readExisting<E>(db, p, r, n, tracer);
        if (!MemoryManagement::_enableMemoryLimit) return kernel::internal::create<E>(db, p, r, n, optional);
        return kernel::internal::createWithinLimit<E>(db, p, r, n, optional);
    } catch (...) {
        // The purge is clean-up: a failure in it must not replace the error
        // being reported.
        try {
            ArrayScavenger::purgeInvalidArrays();
        } catch (...) {
        }
        throw;
    }
}
