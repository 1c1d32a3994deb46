// libFuzzer target: a small program over the kernel, read from the input.
//
// Each op-code makes directories, data items, arrays, recipes and links
// (cycles and links to nowhere included), removes, renews stamps, inserts
// items built earlier, takes and drops handles, switches memory limiting,
// or asks find, get, exists, type and getComputedArray with paths of any
// bytes and any counts. Paths are built from a few components that reach
// the same item under different spellings ("z", "z/", "z/.", "z/../z", a
// link to "z"), or taken raw. After every step the store, the tracer and the
// scavenger must pass their invariant checks, and every computed array must
// hold what a recomputation from the current store gives.
//
// Recipes: the array X of a directory D is computed from the array next(X)
// of D (a -> b -> c -> d -> e -> a) as 2 * x + 1, element by element, read
// through getComputedArray with the target's element count.
#include <GeomUtil/Vector.h>
#include <Kernel/Kernel.h>
#include <Kernel/Table.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Real = Vector<double, 3>;
using RealArray = Array<Real, DataArray<Real>>;
using Handle = ArrayHandle<RealArray>;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "kernel fuzz: %s\n", what.c_str());
    std::abort();
}

const char* const arrayNames[] = {"a", "b", "c", "d", "e"};

std::string next(const std::string& name) {
    for (std::size_t i = 0; i < 5; ++i)
        if (name == arrayNames[i]) return arrayNames[(i + 1) % 5];
    return "a";
}

double mapped(double x) { return 2.0 * x + 1.0; }

void fuzzRecipe(const std::string& dir, const std::string& name) {
    Database db;
    Handle target = db.find<RealArray>(dir + "/" + name, 0, false);
    const Handle source = getComputedArray<Real>(dir, next(name), target->size(), false);
    for (std::uint64_t i = 0; i < target->size(); ++i) (*target)[i] = Real(mapped((*source)[i][0]), 0.0, 0.0);
    target.item->touch();
}

const char* const components[] = {"z", "y", "a", "b", "c", "d", "e", "l", "m", "", ".", "..", "recipe", "k"};

std::string component(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) return in.ConsumeRandomLengthString(12);
    return components[in.ConsumeIntegralInRange<std::size_t>(0, std::size(components) - 1)];
}

// A path of one to four components, usually absolute under "/f".
std::string path(FuzzedDataProvider& in) {
    const int form = in.ConsumeIntegralInRange<int>(0, 7);
    if (form == 0) return in.ConsumeRandomLengthString(24);  // any bytes
    std::string p = form == 1 ? "" : "/f";
    const int parts = in.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < parts; ++i) p += (p.empty() && form == 1 ? "" : "/") + component(in);
    return p;
}

// The value of the array `name` of `dir` as a recomputation from the store
// gives it, with `n` elements asked for; nothing when the read must fail
// (a dependency cycle, a source missing or too short, a wrong type).
std::optional<std::vector<double>> expected(const Database& db, const std::string& dir, const std::string& name,
                                            std::uint64_t n, std::set<std::string>& visiting) {
    Database::GenericData* item = db.locate(dir + "/" + name, true);
    Database::GenericData* recipe = db.locate(dir + "/recipe/" + name, true);
    const bool hasRecipe = recipe != nullptr && std::string(recipe->typeName()) == TypeName<RecipeFunction>::name() &&
                           static_cast<Database::Data<RecipeFunction>*>(recipe)->value != nullptr;
    if (item != nullptr && std::string(item->typeName()) != TypeName<RealArray>::name()) return std::nullopt;
    auto* array = item != nullptr ? static_cast<Database::Array<RealArray>*>(item) : nullptr;
    if (array != nullptr && n != 0 && array->array.count < n) return std::nullopt;
    if (!hasRecipe) {
        if (array == nullptr) return std::nullopt;
        std::vector<double> out;
        for (std::uint64_t i = 0; i < array->array.count; ++i) out.push_back(array->array[i][0]);
        return out;
    }
    const std::string key = dir + "/" + name;
    if (!visiting.insert(key).second) return std::nullopt;
    const std::uint64_t m = array != nullptr ? array->array.count : n;
    auto source = expected(db, dir, next(name), m, visiting);
    visiting.erase(key);
    if (!source || source->size() < m) return std::nullopt;
    std::vector<double> out;
    for (std::uint64_t i = 0; i < m; ++i) out.push_back(mapped((*source)[i]));
    return out;
}

void checkStore(const char* after) {
    for (const std::string& fault :
         {Database::checkInvariants(), ArrayTracer::checkInvariants(), ArrayScavenger::checkInvariants()})
        if (!fault.empty()) fail(std::string("after ") + after + ": " + fault);
    if (!ArrayTracer::evaluating().empty()) fail(std::string("after ") + after + ": reads left under way");
}

// Every array with a recipe beside it must read as its recomputation.
void checkFreshness(const char* after) {
    const Database db;
    std::vector<std::pair<std::string, std::string>> computed;
    Database::_data.forEach([&](const std::string& key, void* p) {
        auto* item = static_cast<Database::GenericData*>(p);
        if (item->asGenericArray() == nullptr) return;
        const std::size_t slash = key.rfind('/');
        const std::string dir = slash == 0 ? "" : key.substr(0, slash), name = key.substr(slash + 1);
        if (db.locate(dir + "/recipe/" + name, true) != nullptr) computed.emplace_back(dir, name);
    });
    for (const auto& [dir, name] : computed) {
        std::set<std::string> visiting;
        try {
            const Handle h = getComputedArray<Real>(dir, name, 0, false);
            const auto want = expected(db, dir, name, 0, visiting);
            if (!want) continue;  // a read the model cannot follow (the recipe read may still succeed)
            for (std::uint64_t i = 0; i < h->size(); ++i)
                if ((*h)[i][0] != (*want)[i])
                    fail(std::string("after ") + after + ": stale " + dir + "/" + name + "[" + std::to_string(i) +
                         "] = " + std::to_string((*h)[i][0]) + ", recomputed " + std::to_string((*want)[i]));
        } catch (const Database::Exception&) {
        } catch (const ArrayTracer::RecursiveDependency&) {
        } catch (const std::bad_alloc&) {
        }
    }
}

struct Program {
    FuzzedDataProvider in;
    Database db;  // its current directory moves with changeDir
    std::vector<Database::GenericData*> prebuilt;
    std::vector<Handle> held;

    Program(const std::uint8_t* data, std::size_t size) : in(data, size) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    ~Program() {
        held.clear();
        for (Database::GenericData* item : prebuilt) item->decrement();
        db = Database();
        MemoryManagement::_enableMemoryLimit = false;
        MemoryManagement::_memoryLimit = UINT64_MAX;
        Database::clear();
        ArrayScavenger::purge();
    }

    // Runs one op-code; `op` names it, also when it throws.
    void step(const char*& op) {
        static const char* const names[] = {"makeDirAndParents", "get<int>", "get<array>", "recipe", "makeLink",
                                            "remove", "touch", "build", "Directory::insert", "lookup",
                                            "getComputedArray", "getComputedArray", "drop handle", "memory limit",
                                            "changeDir", "clear"};
        const int code = in.ConsumeIntegralInRange<int>(0, 15);
        op = names[code];
        switch (code) {
        case 0:
            db.makeDirAndParents(path(in));
            return;
        case 1:
            db.get<int>(path(in)) = in.ConsumeIntegral<int>();
            return;
        case 2: {
            const std::string p = path(in);
            const std::uint64_t n = in.ConsumeIntegralInRange<std::uint64_t>(0, 6);
            Handle h = db.get<RealArray>(p, n);
            const double base = in.ConsumeIntegralInRange<int>(-50, 50);
            for (std::uint64_t i = 0; i < n; ++i) (*h)[i] = Real(base + double(i), 0.0, 0.0);
            h.item->touch();
            return;
        }
        case 3: {
            const std::string dir = path(in);
            db.makeDirAndParents(dir + "/recipe");
            db.get<RecipeFunction>(dir + "/recipe/" + arrayNames[in.ConsumeIntegralInRange<int>(0, 4)]) =
                &fuzzRecipe;
            return;
        }
        case 4: {
            const std::string p = path(in);
            db.makeLink(p, path(in));
            return;
        }
        case 5:
            db.remove(path(in));
            return;
        case 6:
            db.touch(path(in));
            return;
        case 7:
            if (prebuilt.size() < 4) {
                const std::uint64_t n = in.ConsumeIntegralInRange<std::uint64_t>(0, 6);
                if (in.ConsumeBool()) {
                    auto* array = new Database::Array<RealArray>(n);
                    for (std::uint64_t i = 0; i < n; ++i) array->array[i] = Real(100.0 + double(i), 0.0, 0.0);
                    prebuilt.push_back(array);
                } else {
                    prebuilt.push_back(new Database::Data<int>(in.ConsumeIntegral<int>()));
                }
            }
            return;
        case 8:
            if (!prebuilt.empty()) {
                const std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, prebuilt.size() - 1);
                Database::Directory* dir = db.findDir(path(in));
                const std::string name = component(in);
                if (dir != nullptr && dir->insert({name, prebuilt[i]})) prebuilt.erase(prebuilt.begin() + long(i));
            }
            return;
        case 9: {
            const std::string p = path(in);
            switch (in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: db.find<int>(p); break;
            case 1: db.get<int>(p); break;
            case 2: db.exists(p); break;
            case 3: db.type(p); break;
            default: db.find<RealArray>(p, in.ConsumeIntegral<std::uint64_t>(), in.ConsumeBool()); break;
            }
            return;
        }
        case 10:
        case 11: {
            const std::string dir = path(in);
            const std::string name = in.ConsumeBool() ? arrayNames[in.ConsumeIntegralInRange<int>(0, 4)] : component(in);
            std::uint64_t n = in.ConsumeBool() ? in.ConsumeIntegral<std::uint64_t>() : in.ConsumeIntegralInRange<std::uint64_t>(0, 6);
            // Any count for an array that is there (it is only compared);
            // a small one where the read may create it.
            if (!db.exists(dir + "/" + name)) n %= 7;
            Handle h = getComputedArray<Real>(dir, name, n, in.ConsumeBool());
            if (held.size() < 2 && in.ConsumeBool()) held.push_back(std::move(h));
            return;
        }
        case 12:
            if (!held.empty()) held.erase(held.begin());
            return;
        case 13:
            MemoryManagement::_enableMemoryLimit = in.ConsumeBool();
            MemoryManagement::_memoryLimit = in.ConsumeIntegralInRange<std::uint64_t>(0, 4000);
            return;
        case 14:
            db.changeDir(path(in));
            return;
        default:
            if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
                held.clear();
                db = Database();
                Database::clear();
            }
            return;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Program program(data, size);
    program.db.makeDirAndParents("/f/z/y");
    for (int steps = 0; program.in.remaining_bytes() > 0 && steps < 64; ++steps) {
        const char* op = "?";
        try {
            program.step(op);
        } catch (const Database::Exception&) {
        } catch (const ArrayTracer::RecursiveDependency&) {
        } catch (const std::bad_alloc&) {  // huge counts asked for
        } catch (const std::length_error&) {
        }
        checkStore(op);
        checkFreshness(op);
        checkStore(op);
    }
    return 0;
}
