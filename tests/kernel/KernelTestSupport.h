// Shared helpers of the kernel tests: element types, a fixture that starts
// from an empty store and checks the store's invariants afterwards, and
// exception-text capture.
#pragma once

#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Kernel.h>

#include <gtest/gtest.h>

#include <complex>
#include <string>

using Real = Vector<double, 3>;
using Complex = Vector<std::complex<double>, 3>;
using RealArray = Array<Real, DataArray<Real>>;
using ComplexArray = Array<Complex, DataArray<Complex>>;
using RealScalarArray = Array<double, DataArray<double>>;
using ComplexScalarArray = Array<std::complex<double>, DataArray<std::complex<double>>>;
using RealTensor = SquareTensor<double, 3>;
using ComplexTensor = SquareTensor<std::complex<double>, 3>;
using RealSymmTensor = SymmTensor<double, 3>;
using ComplexSymmTensor = SymmTensor<std::complex<double>, 3>;
using RealTensorArray = Array<RealTensor, DataArray<RealTensor>>;
using ComplexTensorArray = Array<ComplexTensor, DataArray<ComplexTensor>>;
using RealSymmTensorArray = Array<RealSymmTensor, DataArray<RealSymmTensor>>;
using ComplexSymmTensorArray = Array<ComplexSymmTensor, DataArray<ComplexSymmTensor>>;
/// Every array kind the kernel compiles.
using AllArrayKinds = ::testing::Types<RealArray, ComplexArray, RealScalarArray, ComplexScalarArray, RealTensorArray,
                                       ComplexTensorArray, RealSymmTensorArray, ComplexSymmTensorArray>;
using Recipe = void (*)(const std::string&, const std::string&);

/// Every test starts and ends with an empty store; a test that leaves the
/// table and the tree out of step fails.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override { Database::clear(); }
    void TearDown() override {
        EXPECT_EQ(Database::checkInvariants(), "");
        Database::clear();
    }
};

/// The text of the exception of type E that `f` throws, without the stack
/// trace that database exceptions end with; "<no exception>" when none.
template <class E, class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        const std::string text = e.what();
        const std::size_t trace = text.find("\nStack trace:");
        return trace == std::string::npos ? text : text.substr(0, trace);
    }
    return "<no exception>";
}
