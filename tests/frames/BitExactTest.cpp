// Results of the library reproduce bit for bit in a consumer built with
// -march=native -ffp-contract=fast (fused multiply-add allowed): the fixed
// summation orders run inside the library, which is built without
// contraction. Inputs use only exactly rounded operations (no libm), so the
// expected bits hold on every IEEE platform.
//
// Set GEOMUTIL_PRINT_BITS=1 to print the computed values as C++ literals.
#include <GeomUtil/GeomUtil.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using geomutil::ReferenceFrameDB;
using geomutil::Transform;
using Td = Tangent<double, 2>;

struct Result {
    std::string what;
    double value;
};

// The rotation of the quaternion (1, 2, 3, 4) / sqrt(30), in fifteenths.
SquareTensor<double, 3> rotationF() {
    return {-2.0 / 3.0, 2.0 / 15.0, 11.0 / 15.0, 2.0 / 3.0, -1.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 14.0 / 15.0, 2.0 / 15.0};
}

std::vector<Result> compute() {
    std::vector<Result> out;
    const auto add = [&out](const std::string& what, double v) { out.push_back({what, v}); };
    const auto addVector = [&add](const std::string& what, const Vector<double, 3>& v) {
        for (int i = 0; i < 3; ++i) add(what + "[" + std::to_string(i) + "]", v[i]);
    };

    const Transform<double> quarter(SquareTensor<double, 3>(0, -1, 0, 1, 0, 0, 0, 0, 1), Vector<double, 3>());
    add("quarter turn w", quarter.quaternion.w);
    add("quarter turn z", quarter.quaternion.z);

    Transform<double> f(rotationF(), Vector<double, 3>(0.25, -1.5, 2.0));
    add("F w", f.quaternion.w);
    add("F x", f.quaternion.x);
    add("F y", f.quaternion.y);
    add("F z", f.quaternion.z);
    const Vector<double, 3> v(0.3, -1.7, 2.9);
    addVector("F variable", f.transformVariable(v));
    f.setOffset(Vector<double, 3>(1e-3, 2.0, -3.0));
    addVector("F position", f.transformPositionVector(v));
    const Vector<std::complex<double>, 3> c({0.3, -0.1}, {-1.7, 0.2}, {2.9, 1.1});
    const Vector<std::complex<double>, 3> rc = f.transformVariable(c);
    addVector("F complex imag", Vector<double, 3>(rc[0].imag(), rc[1].imag(), rc[2].imag()));

    ReferenceFrameDB<double> db;
    db.updateOrAddItem("F", rotationF(), Vector<double, 3>(0.25, -1.5, 2.0));
    db.updateOrAddItem("G", SquareTensor<double, 3>(0, -1, 0, 0, 0, 1, -1, 0, 0), Vector<double, 3>(1.0, 1.0, 1.0));
    addVector("F to G position", db.transformPositionVector(v, "F", "G"));
    addVector("G to F variable", db.transformVariable(v, "G", "F"));

    // Tensors: the matrix of F's transform, and R T R^T of a full and a
    // symmetric tensor by the exactly given rotation F.
    const SquareTensor<double, 3> fm = geomutil::rotationMatrixOf(f);
    for (int k = 0; k < 9; ++k) add("F matrix[" + std::to_string(k) + "]", fm[k]);
    const SquareTensor<double, 3> tensor(1.5, -0.25, 0.75, 0.5, 2.0, -1.0, 0.125, 0.3, -0.7);
    const SquareTensor<double, 3> rotated = geomutil::rotateTensor(rotationF(), tensor);
    for (int k = 0; k < 9; ++k) add("F tensor[" + std::to_string(k) + "]", rotated[k]);
    const SymmTensor<double, 3> symmetric(1.5, -0.25, 0.75, 2.0, -1.0, -0.7);
    const SymmTensor<double, 3> rotatedSymmetric = geomutil::rotateTensor(rotationF(), symmetric);
    for (int k = 0; k < 6; ++k) add("F symmetric tensor[" + std::to_string(k) + "]", rotatedSymmetric[k]);

    ReferenceFrameDB<Td> tdb;
    const SquareTensor<double, 3> r = rotationF();
    SquareTensor<Td, 3> rt;
    for (int k = 0; k < 9; ++k) rt[k] = Td(r[k], (k - 4) / 7.0);
    tdb.updateOrAddItem("F", rt, Vector<Td, 3>(Td(0.25), Td(-1.5, 0.5), Td(2.0)));
    const Vector<Td, 3> t = tdb.transformPositionVector(Vector<Td, 3>(Td(0.3), Td(-1.7), Td(2.9)), "F",
                                                        "GlobalReferenceFrame");
    for (int i = 0; i < 3; ++i) {
        add("tangent position value[" + std::to_string(i) + "]", t[i].value);
        add("tangent position derivative[" + std::to_string(i) + "]", t[i].derivative);
    }
    return out;
}

TEST(BitExact, ConsumerFlagsDoNotChangeLibraryResults) {
    const std::vector<Result> results = compute();
    if (const char* print = std::getenv("GEOMUTIL_PRINT_BITS"); print && std::string(print) == "1") {
        for (const Result& r : results) std::printf("    %a,  // %s\n", r.value, r.what.c_str());
    }
    const double expected[] = {
        0x1.6a09e667f3bcdp-1,  // quarter turn w: 0.7071067811865476
        0x1.6a09e667f3bccp-1,  // quarter turn z: 0.7071067811865475
        0x1.75e9746a0b098p-3,  // F w
        0x1.75e9746a0b098p-2,  // F x
        0x1.186f174f88473p-1,  // F y
        0x1.75e9746a0b098p-1,  // F z
        0x1.b333333333331p+0,  // F variable[0]
        0x1.5999999999999p+1,  // F variable[1]
        -0x1.199999999999dp+0,  // F variable[2]
        0x1.b374bc6a7ef9bp+0,  // F position[0]
        0x1.2ccccccccccccp+2,  // F position[1]
        -0x1.0666666666667p+2,  // F position[2]
        0x1.ccccccccccccdp-1,  // F complex imag[0]
        0x1.3333333333336p-1,  // F complex imag[1]
        0x1.3333333333331p-2,  // F complex imag[2]
        0x1.99999999999cp-4,  // F to G position[0]
        -0x1.e666666666664p-1,  // F to G position[1]
        0x1.999999999999p-3,  // F to G position[2]
        0x1.6666666666664p-1,  // G to F variable[0]
        -0x1.051eb851eb85p+0,  // G to F variable[1]
        0x1.91eb851eb851ep+1,  // G to F variable[2]
        -0x1.5555555555556p-1,  // F matrix[0]
        0x1.1111111111113p-3,  // F matrix[1]
        0x1.7777777777777p-1,  // F matrix[2]
        0x1.5555555555555p-1,  // F matrix[3]
        -0x1.5555555555552p-2,  // F matrix[4]
        0x1.5555555555556p-1,  // F matrix[5]
        0x1.5555555555554p-2,  // F matrix[6]
        0x1.ddddddddddddep-1,  // F matrix[7]
        0x1.111111111110cp-3,  // F matrix[8]
        -0x1.8a94d242e6bd4p-3,  // F tensor[0]
        -0x1.8b17e4b17e4bp+0,  // F tensor[1]
        0x1.6921735ee402cp-3,  // F tensor[2]
        -0x1.b4e81b4e81b5p-2,  // F tensor[3]
        0x1.1111111111111p+0,  // F tensor[4]
        -0x1.e4b17e4b17e4cp-3,  // F tensor[5]
        -0x1.f6c8b43958105p-1,  // F tensor[6]
        -0x1.e147ae147ae12p-2,  // F tensor[7]
        0x1.ed0e560418937p+0,  // F tensor[8]
        -0x1.1e098ead65b78p-1,  // F symmetric tensor[0]
        -0x1.f92c5f92c5f92p-1,  // F symmetric tensor[1]
        -0x1.3020c49ba5e34p-1,  // F symmetric tensor[2]
        0x1.cccccccccccccp+0,  // F symmetric tensor[3]
        -0x1.a58bf258bf259p-1,  // F symmetric tensor[4]
        0x1.8f04c756b2dbep+0,  // F symmetric tensor[5]
        0x1.f333333333331p+0,  // tangent position value[0]
        0x1.d075075075073p-2,  // tangent position derivative[0]
        0x1.3333333333332p+0,  // tangent position value[1]
        0x1.97c57c57c57c5p+0,  // tangent position derivative[1]
        0x1.cccccccccccc6p-1,  // tangent position value[2]
        0x1.b333333333336p-2,  // tangent position derivative[2]
    };
    ASSERT_EQ(results.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(results[i].value, expected[i]) << results[i].what;
    }
}

}  // namespace
