// The kinematic recipe functions: one algorithm, instantiated for the loop,
// the element type and where the positions come from.
#include "KinematicRecipeFunctions.h"

#include "FrameDependents.h"
#include "FrameVariableMetadata.h"
#include "InstalledParallelFor.h"
#include "JoinedKey.h"
#include "KinematicArrays.h"

#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/FrameMotion.h>
#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace geomutil::internal {
namespace {

using RealVector = Vector<double, 3>;
using ComplexVector = Vector<std::complex<double>, 3>;

// The stored form of an array of E. Key lookups and catalogue finds below both name it, so they
// ask for the same type.
template <class E>
using Elements = Array<E, DataArray<E>>;

// Both names come from the target's own entry: the array it is computed from and the frame whose
// motion is applied.
struct References {
    std::string source;
    std::string frame;
};

// The target's "ReferenceSourceVariable" and "ReferenceFrame", by key when
// the item table has them, else through a catalogue handle and its errors.
References readReferences(const std::string& zone, const std::string& name) {
    const JoinedKey entry{"/Variables", zone, "/", name, "/"};
    const std::string* source = kernel::internal::findByKey<std::string>(entry.view(), "ReferenceSourceVariable");
    // The frame is looked up only once the source was found, so a non-null frame means both were,
    // and the single test below suffices.
    const std::string* frame =
        source != nullptr ? kernel::internal::findByKey<std::string>(entry.view(), "ReferenceFrame") : nullptr;
    if (frame != nullptr) return {*source, *frame};
    // If either key lookup fails, both items are read again through the handle. An item that is
    // really missing then raises the catalogue's own error instead of giving an empty name.
    Database catalogue(catalogueDirectory(zone));
    References r;
    r.source = catalogue.find<std::string>(name + "/ReferenceSourceVariable");
    r.frame = catalogue.find<std::string>(name + "/ReferenceFrame");
    return r;
}

// Whether the target's entry names a harmonic other than the mean.
bool isHigherHarmonic(const std::string& zone, const std::string& name) {
    const JoinedKey entry{"/Variables", zone, "/", name, "/"};
    // An index of 0 is the mean; any other value, negative ones included, counts as a higher
    // harmonic.
    if (const int* harmonic = kernel::internal::findByKey<int>(entry.view(), "HarmonicIndex"))
        return *harmonic != 0;
    Database catalogue(catalogueEntry(zone, name));
    // Existence is tested first because the item is optional: an entry without it is treated as
    // the mean and raises no error.
    return catalogue.exists("HarmonicIndex") && catalogue.find<int>("HarmonicIndex") != 0;
}

// F's motion, noted first as what the target is computed with, so that a
// later change of it has the target computed again.
FrameMotion<double> motionOf(const References& r, const std::string& zone, const std::string& name) {
    // The note comes before the lookup, so it has been made even when the lookup throws for an
    // unregistered frame.
    noteFrameDependent(zone, name, r.frame, FrameChange::motion);
    try {
        // Returned by value, so the caller computes all elements with one motion and may keep
        // references into its own copy.
        return getReferenceFrameDB<double>()->getMotion(r.frame);
    } catch (const std::out_of_range&) {
        // Only the missing frame is translated, to name the target that needed it; other
        // exceptions pass unchanged.
        throw FrameNotRegistered(r.frame, zone, name);
    }
}

// The element count of the target getComputedArray created or found.
template <class E>
std::uint64_t targetCount(const std::string& zone, const std::string& name) {
    const JoinedKey zoneKey{zone, "/"};
    // A null result only means that the key lookup did not find the array, so the size is then
    // asked of the database.
    if (const auto* target = kernel::internal::arrayByKey<Elements<E>>(zoneKey.view(), name))
        return target->array.count;
    return Database(zone).size(zone + "/" + name);
}

// Callers fetch the target after its sources, so its handle is declared later and released before
// theirs.
template <class E>
ArrayHandle<Elements<E>> targetArray(const std::string& zone, const std::string& name) {
    return Database(zone).find<Elements<E>>(name, 0, false);
}

// The loops see each array as a flat run of doubles: a real vector is 3 of them, a complex one 6,
// with each real part followed by its imaginary part.
double* doubles(void* p) noexcept { return static_cast<double*>(p); }

// The returned pointer is borrowed from held, which the caller must keep alive until its loop
// ends: another thread may replace the installed parallel-for meanwhile. It is null when none is
// installed or n is below its minimum.
const ParallelFor* splitFor(std::uint64_t n, std::shared_ptr<const ParallelFor>& held) {
    // Only large loops go to the host's threads; a small one stays here.
    held = installedParallelFor(n);
    return held.get();
}

enum class AtPositions { grid, centrifugal, euler };

// The reference source here is the position array itself, so the loops get no second or third
// input. Whatever can fail while reading entries, motion or arrays comes before the first write to
// the target.
template <AtPositions what>
void computeAtPositions(const std::string& zone, const std::string& name) {
    const References r = readReferences(zone, name);
    const FrameMotion<double> motion = motionOf(r, zone, name);
    const std::uint64_t n = targetCount<RealVector>(zone, name);
    const ArrayHandle<Elements<RealVector>> x = getComputedArray<RealVector>(zone, r.source, n, false);
    const ArrayHandle<Elements<RealVector>> to = targetArray<RealVector>(zone, name);
    std::shared_ptr<const ParallelFor> held;
    const ParallelFor* parallelFor = splitFor(n, held);
    if constexpr (what == AtPositions::euler) {
        // Without an angular acceleration the result is zero. Returning here also keeps the empty
        // optional from being dereferenced below; the stamp is still renewed, since the zeros are
        // a computed result.
        if (!motion.angularAcceleration) {
            std::fill_n(to->data, n, RealVector{});
            to.item->touch();
            return;
        }
    }
    // The Euler term puts dOmega/dt where the other two put Omega. With o = (0, 0, 2) and x - c =
    // (1, 0, 0), the turning loop gives o x (x - c) = (0, 2, 0).
    const RealVector& o = what == AtPositions::euler ? *motion.angularAcceleration : motion.angularVelocity;
    // The two numbers are the doubles per element of the second input and of the target: 0 as
    // there is no second input, 3 for a real vector.
    const KinematicKind kind = what == AtPositions::grid          ? KinematicKind{&KinematicLoops::gridVelocity, 0, 3}
                               : what == AtPositions::centrifugal ? KinematicKind{&KinematicLoops::centrifugal, 0, 3}
                                                                  : KinematicKind{&KinematicLoops::turning, 0, 3};
    runKinematics(kind, kinematicConstants(o, motion), doubles(x->data), nullptr, nullptr, doubles(to->data), n,
                  parallelFor);
    to.item->touch();
}

// Doubles per element. Anything but RealVector gets 6, so E has to be one of the two vector types.
template <class E>
constexpr std::uint64_t widthOf = std::is_same_v<E, RealVector> ? 3 : 6;

// U -/+ the grid velocity at the zone's positions, from the velocity source.
template <class E, Positions positions, bool relative>
void computeVelocity(const std::string& zone, const std::string& name) {
    const References r = readReferences(zone, name);
    const FrameMotion<double> motion = motionOf(r, zone, name);
    const std::uint64_t n = targetCount<E>(zone, name);
    // The positions are read by name because the entry's source is the velocity in this recipe.
    const ArrayHandle<Elements<RealVector>> x = getComputedArray<RealVector>(zone, positionsName(positions), n, false);
    const ArrayHandle<Elements<E>> u = getComputedArray<E>(zone, r.source, n, false);
    const ArrayHandle<Elements<E>> to = targetArray<E>(zone, name);
    if constexpr (std::is_same_v<E, ComplexVector>) {
        // The grid velocity is real and steady, so it shifts only the mean. With index 2 the
        // elements are copied as they are; with index 0, a component 5+1i and a grid velocity of 2
        // give 3+1i in the relative case. The frame is noted and the positions are read before
        // this choice, so their errors appear for higher harmonics too.
        if (isHigherHarmonic(zone, name)) {
            std::copy_n(u->data, n, to->data);
            to.item->touch();
            return;
        }
    }
    std::shared_ptr<const ParallelFor> held;
    const ParallelFor* parallelFor = splitFor(n, held);
    constexpr bool real = std::is_same_v<E, RealVector>;
    // Relative subtracts the grid velocity and absolute adds it: U = (10, 0, 0) with grid velocity
    // (0, 4, 0) gives w = (10, -4, 0), and the absolute loop leads back to U. Source and target
    // share E, hence equal widths.
    const KinematicKind kind{relative ? (real ? &KinematicLoops::relativeVelocity : &KinematicLoops::complexRelativeVelocity)
                                      : (real ? &KinematicLoops::absoluteVelocity : &KinematicLoops::complexAbsoluteVelocity),
                             widthOf<E>, widthOf<E>};
    runKinematics(kind, kinematicConstants(motion.angularVelocity, motion), doubles(x->data), doubles(u->data),
                  nullptr, doubles(to->data), n, parallelFor);
    to.item->touch();
}

// No positions are read, since the Coriolis term depends only on Omega and the relative velocity.
template <class E>
void computeCoriolisOf(const std::string& zone, const std::string& name) {
    const References r = readReferences(zone, name);
    const FrameMotion<double> motion = motionOf(r, zone, name);
    const std::uint64_t n = targetCount<E>(zone, name);
    const ArrayHandle<Elements<E>> w = getComputedArray<E>(zone, r.source, n, false);
    const ArrayHandle<Elements<E>> to = targetArray<E>(zone, name);
    std::shared_ptr<const ParallelFor> held;
    const ParallelFor* parallelFor = splitFor(n, held);
    // 2 Omega x w: doubling is exact, so (2 Omega) x w has the bits of 2 (Omega x w).
    const RealVector& omega = motion.angularVelocity;
    // With Omega = (0, 0, 3) and w = (1, 0, 0), twice is (0, 0, 6) and the cross product (0, 6,
    // 0).
    const RealVector twice{2.0 * omega[0], 2.0 * omega[1], 2.0 * omega[2]};
    constexpr bool real = std::is_same_v<E, RealVector>;
    const KinematicKind kind{real ? &KinematicLoops::cross : &KinematicLoops::complexCross, widthOf<E>, widthOf<E>};
    runKinematics(kind, kinematicConstants(twice, motion), nullptr, doubles(w->data), nullptr, doubles(to->data), n,
                  parallelFor);
    to.item->touch();
}

// phi - (grid velocity at the face centre) . (area vector).
void computeFlux(const std::string& zone, const std::string& name) {
    const References r = readReferences(zone, name);
    const FrameMotion<double> motion = motionOf(r, zone, name);
    const std::uint64_t n = targetCount<double>(zone, name);
    // The face arrays have fixed names; only the flux comes from the entry. All three are
    // requested with the target's count, as the loop walks them together.
    const ArrayHandle<Elements<RealVector>> x = getComputedArray<RealVector>(zone, "centroid", n, false);
    const ArrayHandle<Elements<RealVector>> area = getComputedArray<RealVector>(zone, "area", n, false);
    const ArrayHandle<Elements<double>> phi = getComputedArray<double>(zone, r.source, n, false);
    const ArrayHandle<Elements<double>> to = targetArray<double>(zone, name);
    std::shared_ptr<const ParallelFor> held;
    const ParallelFor* parallelFor = splitFor(n, held);
    // Three doubles per area vector go in and one flux comes out. With phi = 10, grid velocity (0,
    // 2, 0) and area (0, 3, 0), the result is 10 - 6 = 4.
    runKinematics({&KinematicLoops::relativeFlux, 3, 1}, kinematicConstants(motion.angularVelocity, motion),
                  doubles(x->data), doubles(area->data), phi->data, to->data, n, parallelFor);
    to.item->touch();
}

}  // namespace

// Returns a string literal, so the pointer stays valid. Any value but centroid yields the node
// name, so a new enumerator needs its own case here.
const char* positionsName(Positions positions) noexcept {
    return positions == Positions::centroid ? "centroid" : "node-coord";
}

void computeGridVelocity(const std::string& zone, const std::string& name) {
    computeAtPositions<AtPositions::grid>(zone, name);
}
// The double cross product points towards the axis: Omega = (0, 0, 2) and x - c = (1, 0, 0) give
// (-4, 0, 0).
void computeCentrifugal(const std::string& zone, const std::string& name) {
    computeAtPositions<AtPositions::centrifugal>(zone, name);
}
void computeEuler(const std::string& zone, const std::string& name) {
    computeAtPositions<AtPositions::euler>(zone, name);
}

template <Positions positions>
void computeRelativeVelocity(const std::string& zone, const std::string& name) {
    computeVelocity<RealVector, positions, true>(zone, name);
}
template <Positions positions>
void computeComplexRelativeVelocity(const std::string& zone, const std::string& name) {
    computeVelocity<ComplexVector, positions, true>(zone, name);
}
// The entry's source must be a relative velocity here, as the grid velocity is added to it.
template <Positions positions>
void computeAbsoluteVelocity(const std::string& zone, const std::string& name) {
    computeVelocity<RealVector, positions, false>(zone, name);
}
template <Positions positions>
void computeComplexAbsoluteVelocity(const std::string& zone, const std::string& name) {
    computeVelocity<ComplexVector, positions, false>(zone, name);
}

// The templates are defined in this source file, so other sources can link only to the
// instantiations listed here. A new Positions value needs a line for each of the four functions.
template void computeRelativeVelocity<Positions::centroid>(const std::string&, const std::string&);
template void computeRelativeVelocity<Positions::nodeCoord>(const std::string&, const std::string&);
template void computeComplexRelativeVelocity<Positions::centroid>(const std::string&, const std::string&);
template void computeComplexRelativeVelocity<Positions::nodeCoord>(const std::string&, const std::string&);
template void computeAbsoluteVelocity<Positions::centroid>(const std::string&, const std::string&);
template void computeAbsoluteVelocity<Positions::nodeCoord>(const std::string&, const std::string&);
template void computeComplexAbsoluteVelocity<Positions::centroid>(const std::string&, const std::string&);
template void computeComplexAbsoluteVelocity<Positions::nodeCoord>(const std::string&, const std::string&);

void computeCoriolis(const std::string& zone, const std::string& name) { computeCoriolisOf<RealVector>(zone, name); }
void computeComplexCoriolis(const std::string& zone, const std::string& name) {
    computeCoriolisOf<ComplexVector>(zone, name);
}

void computeRelativeFlux(const std::string& zone, const std::string& name) { computeFlux(zone, name); }

}  // namespace geomutil::internal
