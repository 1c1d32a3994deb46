// Catalogue entries and values of the host's flow variables.
#include "HostVariables.h"

#include "HostArrays.h"
#include "support/Progress.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace demo {
namespace {

// The distance from the axis. Not std::hypot: C libraries round its last
// bit differently (x86-64's and aarch64's glibc do), while a square root is
// exactly rounded everywhere, so every processor gets the same flow and the
// same digest.
double radiusOf(const Vec3& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1]); }

// Swirling flow through the passage: 20 m/s axially, a solid-body swirl and a
// weak radial wobble along the axis.
Vec3 velocityAt(const Vec3& p) {
    const double r = radiusOf(p);
    const double radial = 0.5 * std::sin(2.0 * std::numbers::pi * p[2] / 0.4);
    const double swirl = 60.0 * r;
    return {(radial * p[0] - swirl * p[1]) / r, (radial * p[1] + swirl * p[0]) / r, 20.0};
}

// First circumferential harmonic: 5 % of the velocity, phased with the angle.
ComplexVec3 harmonicAt(const Vec3& p) {
    const Vec3 v = velocityAt(p);
    const std::complex<double> phase = std::polar(0.05, std::atan2(p[1], p[0]));
    return {phase * v[0], phase * v[1], phase * v[2]};
}

// The rotor's wake in rotor-frame components: a velocity deficit with some
// swirl left over, varying round the annulus.
Vec3 rotorWakeInRotorFrame(const Vec3& p) {
    const double angle = std::atan2(p[1], p[0]);
    return {-1.5 * std::sin(angle), 1.5 * std::cos(angle), -3.0 * (1.0 + 0.2 * std::cos(3.0 * angle))};
}

// Shear stress on the rotor's walls: along the swirl, with an axial part.
Vec3 wallShearAt(const Vec3& p) {
    const double r = radiusOf(p);
    return {-0.8 * p[1] / r, 0.8 * p[0] / r, 0.2};
}

void writeCatalogueEntry(const std::string& zone, const HostVariable& variable) {
    const std::string entry = "/Variables" + zone + "/" + variable.name;
    Database root;
    root.makeDirAndParents(entry);
    Database db(entry);
    db.get<std::string>("TensorType") = "Vector";
    db.get<std::string>("DataType") = variable.complex ? "Complex" : "Real";
    db.get<std::string>("QuantityType") = variable.quantity;
    if (variable.harmonicIndex) db.get<int>("HarmonicIndex") = *variable.harmonicIndex;
}

// The positions the variable's values belong to: centroids of cells and
// faces, coordinates of nodes.
std::vector<Vec3> positionsOf(const Zone& zone) {
    std::vector<Vec3> positions(zone.size());
    const bool nodes = zone.role == ZoneRole::NodeZone || zone.role == ZoneRole::SolverNodeZone;
    zone.geometry.fill(nodes ? Geometric::NodeCoord : Geometric::Centroid, 0.0, zone.held(), positions.data());
    return positions;
}

template <class X, class Field>
void writeArray(const Zone& zone, const std::string& name, const std::vector<Vec3>& positions, Field field) {
    ArrayHandle<X> array = hostArray<X>(zone.path, name, positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) array->data[i] = field(positions[i]);
}

}  // namespace

const std::vector<HostVariable>& hostVariables() {
    static const std::vector<HostVariable> variables = {
        {"velocity", false, std::nullopt, "Velocity"},
        {"velocity-h1", true, 1, "Velocity"},
        {"rotor-wake", false, std::nullopt, "Velocity"},
        {"wall-shear", false, std::nullopt, "WallShearStress"},
    };
    return variables;
}

const HostVariable& hostVariable(const std::string& name) {
    for (const HostVariable& variable : hostVariables())
        if (variable.name == name) return variable;
    throw std::out_of_range("no host variable " + name);
}

bool zoneCarries(const Zone& zone, const HostVariable& variable) {
    if (zone.role == ZoneRole::NodeZone) return false;  // interface node zones hold coordinates only
    if (variable.name == "rotor-wake") return !zone.rotating;
    if (variable.name == "wall-shear") return zone.name == "rotor-hub" || zone.name == "rotor-shroud";
    return true;
}

void writeHostVariables(const RotorStatorMesh& mesh) {
    std::uint64_t values = 0;
    for (const Zone& zone : mesh.zones())
        for (const HostVariable& variable : hostVariables()) values += zoneCarries(zone, variable) ? zone.size() : 0;
    Progress progress("host variables", values);
    for (const Zone& zone : mesh.zones()) {
        if (zone.role == ZoneRole::NodeZone) continue;
        const std::vector<Vec3> positions = positionsOf(zone);
        for (const HostVariable& variable : hostVariables()) {
            if (!zoneCarries(zone, variable)) continue;
            writeCatalogueEntry(zone.path, variable);
            if (variable.name == "velocity") writeArray<RealArray>(zone, "velocity", positions, velocityAt);
            if (variable.name == "velocity-h1") writeArray<ComplexArray>(zone, "velocity-h1", positions, harmonicAt);
            if (variable.name == "rotor-wake")
                writeArray<RealArray>(zone, "rotor-wake-frame-rotor", positions, rotorWakeInRotorFrame);
            if (variable.name == "wall-shear") writeArray<RealArray>(zone, "wall-shear", positions, wallShearAt);
            progress.advance(zone.size());
        }
    }
}

}  // namespace demo
