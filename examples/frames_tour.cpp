// A short tour of the frame registry: register a rotor frame turned about z
// with its own origin and an alias for it, list the registry, then carry a
// few positions and vectors between the frames.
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

    // The rotor is turned 30 degrees about z and sits at (2, 0, 0).
    const double angle = std::numbers::pi / 6.0;
    frames->updateOrAddItem("rotor", geomutil::rotationMatrix(Vector<double, 3>(0.0, 0.0, 1.0), angle),
                            Vector<double, 3>(2.0, 0.0, 0.0));
    frames->setAlias("impeller", "rotor");

    std::cout << "Registry:\n";
    frames->printInfo();

    const std::string global = "GlobalReferenceFrame";
    struct Row {
        const char* kind;
        Vector<double, 3> input;
        std::string from;
        std::string to;
    };
    const Row rows[] = {
        {"position", {1.0, 0.0, 0.0}, "rotor", global},
        {"position", {0.0, 1.0, 0.0}, "rotor", global},
        {"position", {3.0, 0.0, 0.0}, global, "rotor"},
        {"vector", {1.0, 0.0, 0.0}, "rotor", global},
        {"vector", {0.0, 0.0, 1.0}, "rotor", global},
        {"vector", {1.0, 0.0, 0.0}, global, "rotor"},
    };

    std::cout << "\nMappings (positions rotate and translate, vectors only rotate):\n";
    std::cout << std::left << std::setw(10) << "kind" << std::setw(28) << "input" << std::setw(22) << "from"
              << std::setw(22) << "to" << "result\n";
    for (const Row& row : rows) {
        const Vector<double, 3> result = row.kind == std::string("position")
                                             ? frames->transformPositionVector(row.input, row.from, row.to)
                                             : frames->transformVariable(row.input, row.from, row.to);
        std::cout << std::setw(10) << row.kind << std::setw(28) << text(row.input) << std::setw(22) << row.from
                  << std::setw(22) << row.to << text(result) << '\n';
    }

    // getItem follows aliases; the frame-to-frame operations use item names.
    std::cout << "\nThe alias \"impeller\" resolves to the rotor's origin "
              << text(frames->getItem("impeller").origin()) << '\n';

    // The tangent registry carries derivatives with respect to the angle:
    // seeding the angle with derivative 1 gives how a rotor point moves per
    // radian of turn.
    using Td = Tangent<double, 2>;
    auto* tangents = getReferenceFrameDB<Td>();
    tangents->updateOrAddItem("rotor",
                              geomutil::rotationMatrix(Vector<Td, 3>(Td(0.0), Td(0.0), Td(1.0)), Td(angle, 1.0)),
                              Vector<Td, 3>(Td(2.0), Td(0.0), Td(0.0)));
    const Vector<Td, 3> tip =
        tangents->transformPositionVector(Vector<Td, 3>(Td(1.0), Td(0.0), Td(0.0)), "rotor", global);
    std::cout << "\nThe rotor point (1, 0, 0) in the global frame, as [value , d/dangle]:\n  "
              << std::setprecision(4) << tip << '\n';
    return 0;
}
