// libFuzzer target: a small program over the kernel, read from the input.
//
// Each op-code makes directories, data items, arrays, recipes and links
// (cycles and links to nowhere included), removes, renews stamps, inserts
// items built earlier, takes and drops handles, switches memory limiting,
// or asks find, get, exists, type and getComputedArray with paths of any
// bytes and any counts, or tears the store down as the end of the process
// does and goes on with a new one. Paths are built from a few components that reach
// the same item under different spellings ("z", "z/", "z/.", "z/../z", a
// link to "z"), or taken raw. After every step the store, the tracer and the
// scavenger must pass their invariant checks, the host's own arrays must
// still be there unless the step removed something, and every computed
// array, read through a spelling of its directory the input picks, must hold
// what a recomputation from the current store gives.
//
// Recipes: the array X of a directory D is computed from the array next(X)
// of D (a -> b -> c -> a) as 2 * x + 1, element by element, read through
// getComputedArray with the target's element count.
#include <GeomUtil/Vector.h>
#include <Kernel/Kernel.h>
#include <Kernel/Table.h>
#include <Kernel/internal/StoreTeardown.h>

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

const char* const arrayNames[] = {"a", "b", "c"};

std::string next(const std::string& name) {
    for (std::size_t i = 0; i < 3; ++i)
        if (name == arrayNames[i]) return arrayNames[(i + 1) % 3];
    return "a";
}

double mapped(double x) { return 2.0 * x + 1.0; }

// The arrays whose values a recipe wrote last, by key: only those must read
// as their recomputation (an array the host wrote after its recipe was
// stored is, by design, served as the host wrote it).
std::map<std::string, const Database::GenericData*>& recipeWritten() {
    static std::map<std::string, const Database::GenericData*> written;
    return written;
}

void fuzzRecipe(const std::string& dir, const std::string& name) {
    Database db;
    Handle target = db.find<RealArray>(dir + "/" + name, 0, false);
    const Handle source = getComputedArray<Real>(dir, next(name), target->size(), false);
    for (std::uint64_t i = 0; i < target->size(); ++i) (*target)[i] = Real(mapped((*source)[i][0]), 0.0, 0.0);
    target.item->touch();
    // Computed through a name that is a link, the array has two recipes (its
    // own and the one beside the link) and no one right value: not held to
    // either.
    Database::Directory* d = db.findDir(dir);
    std::string n = name;
    const bool throughLink = d != nullptr && d->entry(n) != nullptr && d->entry(n)->asLink() != nullptr;
    if (db.findData(d, n, true) != target.item || d == nullptr) return;
    if (throughLink)
        recipeWritten().erase(d->path() + n);
    else
        recipeWritten()[d->path() + n] = target.item;
}

// KERNEL_FUZZ_TRACE set: every op and path on standard error, to read a
// crashing input back as a program.
const bool tracing = std::getenv("KERNEL_FUZZ_TRACE") != nullptr;

const std::string& traced(const std::string& text) {
    if (tracing) std::fprintf(stderr, " \"%s\"", text.c_str());
    return text;
}

const char* const components[] = {"z", "y", "a", "b", "c", "d", "e", "l", "m", "", ".", "..", "recipe", "k"};

std::string component(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) return traced(in.ConsumeRandomLengthString(12));
    return traced(components[in.ConsumeIntegralInRange<std::size_t>(0, std::size(components) - 1)]);
}

// The zone most programs work in, spelled in the ways hosts spell it.
const char* const zoneSpellings[] = {"/f/z", "/f/z/", "/f/z/.", "/f/lz", "/f/z/y/..", "f/z", "/f//z", "/f/z/y"};

std::string zone(FuzzedDataProvider& in) {
    return zoneSpellings[in.ConsumeIntegralInRange<std::size_t>(0, std::size(zoneSpellings) - 1)];
}

// A path: mostly a zone spelling and a name, else one to four components,
// usually absolute under "/f", or any bytes.
std::string path(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) {
        const std::string z = zone(in);
        return traced(z + "/" + (in.ConsumeBool() ? arrayNames[in.ConsumeIntegralInRange<int>(0, 2)] : component(in)));
    }
    const int form = in.ConsumeIntegralInRange<int>(0, 7);
    if (form == 0) return traced(in.ConsumeRandomLengthString(24));  // any bytes
    std::string p = form == 1 ? "" : "/f";
    const int parts = in.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < parts; ++i) {
        const std::string c = in.ConsumeIntegralInRange<int>(0, 15) == 0
                                  ? in.ConsumeRandomLengthString(12)
                                  : components[in.ConsumeIntegralInRange<std::size_t>(0, std::size(components) - 1)];
        p += (p.empty() && form == 1 ? "" : "/") + c;
    }
    return traced(p);
}

std::string keyOf(const Database& db, const std::string& p);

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
    // One the host wrote after its recipe was stored is served as written
    // until something it was once computed from changes: not followed.
    // Nor is a name that is a link to another array: that array then has
    // two recipes, its own and the one beside the link, and no one answer.
    if (array != nullptr) {
        const std::string key = keyOf(db, dir + "/" + name);
        Database::GenericData* own = db.locate(dir + "/" + name, false);
        if (own == nullptr || own->asLink() != nullptr) return std::nullopt;
        const auto written = recipeWritten().find(key);
        if (written == recipeWritten().end() || written->second != item) return std::nullopt;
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

// The directory `dir` (a key) spelled another way: as it is, with a final
// "/", with "/.", through its parent and "..", or through a link to it.
std::string spelled(const std::string& dir, int how, const std::vector<std::string>& links) {
    switch (how) {
    case 1: return dir + "/";
    case 2: return dir + "/.";
    case 3: {
        const std::size_t slash = dir.rfind('/');
        return slash == std::string::npos || slash == 0 ? dir : dir + "/.." + dir.substr(slash);
    }
    case 4: {
        const Database db;
        for (const std::string& link : links)
            if (Database::Directory* d = db.findDir(link); d != nullptr && d->path() == dir + "/") return link;
        return dir;
    }
    default: return dir;
    }
}

// Every array with a recipe beside it must read as its recomputation,
// through whichever spelling of its directory `how` picks.
void checkFreshness(const char* after, int how, const std::vector<std::string>& links) {
    const Database db;
    std::vector<std::pair<std::string, std::string>> computed;
    Database::_data.forEach([&](const std::string& key, void* p) {
        auto* item = static_cast<Database::GenericData*>(p);
        if (item->asGenericArray() == nullptr) return;
        const std::size_t slash = key.rfind('/');
        const std::string dir = slash == 0 ? "" : key.substr(0, slash), name = key.substr(slash + 1);
        const auto written = recipeWritten().find(key);
        if (written != recipeWritten().end() && written->second == item &&
            db.locate(dir + "/recipe/" + name, true) != nullptr)
            computed.emplace_back(dir, name);
    });
    for (const auto& [dir, name] : computed) {
        std::set<std::string> visiting;
        try {
            const Handle h = getComputedArray<Real>(spelled(dir, how, links), name, 0, false);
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

// The key of the item `p` names (links followed), or "" when there is none.
std::string keyOf(const Database& db, const std::string& p) {
    std::string dir, name;
    Database::split(p, dir, name);
    Database::Directory* d = db.findDir(dir);
    Database::GenericData* item = db.findData(d, name, true);
    if (item == nullptr || d == nullptr || item->asDirectory() != nullptr) return {};
    return d->path() + name;
}

bool hasRecipe(const Database& db, const std::string& key) {
    const std::size_t slash = key.rfind('/');
    return db.locate(key.substr(0, slash) + "/recipe/" + key.substr(slash + 1), true) != nullptr;
}

struct Program {
    FuzzedDataProvider in;
    Database db;  // its current directory moves with changeDir
    std::vector<Database::GenericData*> prebuilt;
    std::vector<Handle> held;
    std::vector<std::string> links;  // absolute paths of the links made
    // The host's own arrays (made where no recipe stood), by key: only the
    // program's own removals may take them out of the store.
    std::set<std::string> hostArrays;
    bool removedSomething = false;  // by the step just run

    // Host arrays a read may legitimately compute into and so fail and purge:
    // those a link names (a recipe beside the link, stored now or later,
    // computes into them).
    std::set<std::string> exposed() const {
        std::set<std::string> out;
        for (const std::string& link : links) {
            Database::GenericData* item = db.locate(link, false);
            if (item == nullptr || item->asLink() == nullptr) continue;
            if (const std::string target = keyOf(db, link); hostArrays.count(target)) out.insert(target);
        }
        return out;
    }

    // After a step: the host's arrays are all there unless the step removed
    // something; a recipe stored beside one makes it a computed array.
    void checkHostArrays(const char* after, const std::set<std::string>& exposedBefore) {
        for (auto it = hostArrays.begin(); it != hostArrays.end();) {
            if (hasRecipe(db, *it)) {  // the host made it a computed array
                it = hostArrays.erase(it);
                continue;
            }
            Database::GenericData* item = db.locate(*it, false);
            const bool there = item != nullptr && item->asGenericArray() != nullptr;
            if (!there && !removedSomething && !exposedBefore.count(*it))
                fail(std::string("after ") + after + ": the host's array " + *it + " left the store");
            it = there ? std::next(it) : hostArrays.erase(it);
        }
    }

    Program(const std::uint8_t* data, std::size_t size) : in(data, size) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    ~Program() {
        held.clear();
        recipeWritten().clear();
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
                                            "changeDir", "clear", "rewrite", "teardown"};
        const int code = in.ConsumeIntegralInRange<int>(0, 17);
        op = names[code];
        if (tracing) std::fprintf(stderr, "\n%s", op);
        switch (code) {
        case 0:
            db.makeDirAndParents(path(in));
            return;
        case 1:
            db.get<int>(path(in)) = in.ConsumeIntegral<int>();
            return;
        case 2: {
            const std::string p = path(in);
            const std::uint64_t n = in.ConsumeIntegralInRange<std::uint64_t>(1, 3);
            Handle h = db.get<RealArray>(p, n);
            const double base = in.ConsumeIntegralInRange<int>(-50, 50);
            for (std::uint64_t i = 0; i < n; ++i) (*h)[i] = Real(base + double(i), 0.0, 0.0);
            h.item->touch();
            if (const std::string key = keyOf(db, p); !key.empty()) {
                recipeWritten().erase(key);  // the host's values now
                if (!hasRecipe(db, key)) hostArrays.insert(key);
            }
            return;
        }
        case 3: {
            const std::string dir = in.ConsumeBool() ? traced(zone(in)) : path(in);
            db.makeDirAndParents(dir + "/recipe");
            db.get<RecipeFunction>(dir + "/recipe/" + traced(arrayNames[in.ConsumeIntegralInRange<int>(0, 2)])) =
                &fuzzRecipe;
            return;
        }
        case 4: {
            const std::string p = path(in);
            db.makeLink(p, path(in));
            links.push_back(p.empty() || p.front() != '/' ? db.cwd() + p : p);
            return;
        }
        case 5:
            removedSomething = true;
            db.remove(path(in));
            return;
        case 6:
            db.touch(path(in));
            return;
        case 7:
            if (prebuilt.size() < 4) {
                const std::uint64_t n = in.ConsumeIntegralInRange<std::uint64_t>(0, 3);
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
                // Put in place of what is there, in one step: no read between.
                const std::string dirPath = path(in);
                const std::string name = component(in);
                if (in.ConsumeBool()) {
                    removedSomething = true;
                    db.remove(dirPath + "/" + name);
                }
                Database::Directory* dir = db.findDir(dirPath);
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
            const std::string dir = in.ConsumeBool() ? traced(zone(in)) : path(in);
            const std::string name =
                in.ConsumeBool() ? traced(arrayNames[in.ConsumeIntegralInRange<int>(0, 2)]) : component(in);
            std::uint64_t n = in.ConsumeBool() ? in.ConsumeIntegral<std::uint64_t>() : in.ConsumeIntegralInRange<std::uint64_t>(0, 3);
            // Any count for an array that is there and stays (it is only
            // compared); a small one where the read may create it: under
            // AddressSanitizer a throwing operator new that cannot be served
            // ends the process instead of throwing std::bad_alloc.
            if (!Database().exists(dir + "/" + name) || MemoryManagement::_enableMemoryLimit) n = 1 + n % 3;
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
        case 16: {
            // The host changes an array it reads from and renews its stamp.
            const std::string p = path(in);
            Database::GenericData* item = db.locate(p, true);
            if (item == nullptr || std::string(item->typeName()) != TypeName<RealArray>::name()) return;
            auto& array = static_cast<Database::Array<RealArray>*>(item)->array;
            const double base = in.ConsumeIntegralInRange<int>(-50, 50);
            for (std::uint64_t i = 0; i < array.count; ++i) array[i] = Real(base + double(i), 0.0, 0.0);
            item->touch();
            if (const std::string key = keyOf(db, p); !key.empty()) recipeWritten().erase(key);
            return;
        }
        case 17:
            // What the end of the process runs, in the middle of it: the
            // store and its bookkeeping go (handles on arrays may outlive
            // them), and the next use makes everything anew.
            if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
                removedSomething = true;
                if (in.ConsumeBool()) held.clear();
                kernel::internal::tearDownStore();
                db = Database();
                db.makeDirAndParents("/f/z/y");
            }
            return;
        default:
            if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
                removedSomething = true;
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
    program.db.makeLink("/f/lz", "/f/z");
    program.links.push_back("/f/lz");
    for (int steps = 0; program.in.remaining_bytes() > 0 && steps < 64; ++steps) {
        const char* op = "?";
        const std::set<std::string> exposed = program.exposed();
        program.removedSomething = false;
        try {
            program.step(op);
        } catch (const Database::Exception&) {
        } catch (const ArrayTracer::RecursiveDependency&) {
        } catch (const std::bad_alloc&) {  // huge counts asked for
        } catch (const std::length_error&) {
        }
        checkStore(op);
        // The freshness check reads too: what the step exposed counts as well.
        std::set<std::string> exposedAfter = program.exposed();
        exposedAfter.insert(exposed.begin(), exposed.end());
        checkFreshness(op, program.in.ConsumeIntegralInRange<int>(0, 4), program.links);
        checkStore(op);
        program.checkHostArrays(op, exposedAfter);
    }
    return 0;
}
