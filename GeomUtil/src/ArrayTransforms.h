// The element loops of the recipe functions, each run through the fastest
// path this processor has (ArrayTransformPaths.h).
//
// Every loop maps element i of `source` to element i of `target` for i from 0
// to n - 1 with exactly the formula of Transform<double>::transformPositionVector
// or transformVariable, so the results are bit-identical to mapping each
// element with the transform itself; the tensor loops with the formula of
// geomutil::rotateTensor, bit-identical to it. With a parallel-for (ArrayTransformSplit.h)
// a large array is mapped in chunks on the host's threads, to the same bits,
// and its errors are thrown here. The loops allocate nothing. `source` and
// `target` may be the same storage (each element is read before it is
// written) but must not overlap otherwise.
#pragma once

#include "ArrayTransformPaths.h"

#include <GeomUtil/ParallelFor.h>

#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/Transform.h>
#include <GeomUtil/Vector.h>

#include <complex>
#include <cstdint>

namespace geomutil::internal {

// Every loop here runs on the calling thread when `parallelFor` is null, and
// in chunks through it otherwise, whatever its length: the caller decides
// (installedParallelFor(n) gives a short loop none).

/// The numbers of `t` that every path reads.
RotationConstants rotationConstants(const Transform<double>& t) noexcept;

/// target[i] = t.transformPositionVector(source[i]): rotation, then offset.
void transformPositions(const Transform<double>& t, const Vector<double, 3>* source, Vector<double, 3>* target,
                        std::uint64_t n, const ParallelFor* parallelFor = nullptr);

/// target[i] = t.transformVariable(source[i]): rotation only.
void transformVectors(const Transform<double>& t, const Vector<double, 3>* source, Vector<double, 3>* target,
                      std::uint64_t n, const ParallelFor* parallelFor = nullptr);

/// target[i] = t.transformVariable(source[i]): real and imaginary parts
/// rotated separately.
void transformVectors(const Transform<double>& t, const Vector<std::complex<double>, 3>* source,
                      Vector<std::complex<double>, 3>* target, std::uint64_t n,
                      const ParallelFor* parallelFor = nullptr);

/// R as the tensor loops read it.
TensorRotation tensorRotation(const SquareTensor<double, 3>& rotation) noexcept;

/// target[i] = rotateTensor(rotation, source[i]): R T R^T.
void transformTensors(const SquareTensor<double, 3>& rotation, const SquareTensor<double, 3>* source,
                      SquareTensor<double, 3>* target, std::uint64_t n, const ParallelFor* parallelFor = nullptr);

/// target[i] = rotateTensor(rotation, source[i]): real and imaginary parts
/// rotated separately.
void transformTensors(const SquareTensor<double, 3>& rotation, const SquareTensor<std::complex<double>, 3>* source,
                      SquareTensor<std::complex<double>, 3>* target, std::uint64_t n,
                      const ParallelFor* parallelFor = nullptr);

/// target[i] = rotateTensor(rotation, source[i]) for symmetric tensors.
void transformTensors(const SquareTensor<double, 3>& rotation, const SymmTensor<double, 3>* source,
                      SymmTensor<double, 3>* target, std::uint64_t n, const ParallelFor* parallelFor = nullptr);

/// target[i] = rotateTensor(rotation, source[i]) for complex symmetric
/// tensors.
void transformTensors(const SquareTensor<double, 3>& rotation, const SymmTensor<std::complex<double>, 3>* source,
                      SymmTensor<std::complex<double>, 3>* target, std::uint64_t n,
                      const ParallelFor* parallelFor = nullptr);

}  // namespace geomutil::internal
