// A short tour of the frame registry: register a rotor frame from its pose
// (turned about z, its origin off the axis) and an alias for it, list the
// registry, then carry a few points and directions between global and rotor
// coordinates, the way the recipes compute the rotor's "-frame-" variants.
#include <GeomUtil/GeomUtil.h>

#include <iomanip>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>

namespace {

std::string text(const Vector<double, 3>& v) {
    std::ostringstream os;
    os << std::fixed << std::setprecision(4) << v;
    return os.str();
}

}  // namespace

int main() {
    using geomutil::getReferenceFrameDB;
    auto* frames = getReferenceFrameDB<double>();
    const std::string global = "GlobalReferenceFrame";

    // The rotor's axes are the global ones turned 30 degrees about z, and its
    // origin is the global point (2, 0, 0). Its item maps global coordinates
    // to rotor coordinates; frameFromPose builds it from that pose.
    const double angle = std::numbers::pi / 6.0;
    const Vector<double, 3> zAxis(0.0, 0.0, 1.0);
    const Vector<double, 3> rotorOrigin(2.0, 0.0, 0.0);
    frames->setItem("rotor", geomutil::frameFromPose(geomutil::rotationMatrix(zAxis, angle), rotorOrigin));
    frames->setAlias("impeller", "rotor");

    std::cout << "Registry (the rotor's item is R(-30 deg) with the origin -R(-30 deg) (2, 0, 0)):\n";
    frames->printInfo();

    // The first name is the frame the result is in when the second is the
    // global frame: transformPositionVector(p, "rotor", global) gives the
    // rotor coordinates of the global point p, which is what the variant
    // "centroid-frame-rotor" holds for a centroid at p; swapping the names
    // maps back. Directions only rotate, as "velocity-frame-rotor" does.
    struct Row {
        const char* kind;
        Vector<double, 3> input;
        std::string from;
        std::string to;
    };
    const Row rows[] = {
        {"position", {2.0, 0.0, 0.0}, global, "rotor"},
        {"position", {3.0, 0.0, 0.0}, global, "rotor"},
        {"position", {2.0, 1.0, 0.0}, global, "rotor"},
        {"position", {1.0, 0.0, 0.0}, "rotor", global},
        {"direction", {1.0, 0.0, 0.0}, global, "rotor"},
        {"direction", {0.0, 0.0, 1.0}, global, "rotor"},
        {"direction", {1.0, 0.0, 0.0}, "rotor", global},
    };

    std::cout << "\nPoints and directions (positions rotate and translate, directions only rotate):\n";
    std::cout << std::left << std::setw(11) << "kind" << std::setw(8) << "from" << std::setw(28) << "given"
              << std::setw(8) << "to" << "result\n";
    for (const Row& row : rows) {
        // With one of the two the global frame, the registry takes the frame
        // to map into first and the frame the input is given in second.
        const Vector<double, 3> result = row.kind == std::string("position")
                                             ? frames->transformPositionVector(row.input, row.to, row.from)
                                             : frames->transformVariable(row.input, row.to, row.from);
        std::cout << std::setw(11) << row.kind << std::setw(8) << (row.from == global ? "global" : row.from)
                  << std::setw(28) << text(row.input) << std::setw(8) << (row.to == global ? "global" : row.to)
                  << text(result) << '\n';
    }

    // getItem follows aliases; the frame-to-frame operations use item names.
    std::cout << "\nThe alias \"impeller\" resolves to the rotor's item, origin "
              << text(frames->getItem("impeller").origin()) << '\n';

    // The tangent registry carries derivatives with respect to the angle:
    // seeding the angle with derivative 1 gives how the rotor coordinates of
    // a fixed global point change per radian of turn.
    using Td = Tangent<double, 2>;
    auto* tangents = getReferenceFrameDB<Td>();
    tangents->setItem("rotor", geomutil::frameFromPose(
                                   geomutil::rotationMatrix(Vector<Td, 3>(Td(0.0), Td(0.0), Td(1.0)), Td(angle, 1.0)),
                                   Vector<Td, 3>(Td(2.0), Td(0.0), Td(0.0))));
    const Vector<Td, 3> point =
        tangents->transformPositionVector(Vector<Td, 3>(Td(3.0), Td(0.0), Td(0.0)), "rotor", global);
    std::cout << "\nThe global point (3, 0, 0) in rotor coordinates, as [value , d/dangle]:\n  "
              << std::setprecision(4) << point << '\n';
    return 0;
}
