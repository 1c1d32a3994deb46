// The frames tour's printed table against two other computations of the same
// points: the rotor's pose (30 degrees about z, origin at (2, 0, 0)) written
// out with cos and sin, and the "-frame-rotor" variants that the recipes
// compute for a zone holding the tour's inputs. A tour that registers the
// frame another way than the recipes read it disagrees with both.
//
// The tour's output comes from the file named by GEOMUTIL_FRAMES_TOUR_OUTPUT,
// which the test examples.frames-tour.run writes before this suite runs.
#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Vec3 = geomutil::Vector<double, 3>;
using RealArray = geomutil::Array<Vec3>;

constexpr double rotorAngle = std::numbers::pi / 6.0;
constexpr double rotorOrigin[3] = {2.0, 0.0, 0.0};
// The tour prints four decimals.
constexpr double printed = 0.6e-4;

struct Row {
    bool position = false;
    bool fromGlobal = false;  ///< given in global coordinates, mapped to the rotor's
    Vec3 given;
    Vec3 result;
};

// The rows of the tour's table: kind, from, given, to, result.
std::vector<Row> tourRows() {
    const char* file = std::getenv("GEOMUTIL_FRAMES_TOUR_OUTPUT");
    if (file == nullptr) {
        ADD_FAILURE() << "GEOMUTIL_FRAMES_TOUR_OUTPUT is not set: run this suite through ctest";
        return {};
    }
    std::ifstream in(file);
    EXPECT_TRUE(in) << "cannot read " << file;
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);) {
        char kind[16], from[16], to[16];
        Vec3 given, result;
        if (std::sscanf(line.c_str(), "%15s %15s {%lf, %lf, %lf} %15s {%lf, %lf, %lf}", kind, from, &given[0],
                        &given[1], &given[2], to, &result[0], &result[1], &result[2]) != 9)
            continue;
        const std::string k = kind, f = from, t = to;
        if ((k != "position" && k != "direction") || (f != "global" && f != "rotor") || (t != "global" && t != "rotor"))
            continue;
        EXPECT_NE(f, t) << line;
        rows.push_back({k == "position", f == "global", given, result});
    }
    EXPECT_GE(rows.size(), 4u) << "the tour's table was not found in " << file;
    return rows;
}

// v turned by `angle` about z.
Vec3 turned(double angle, const Vec3& v) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

// The rotor's coordinates of a global point or direction, and back.
Vec3 expected(const Row& row) {
    const Vec3& g = row.given;
    if (row.fromGlobal) {
        if (!row.position) return turned(-rotorAngle, g);
        return turned(-rotorAngle, {g[0] - rotorOrigin[0], g[1] - rotorOrigin[1], g[2] - rotorOrigin[2]});
    }
    const Vec3 t = turned(rotorAngle, g);
    if (!row.position) return t;
    return {t[0] + rotorOrigin[0], t[1] + rotorOrigin[1], t[2] + rotorOrigin[2]};
}

void expectNear(const Vec3& actual, const Vec3& wanted, double tol) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], wanted[k], tol) << "component " << k;
}

TEST(FramesTourTest, RowsAgreeWithTheRotorsPose) {
    for (const Row& row : tourRows()) {
        SCOPED_TRACE(::testing::Message() << (row.position ? "position " : "direction ") << row.given);
        expectNear(row.result, expected(row), printed);
    }
}

// A cell zone whose centroids and velocities are the tour's inputs, row by
// row, declared the way a host declares the rotor's variants: "centroid" and
// "velocity" to the rotor, "wake" back from the "wake-frame-rotor" the host
// provides.
class TourZone {
public:
    explicit TourZone(const std::vector<Row>& rows) : n_(rows.size()) {
        geomutil::Database root;
        root.makeDirAndParents(cells);
        root.makeDirAndParents(nodes);
        root.get<std::vector<std::string>>("/face-zones") = {};
        root.get<std::vector<std::string>>("/node-zones") = {nodes};
        root.get<std::uint64_t>(cells + "/size") = n_;
        root.get<std::uint64_t>(nodes + "/size") = 0;
        root.get<std::string>(cells + "/solver-node-zone") = nodes;
        fill("centroid", rows);
        fill("velocity", rows);
        fill("wake-frame-rotor", rows);
        for (const std::string& zone : {cells, nodes})
            for (const char* name : {"velocity", "wake"}) catalogue(zone, name);
        geomutil::getReferenceFrameDB<double>()->setItem(
            "rotor", geomutil::frameFromPose(geomutil::rotationMatrix(Vec3(0.0, 0.0, 1.0), rotorAngle),
                                             Vec3(rotorOrigin[0], rotorOrigin[1], rotorOrigin[2])));
        geomutil::setCellZoneTransformationRecipes<double>(cells, {{"rotor", {"velocity"}}}, {{"rotor", {"wake"}}});
    }

    Vec3 read(const std::string& name, std::size_t i) const {
        const auto array = geomutil::getComputedArray<Vec3>(cells, name, n_, false);
        return (*array)[i];
    }

    const std::string cells = "/tour/cells/rotor";
    const std::string nodes = "/tour/nodes/rotor";

private:
    void fill(const std::string& name, const std::vector<Row>& rows) const {
        geomutil::Database db(cells);
        geomutil::ArrayHandle<RealArray> array = db.get<RealArray>(name, n_);
        for (std::size_t i = 0; i < n_; ++i) (*array)[i] = rows[i].given;
    }

    static void catalogue(const std::string& zone, const std::string& name) {
        const std::string entry = "/Variables" + zone + "/" + name;
        geomutil::Database root;
        root.makeDirAndParents(entry);
        geomutil::Database db(entry);
        db.get<std::string>("TensorType") = "Vector";
        db.get<std::string>("DataType") = "Real";
        db.get<std::string>("QuantityType") = "Velocity";
    }

    std::size_t n_;
};

TEST(FramesTourTest, RowsAgreeWithTheFrameVariants) {
    const std::vector<Row> rows = tourRows();
    if (rows.empty()) return;
    const TourZone zone(rows);
    std::size_t compared = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(::testing::Message() << (row.position ? "position " : "direction ") << row.given);
        // Global to rotor: what "centroid-frame-rotor" and
        // "velocity-frame-rotor" hold; rotor directions back to global:
        // what "wake" is computed as from "wake-frame-rotor". No variant
        // maps rotor positions back.
        const char* variant = row.fromGlobal ? (row.position ? "centroid-frame-rotor" : "velocity-frame-rotor")
                                             : (row.position ? nullptr : "wake");
        if (variant == nullptr) continue;
        expectNear(row.result, zone.read(variant, i), printed);
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}

}  // namespace
