/*
 * Turns the Database into a map from path to printed value, so that two dumps can be compared as
 * text. dumpStore walks the directories recursively and prints each item by its stored type;
 * written then reports the difference between two such maps. A stored recipe function has no
 * printable value, so it is run on a small probe that is built in the same store and removed
 * again, and named by its result. The names are cached per pointer for the life of the process.
 */
#include "StoreDump.h"

#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <exception>

namespace recipes_test {
namespace {

using Real = Vector<double, 3>;
using Complex = Vector<std::complex<double>, 3>;
using RealArray = Array<Real, DataArray<Real>>;
using ComplexArray = Array<Complex, DataArray<Complex>>;

std::string join(const std::vector<std::string>& list) {
    std::string text = "[";
    for (std::size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + list[i];
    return text + "]";
}

// An array shows only its type and size and an unlisted type only its name, so a change of their
// contents does not appear in a comparison of dumps. Strings are quoted, which keeps a string item
// 'dir' apart from the bare dir that dumpInto takes for a directory.
std::string printed(Database& db, const std::string& path) {
    const std::string type = db.type(path);
    if (type == "directory") return "dir";
    if (type == TypeName<std::string>::name()) return "'" + db.find<std::string>(path) + "'";
    if (type == TypeName<int>::name()) return "int " + std::to_string(db.find<int>(path));
    if (type == TypeName<std::uint64_t>::name()) return "size_t " + std::to_string(db.find<std::uint64_t>(path));
    if (type == TypeName<std::vector<std::string>>::name()) return join(db.find<std::vector<std::string>>(path));
    if (type == TypeName<RecipeFunction>::name()) return recipeName(db.find<RecipeFunction>(path));
    if (type == TypeName<RealArray>::name() || type == TypeName<ComplexArray>::name())
        return type + "[" + std::to_string(db.size(path)) + "]";
    return type;
}

void dumpInto(Database& db, const std::string& dir, StoreDump& out) {
    for (const std::string& name : db.list(dir)) {
        const std::string path = (dir == "/" ? "/" : dir + "/") + name;
        out[path] = printed(db, path);
        if (out[path] == "dir") dumpInto(db, path, out);
    }
}

bool near(double a, double b) { return std::abs(a - b) < 1e-12; }
bool near(const Real& v, double x, double y, double z) { return near(v[0], x) && near(v[1], y) && near(v[2], z); }

// The probe (1, 0, 0) tells the recipes apart: turned by 90 degrees it is (0, 1, 0), with the
// origin added (1, 1, 0), and turned back (0, -1, 0).
std::string classify(RecipeFunction recipe) {
    constexpr const char* frame = "recipes-test-probe-frame";
    auto* frames = geomutil::getReferenceFrameDB<double>();
    frames->updateOrAddItem(frame, SquareTensor<double, 3>(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0),
                            Real(1.0, 0.0, 0.0));
    Database db;
    // Asked before the probe's own entries create the directory, so that the cleanup removes all
    // of /Variables only when the probe made it.
    const bool hadCatalogue = db.exists("/Variables");
    db.makeDirAndParents("/recipes-test-probe");
    db.get<std::uint64_t>("/recipes-test-probe/size") = 1;
    db.get<RealArray>("/recipes-test-probe/real", 1)->data[0] = Real(1.0, 0.0, 0.0);
    db.get<ComplexArray>("/recipes-test-probe/complex", 1)->data[0] =
        Complex(std::complex<double>(1.0, 2.0), std::complex<double>(), std::complex<double>());
    const ArrayHandle<RealArray> realOut = db.get<RealArray>("/recipes-test-probe/real-out", 1);
    const ArrayHandle<ComplexArray> complexOut = db.get<ComplexArray>("/recipes-test-probe/complex-out", 1);
    for (const auto& [out, in] : {std::pair{"real-out", "real"}, std::pair{"complex-out", "complex"}}) {
        const std::string entry = std::string("/Variables/recipes-test-probe/") + out;
        db.makeDirAndParents(entry);
        db.get<std::string>(entry + "/ReferenceSourceVariable") = in;
        db.get<std::string>(entry + "/ReferenceFrame") = frame;
    }

    std::string name = "unknown";
    try {
        recipe("/recipes-test-probe", "real-out");
        const Real& r = realOut->data[0];
        if (near(r, 1.0, 1.0, 0.0)) name = "transformPositionsToFrame";
        if (near(r, 0.0, 1.0, 0.0)) name = "transformVectorsToFrame";
        if (near(r, 0.0, -1.0, 0.0)) name = "transformVectorsFromFrame";
    } catch (const std::exception&) {
        // A recipe that throws on the real output gets a second run on the complex one; if that
        // throws too, the name stays unknown.
        try {
            recipe("/recipes-test-probe", "complex-out");
            const Complex& c = complexOut->data[0];
            const Real re(c[0].real(), c[1].real(), c[2].real());
            const Real im(c[0].imag(), c[1].imag(), c[2].imag());
            if (near(re, 0.0, 1.0, 0.0) && near(im, 0.0, 2.0, 0.0)) name = "transformComplexVectorsToFrame";
            if (near(re, 0.0, -1.0, 0.0) && near(im, 0.0, -2.0, 0.0)) name = "transformComplexVectorsFromFrame";
        } catch (const std::exception&) {
        }
    }
    db.remove("/recipes-test-probe");
    db.remove(hadCatalogue ? "/Variables/recipes-test-probe" : "/Variables");
    frames->removeItem(frame);
    return name;
}

}  // namespace

StoreDump dumpStore(const std::string& root) {
    Database db;
    StoreDump out;
    dumpInto(db, root, out);
    return out;
}

std::vector<std::string> written(const StoreDump& before, const StoreDump& after) {
    std::vector<std::string> lines;
    // An item that only `before` holds gives no line, so a removal goes unreported.
    for (const auto& [path, value] : after) {
        const auto old = before.find(path);
        if (old == before.end() || old->second != value) lines.push_back(path + " " + value);
    }
    return lines;
}

std::string recipeName(RecipeFunction recipe) {
    static std::map<RecipeFunction, std::string> known;
    const auto it = known.find(recipe);
    if (it != known.end()) return it->second;
    // The right side is evaluated first, so a classify that throws leaves no empty name behind.
    return known[recipe] = classify(recipe);
}

}  // namespace recipes_test
