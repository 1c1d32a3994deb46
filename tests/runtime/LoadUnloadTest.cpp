// A host that owns the database (it links the kernel library only) and loads
// GeomUtil at run time, as simulation hosts do: it finds the recipe setters
// and the registry accessor by their exported names, registers a frame,
// declares and reads frame variants, removes what it declared and unloads
// the library, twenty times. Every round must give the same bits, and
// nothing may crash at unload, at the next read of the store or at exit.
// Then twenty rounds more with a parallel-for installed, each unloading the
// library with it still installed.
#include <GeomUtil/ParallelForThreads.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Kernel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <Runtime/Windows.h>
#else
#  include <dlfcn.h>
#endif

namespace geomutil {
template <class T>
class ReferenceFrameDB;
}  // namespace geomutil

namespace {

// The exported names (the same on both platforms' C++ ABI).
constexpr const char* cellSetterName =
    "_Z32setCellZoneTransformationRecipesIdEvRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKSt3mapIS5_"
    "St6vectorIS5_SaIS5_EESt4lessIS5_ESaISt4pairIS6_SB_EEESJ_";
constexpr const char* faceSetterName =
    "_Z32setFaceZoneTransformationRecipesIdEvRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKSt3mapIS5_"
    "St6vectorIS5_SaIS5_EESt4lessIS5_ESaISt4pairIS6_SB_EEESJ_";
constexpr const char* nodeSetterName =
    "_Z33setNodeZonesTransformationRecipesIdEvRKSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS6_"
    "EE";
constexpr const char* registryAccessorName = "_ZN8geomutil19getReferenceFrameDBIdEEPNS_16ReferenceFrameDBIT_EEv";
// Two members of the registry, called with the registry as first argument
// (how both ABIs pass the object to a member function that returns nothing):
// a host that does not link the library reaches them no other way.
constexpr const char* updateOrAddItemName =
    "_ZN8geomutil16ReferenceFrameDBIdE15updateOrAddItemERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERK12"
    "SquareTensorIdLi3EERK6VectorIdLi3EE";
constexpr const char* removeItemName =
    "_ZN8geomutil16ReferenceFrameDBIdE10removeItemERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";

constexpr const char* setParallelForName = "_ZN8geomutil14setParallelForESt8functionIFvRKNS_12ParallelLoopEEE";

using Real = Vector<double, 3>;
using Rotation = SquareTensor<double, 3>;
using Registry = geomutil::ReferenceFrameDB<double>;
using FrameVariables = std::map<std::string, std::vector<std::string>>;
using RealArray = Array<Real, DataArray<Real>>;

/// GeomUtil loaded at run time; unloaded by unload() or at the end of scope.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path) {
#if defined(_WIN32)
        _handle = LoadLibraryA(path);
#else
        _handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary() { unload(); }

    bool loaded() const { return _handle != nullptr; }
    /// Whether the library at `path` is in the process at all (loaded by
    /// anyone), without loading it.
    static bool inProcess(const char* path) {
#if defined(_WIN32)
        return GetModuleHandleA(path) != nullptr;
#else
        void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) dlclose(handle);
        return handle != nullptr;
#endif
    }
    /// The exported function `name` as a pointer of type F, or null.
    template <class F>
    F function(const char* name) const {
#if defined(_WIN32)
        return std::bit_cast<F>(GetProcAddress(_handle, name));
#else
        return std::bit_cast<F>(dlsym(_handle, name));
#endif
    }
    /// Whether `address` (a function's, say) lies in this library.
    bool holds(const void* address) const {
#if defined(_WIN32)
        HMODULE module = nullptr;
        return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  static_cast<LPCSTR>(address), &module) != 0 &&
               module == _handle;
#else
        // The library's base address, from any symbol of its own.
        Dl_info own, other;
        void* symbol = dlsym(_handle, registryAccessorName);
        return symbol != nullptr && dladdr(symbol, &own) != 0 && dladdr(address, &other) != 0 &&
               own.dli_fbase == other.dli_fbase;
#endif
    }
    /// Whether the library was loaded and is now released.
    bool unload() {
        if (_handle == nullptr) return false;
#if defined(_WIN32)
        const bool released = FreeLibrary(_handle) != 0;
#else
        const bool released = dlclose(_handle) == 0;
#endif
        _handle = nullptr;
        return released;
    }

private:
#if defined(_WIN32)
    HMODULE _handle = nullptr;
#else
    void* _handle = nullptr;
#endif
};

using ZoneSetter = void (*)(const std::string&, const FrameVariables&, const FrameVariables&);
using NodeSetter = void (*)(const std::vector<std::string>&);
using RegistryAccessor = Registry* (*)();
using UpdateOrAddItem = void (*)(Registry*, const std::string&, const Rotation&, const Real&);
using RemoveItem = void (*)(Registry*, const std::string&);
using SetParallelFor = void (*)(geomutil::ParallelFor);

// A quarter turn about z, origin (1, 0, 0).
const Rotation quarterTurn(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0);
const Real origin(1.0, 0.0, 0.0);

struct ZoneArray {
    const char* zone;
    const char* name;
    bool position;  ///< rotation and offset; else rotation only
};

// Every variant the three setters declare for the mesh below.
constexpr ZoneArray variantSources[] = {
    {"/cells", "centroid", true},     {"/cell-nodes", "node-coord", true}, {"/faces", "centroid", true},
    {"/faces", "area", false},        {"/faces", "nVector", false},        {"/faces", "fe-area", false},
    {"/wall", "centroid", true},      {"/wall", "area", false},            {"/wall", "nVector", false},
    {"/wall", "fe-area", false},      {"/nodes", "node-coord", true},
};
constexpr const char* declaredZones[] = {"/cells", "/cell-nodes", "/faces", "/wall", "/nodes"};
const std::vector<Real> sourceValues = {Real(1.0, 2.0, 3.0), Real(-0.5, 0.25, 2.0)};

// The host's mesh: a cell zone with its solver node zone, the face zone on
// its side 0, a wall on another side, and a node zone.
void buildMesh() {
    Database db;
    for (const char* zone : declaredZones) {
        db.makeDirAndParents(zone);
        db.get<std::uint64_t>(std::string(zone) + "/size") = sourceValues.size();
    }
    db.get<std::string>("/cells/solver-node-zone") = "/cell-nodes";
    db.get<std::string>("/faces/neighbor0") = "/cells";
    db.get<std::string>("/wall/neighbor0") = "/elsewhere";
    db.get<std::vector<std::string>>("/face-zones") = {"/faces", "/wall"};
    db.get<std::vector<std::string>>("/node-zones") = {"/nodes"};
    for (const ZoneArray& a : variantSources) {
        auto array = db.get<RealArray>(std::string(a.zone) + "/" + a.name, sourceValues.size());
        for (std::size_t i = 0; i < sourceValues.size(); ++i) (*array)[i] = sourceValues[i];
    }
}

// R v, and R p + origin for a position: the rotor frame's values of global
// ones (the frame's rotation maps global axes to its own).
Real expectedValue(const Real& v, bool position) {
    Real r;
    for (std::size_t i = 0; i < 3; ++i) {
        r[i] = quarterTurn(i, 0) * v[0] + quarterTurn(i, 1) * v[1] + quarterTurn(i, 2) * v[2];
        if (position) r[i] += origin[i];
    }
    return r;
}

// What GeomUtil stored, as the guide says to remove it before the unload:
// in every zone it declared recipes in, each recipe item whose function is
// GeomUtil's, and the array of that name (computed through it). The zone's
// other recipes are the host's own and stay, and so does the directory. The
// catalogue entries stay too.
void removeDeclared(const LoadedLibrary& library) {
    Database db;
    for (const char* zone : declaredZones) {
        const std::string recipes = std::string(zone) + "/recipe";
        if (!db.exists(recipes)) continue;
        for (const std::string& name : db.list(recipes)) {
            const std::string recipe = recipes + "/" + name;
            if (db.type(recipe) != TypeName<RecipeFunction>::name()) continue;
            if (!library.holds(std::bit_cast<const void*>(db.find<RecipeFunction>(recipe)))) continue;
            db.remove(std::string(zone) + "/" + name);
            db.remove(recipe);
        }
    }
}

// The build's GeomUtil: its path on ELF platforms; on Windows its file name,
// found beside the program.
constexpr const char* libraryPath = GEOMUTIL_LIBRARY;

TEST(LoadUnload, TwentyRoundsOfDeclareReadRemoveUnload) {
    ASSERT_FALSE(LoadedLibrary::inProcess(libraryPath)) << "the host must not link the library";
    Database::clear();
    buildMesh();
    std::vector<std::vector<Real>> firstRound;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LoadedLibrary library(libraryPath);
        ASSERT_TRUE(library.loaded()) << libraryPath;
        const auto cellSetter = library.function<ZoneSetter>(cellSetterName);
        const auto faceSetter = library.function<ZoneSetter>(faceSetterName);
        const auto nodeSetter = library.function<NodeSetter>(nodeSetterName);
        const auto registryAccessor = library.function<RegistryAccessor>(registryAccessorName);
        const auto updateOrAddItem = library.function<UpdateOrAddItem>(updateOrAddItemName);
        const auto removeItem = library.function<RemoveItem>(removeItemName);
        ASSERT_TRUE(cellSetter && faceSetter && nodeSetter && registryAccessor && updateOrAddItem && removeItem);

        Registry* frames = registryAccessor();
        ASSERT_NE(frames, nullptr);
        updateOrAddItem(frames, "rotor", quarterTurn, origin);
        const FrameVariables toRotor = {{"rotor", {}}};
        cellSetter("/cells", toRotor, {});
        faceSetter("/wall", toRotor, {});
        nodeSetter({"rotor"});

        std::vector<std::vector<Real>> values;
        for (const ZoneArray& a : variantSources) {
            const std::string variant = std::string(a.name) + "-frame-rotor";
            const auto mapped = getComputedArray<Real>(a.zone, variant, sourceValues.size(), false);
            std::vector<Real> read(mapped->begin(), mapped->end());
            for (std::size_t i = 0; i < sourceValues.size(); ++i)
                for (std::size_t k = 0; k < 3; ++k)
                    EXPECT_NEAR(read[i][k], expectedValue(sourceValues[i], a.position)[k], 1e-15)
                        << a.zone << "/" << variant << "[" << i << "][" << k << "]";
            values.push_back(read);
        }
        if (round == 0) firstRound = values;
        for (std::size_t v = 0; v < values.size(); ++v)
            for (std::size_t i = 0; i < sourceValues.size(); ++i)
                EXPECT_EQ(std::memcmp(&values[v][i], &firstRound[v][i], sizeof(Real)), 0)
                    << variantSources[v].zone << "/" << variantSources[v].name << " differs from round 0";

        removeItem(frames, "rotor");
        removeDeclared(library);
        ASSERT_TRUE(library.unload());
        ASSERT_FALSE(LoadedLibrary::inProcess(libraryPath)) << "unloading left the library in the process";

        // The store after the unload: sound, the host's arrays intact, and
        // the catalogue entries GeomUtil wrote still readable items.
        EXPECT_EQ(Database::checkInvariants(), "");
        Database db;
        const auto nodes = db.find<RealArray>("/nodes/node-coord", sourceValues.size(), false);
        EXPECT_EQ(std::memcmp(nodes->begin(), sourceValues.data(), sizeof(Real) * sourceValues.size()), 0);
        std::ostringstream catalogue;
        db.dump(catalogue, "/Variables");
        EXPECT_NE(catalogue.str().find("string"), std::string::npos) << catalogue.str();
        EXPECT_FALSE(db.exists("/nodes/node-coord-frame-rotor"));
    }
    Database::clear();
}

// A variable of the host's own, catalogued where the cell setter reaches.
void catalogueVariable(const std::string& name) {
    for (const char* zone : {"/cells", "/cell-nodes", "/faces"}) {
        Database db;
        const std::string entry = std::string("/Variables") + zone + "/" + name;
        db.makeDirAndParents(entry);
        db.get<std::string>(entry + "/TensorType") = "Vector";
        db.get<std::string>(entry + "/DataType") = "Real";
        db.get<std::string>(entry + "/QuantityType") = "Velocity";
    }
}

// The host's own recipe, stored in the same recipe directory as GeomUtil's:
// swirl[i] = (-y, x, calls) of the cell centroids. Counts its calls.
int s_swirlCalls = 0;
void hostSwirl(const std::string& dir, const std::string& name) {
    ++s_swirlCalls;
    Database db;
    auto target = db.find<RealArray>(dir + "/" + name, 0, false);
    const auto centroids = getComputedArray<Real>(dir, "centroid", target->size(), false);
    for (std::size_t i = 0; i < target->size(); ++i)
        (*target)[i] = Real(-(*centroids)[i][1], (*centroids)[i][0], double(s_swirlCalls));
    target.item->touch();
}

std::vector<Real> elements(const ArrayHandle<RealArray>& h) { return {h->begin(), h->end()}; }

// After GeomUtil was unloaded, an array one of its recipes had created (a
// source filled from the host's init value, or one computed again after the
// memory limit released it) crashed the store in its next virtual call: its
// item class code was GeomUtil's. The guide's removal also took the host's
// own recipes from the recipe directory it shares with the library. Now the
// kernel holds the code of every array item, and only GeomUtil's recipes go.
TEST(LoadUnload, ArraysGeomUtilCreatedAndTheHostsRecipesOutliveTheUnload) {
    ASSERT_FALSE(LoadedLibrary::inProcess(libraryPath));
    Database::clear();
    buildMesh();
    Database db;
    catalogueVariable("velocity");
    catalogueVariable("swirl");
    const Real initial(0.5, -1.0, 2.0);
    db.makeDirAndParents("/cells/init");
    db.get<Real>("/cells/init/velocity") = initial;  // "velocity" itself is never stored by the host
    db.makeDirAndParents("/cells/recipe");
    db.get<RecipeFunction>("/cells/recipe/swirl") = &hostSwirl;
    s_swirlCalls = 0;

    LoadedLibrary library(libraryPath);
    ASSERT_TRUE(library.loaded());
    const auto cellSetter = library.function<ZoneSetter>(cellSetterName);
    const auto registryAccessor = library.function<RegistryAccessor>(registryAccessorName);
    const auto updateOrAddItem = library.function<UpdateOrAddItem>(updateOrAddItemName);
    ASSERT_TRUE(cellSetter && registryAccessor && updateOrAddItem);
    updateOrAddItem(registryAccessor(), "rotor", quarterTurn, origin);
    cellSetter("/cells", {{"rotor", {"velocity", "swirl"}}}, {});

    const std::uint64_t n = sourceValues.size();
    const auto velocity = elements(getComputedArray<Real>("/cells", "velocity-frame-rotor", n, false));
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(velocity[0][k], expectedValue(initial, false)[k], 1e-15);
    ASSERT_TRUE(db.exists("/cells/velocity")) << "the recipe created its source from the init value";
    const auto swirl = elements(getComputedArray<Real>("/cells", "swirl-frame-rotor", n, false));
    EXPECT_EQ(s_swirlCalls, 1);
    // Released under the memory limit, then computed again: the variant by
    // this read, its source by GeomUtil's recipe.
    MemoryManagement::_enableMemoryLimit = true;
    ArrayScavenger::purge();
    EXPECT_FALSE(db.exists("/cells/swirl"));
    EXPECT_EQ(elements(getComputedArray<Real>("/cells", "swirl-frame-rotor", n, false)).size(), n);
    EXPECT_EQ(s_swirlCalls, 2);
    ASSERT_TRUE(db.exists("/cells/swirl"));
    MemoryManagement::_enableMemoryLimit = false;

    removeDeclared(library);
    ASSERT_TRUE(library.unload());
    ASSERT_FALSE(LoadedLibrary::inProcess(libraryPath));

    // Every item's code is still there: type names, bytes, copies, the
    // listing and, at the end, the clear.
    EXPECT_EQ(Database::checkInvariants(), "");
    EXPECT_EQ(db.type("/cells/velocity"), TypeName<RealArray>::name());
    EXPECT_EQ(db.type("/cells/swirl"), TypeName<RealArray>::name());
    EXPECT_GE(db.memory("/"), 2 * (n * sizeof(Real) + 96));
    std::ostringstream listing;
    db.dump(listing, "/cells");
    EXPECT_NE(listing.str().find("/cells/velocity\t"), std::string::npos) << listing.str();
    const std::unique_ptr<Database::GenericData> copy(db.locate("/cells/velocity", false)->clone());
    EXPECT_EQ(copy->asGenericArray()->size(), n);
    const auto kept = db.find<RealArray>("/cells/velocity", n, false);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ((*kept)[1][k], initial[k]);

    // GeomUtil's recipes and variants are gone; the host's recipe stays and
    // still computes its array.
    EXPECT_FALSE(db.exists("/cells/velocity-frame-rotor"));
    EXPECT_FALSE(db.exists("/cells/recipe/velocity-frame-rotor"));
    EXPECT_FALSE(db.exists("/cells/recipe/centroid-frame-rotor"));
    ASSERT_TRUE(db.exists("/cells/recipe/swirl"));
    db.touch("/cells/recipe/swirl");
    const auto recomputed = elements(getComputedArray<Real>("/cells", "swirl", n, false));
    EXPECT_EQ(s_swirlCalls, 3);
    EXPECT_EQ(recomputed[1][0], -sourceValues[1][1]);
    db.remove("/cells/swirl");  // the item GeomUtil's read made goes through the kernel's code
    Database::clear();
    EXPECT_EQ(Database::checkInvariants(), "");
}

// The library keeps its copy of the parallel-for (this program's code) until
// it is unloaded, and destroys it then; the loops of the node zone, large
// enough to be split, run on four threads of this program each round.
TEST(LoadUnload, TwentyRoundsWithAParallelForInstalledAtUnload) {
    ASSERT_FALSE(LoadedLibrary::inProcess(libraryPath));
    Database::clear();
    const std::uint64_t n = geomutil::parallelMinimumElements + 1000;
    std::vector<Real> source;
    for (std::uint64_t i = 0; i < n; ++i) source.emplace_back(0.5 * double(i), 1.0 - double(i), 0.25);
    {
        Database db;
        db.makeDirAndParents("/big-nodes");
        db.get<std::uint64_t>("/big-nodes/size") = n;
        db.get<std::vector<std::string>>("/node-zones") = {"/big-nodes"};
        auto array = db.get<Array<Real, DataArray<Real>>>("/big-nodes/node-coord", n);
        for (std::uint64_t i = 0; i < n; ++i) (*array)[i] = source[i];
    }
    std::vector<Real> firstRound;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LoadedLibrary library(libraryPath);
        ASSERT_TRUE(library.loaded()) << libraryPath;
        const auto nodeSetter = library.function<NodeSetter>(nodeSetterName);
        const auto registryAccessor = library.function<RegistryAccessor>(registryAccessorName);
        const auto updateOrAddItem = library.function<UpdateOrAddItem>(updateOrAddItemName);
        const auto setParallelFor = library.function<SetParallelFor>(setParallelForName);
        ASSERT_TRUE(nodeSetter && registryAccessor && updateOrAddItem && setParallelFor);

        std::atomic<int> loops{0};
        const geomutil::ParallelFor threads = geomutil::threadParallelFor(4, 1);
        setParallelFor([&loops, threads](const geomutil::ParallelLoop& loop) {
            ++loops;
            threads(loop);
        });
        updateOrAddItem(registryAccessor(), "rotor", quarterTurn, origin);
        nodeSetter({"rotor"});
        {
            const auto mapped = getComputedArray<Real>("/big-nodes", "node-coord-frame-rotor", n, false);
            std::vector<Real> read(mapped->begin(), mapped->end());
            ASSERT_EQ(read.size(), n);
            for (std::uint64_t i = 0; i < n; i += 997)
                for (std::size_t k = 0; k < 3; ++k)
                    EXPECT_NEAR(read[i][k], expectedValue(source[i], true)[k], 1e-14 * double(n)) << "[" << i << "][" << k << "]";
            if (round == 0) firstRound = read;
            EXPECT_EQ(std::memcmp(read.data(), firstRound.data(), sizeof(Real) * n), 0) << "differs from round 0";
        }
        EXPECT_EQ(loops.load(), 1);

        Database db;
        for (const std::string& name : db.list("/big-nodes/recipe")) db.remove("/big-nodes/" + name);
        db.remove("/big-nodes/recipe");
        ASSERT_TRUE(library.unload());
        ASSERT_FALSE(LoadedLibrary::inProcess(libraryPath)) << "unloading left the library in the process";
        EXPECT_EQ(Database::checkInvariants(), "");
    }
    Database::clear();
}

}  // namespace
