// Helpers shared by the frame suites: the scalar kinds under test, reading a
// value or derivative from either kind, and capturing a standard stream.
#pragma once

#include <GeomUtil/GeomUtil.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace frames_test {

using Td = Tangent<double, 2>;

/// The kinds for which the library's behaviour is shared.
using ScalarKinds = ::testing::Types<double, Td>;

inline double valueOf(double x) { return x; }
inline double valueOf(const Td& x) { return x.value; }
inline double derivativeOf(double) { return 0.0; }
inline double derivativeOf(const Td& x) { return x.derivative; }

/// Redirects a standard stream into a string for the scope's lifetime.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& stream) : stream_(stream), saved_(stream.rdbuf(buffer_.rdbuf())) {}
    ~StreamCapture() { stream_.rdbuf(saved_); }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    std::string text() const { return buffer_.str(); }

private:
    std::ostream& stream_;
    std::ostringstream buffer_;
    std::streambuf* saved_;
};

/// Component values and zero derivatives (constants carry none).
template <class T>
void expectQuaternion(const Quaternion<T>& q, double w, double x, double y, double z) {
    EXPECT_EQ(valueOf(q.w), w);
    EXPECT_EQ(valueOf(q.x), x);
    EXPECT_EQ(valueOf(q.y), y);
    EXPECT_EQ(valueOf(q.z), z);
    EXPECT_EQ(derivativeOf(q.w) + derivativeOf(q.x) + derivativeOf(q.y) + derivativeOf(q.z), 0.0);
}

/// Values within tol of (x, y, z).
template <class T>
void expectNear(const Vector<T, 3>& v, double x, double y, double z, double tol = 1e-15) {
    EXPECT_NEAR(valueOf(v[0]), x, tol);
    EXPECT_NEAR(valueOf(v[1]), y, tol);
    EXPECT_NEAR(valueOf(v[2]), z, tol);
}

template <class T>
SquareTensor<T, 3> matrix(const double (&m)[9]) {
    return {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
}

/// Text written by operator<< with default stream settings.
template <class V>
std::string textOf(const V& v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

/// Central difference of f at x with step h.
inline double centralDifference(const std::function<double(double)>& f, double x, double h = 1e-6) {
    return (f(x + h) - f(x - h)) / (2.0 * h);
}

/// The 90-degree rotation about z, row by row.
inline constexpr double kQuarterTurnZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};

}  // namespace frames_test
