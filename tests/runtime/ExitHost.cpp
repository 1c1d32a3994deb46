// A host whose end-of-process code still uses both libraries: the
// destructor of one of its globals (constructed before main, so destroyed
// after everything the libraries made on first use during main) reads a
// frame variant whose source it changed, reads another one created under the
// memory limit, makes an array and updates the frame registry; and a
// finaliser of default priority reads the registry and the store after that.
// Regression: the tracer's records, the scavenger's register and the element
// type text were function-local statics made during main, which exit
// destroyed before the host's globals, so the destructor wrote into freed
// memory (AddressSanitizer: heap-use-after-free); and in a static build the
// libraries' finalisers ran before the host's, leaving it a deleted
// registry and an emptied store.
//
// Not a GoogleTest suite: what it checks happens after main returns. A
// failed check prints what failed and ends the process with 1.
#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Real = Vector<double, 3>;
using RealArray = Array<Real, DataArray<Real>>;

void require(bool ok, const char* what) {
    if (ok) return;
    std::fflush(stdout);
    std::fprintf(stderr, "exit host: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

// Values the checks at exit use: constant-initialised and trivially
// destructible, so that no static destructor takes them away first.
constexpr std::size_t nodes = 2;
using Values = std::array<Real, nodes>;
constexpr Values firstValues = {Real(1.0, 2.0, 3.0), Real(-0.5, 0.25, 2.0)};
constexpr Values laterValues = {Real(4.0, -1.0, 0.5), Real(0.0, 3.0, -2.0)};
// What main computed, for the checks at exit to compare with.
Values s_laterMapped;

void writeSource(const Values& values) {
    Database db;
    auto source = db.find<RealArray>("/nodes/node-coord", nodes, false);
    std::copy(values.begin(), values.end(), source->begin());
    db.touch("/nodes/node-coord");
}

Values readVariant(const char* name) {
    const auto mapped = getComputedArray<Real>("/nodes", name, nodes, false);
    Values read;
    std::copy(mapped->begin(), mapped->end(), read.begin());
    return read;
}

bool sameBits(const Values& a, const Values& b) { return std::memcmp(a.data(), b.data(), sizeof(Values)) == 0; }

// Constructed before main: destroyed after every function-local static made
// during main.
struct LateUser {
    ~LateUser() {
        // The source changes: the variant is out of date and computed again.
        writeSource(laterValues);
        require(sameBits(readVariant("node-coord-frame-rotor"), s_laterMapped),
                "the variant read in a static destructor is not the one main read");
        // Created under the memory limit: the scavenger registers it.
        Database db;
        db.remove("/nodes/node-coord-frame-stator");
        MemoryManagement::_enableMemoryLimit = true;
        require(sameBits(readVariant("node-coord-frame-stator"), s_laterMapped),
                "the variant created under the memory limit in a static destructor differs");
        MemoryManagement::_enableMemoryLimit = false;
        auto made = db.get<RealArray>("/made-at-exit", 3);
        require(made->elementType == "Vector<double, 3 >", "an array made in a static destructor has a wrong text");
        const SquareTensor<double, 3> identity(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
        geomutil::getReferenceFrameDB<double>()->updateOrAddItem("late", identity, Real());
        require(geomutil::getReferenceFrameDB<double>()->keys().size() == 4,
                "the registry does not hold the frame a static destructor added");
        std::printf("static destructor checks passed\n");
    }
} s_lateUser;

// A finaliser of default priority: in a static build it is in one list with
// the libraries' own, which must still run after it.
[[gnu::destructor]] void hostFinaliser() {
    // Whether the static destructor above ran before is the platform's
    // choice (ELF runs finalisers last, MinGW's runtime first).
    geomutil::ReferenceFrameDB<double>* frames = geomutil::getReferenceFrameDB<double>();
    const std::vector<std::string> keys = frames->keys();
    require(std::find(keys.begin(), keys.end(), "rotor") != keys.end(),
            "the host's finaliser found the registry emptied or deleted");
    Database db;
    require(db.exists("/nodes/node-coord-frame-rotor"), "the host's finaliser found the store emptied");
    writeSource(firstValues);
    writeSource(laterValues);
    require(sameBits(readVariant("node-coord-frame-rotor"), s_laterMapped),
            "the variant read in the host's finaliser differs");
    std::printf("exit checks passed\n");
    std::fflush(stdout);
}

}  // namespace

int main() {
    Database db;
    db.makeDirAndParents("/nodes");
    db.get<std::uint64_t>("/nodes/size") = nodes;
    db.get<std::vector<std::string>>("/node-zones") = {"/nodes"};
    db.get<RealArray>("/nodes/node-coord", nodes);
    geomutil::ReferenceFrameDB<double>* frames = geomutil::getReferenceFrameDB<double>();
    // A quarter turn about z, origin (1, 0, 0), and a half turn about x.
    frames->updateOrAddItem("rotor", SquareTensor<double, 3>(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0),
                            Real(1.0, 0.0, 0.0));
    frames->updateOrAddItem("stator", SquareTensor<double, 3>(1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, -1.0),
                            Real(0.0, 0.0, 0.0));
    setNodeZonesTransformationRecipes<double>({"rotor", "stator"});

    // Every piece of bookkeeping is made during main: the tracer's records,
    // the scavenger's register (memory limit on), the element type text.
    writeSource(laterValues);
    s_laterMapped = readVariant("node-coord-frame-rotor");
    MemoryManagement::_enableMemoryLimit = true;
    const Values stator = readVariant("node-coord-frame-stator");
    MemoryManagement::_enableMemoryLimit = false;
    require(!sameBits(stator, s_laterMapped), "the two frames map alike");
    // The stator variant is compared with the rotor's at exit: both frames
    // are made to map alike from here on.
    frames->updateOrAddItem("stator", SquareTensor<double, 3>(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0),
                            Real(1.0, 0.0, 0.0));
    writeSource(firstValues);
    require(!sameBits(readVariant("node-coord-frame-rotor"), s_laterMapped), "the variant was not recomputed");
    return 0;
}
