// The element loops of the recipe functions, run through the path chosen
// for this processor (ArrayTransformPaths.h).
//
// The transform is reduced here, in baseline code, to the numbers every path
// reads: the quaternion, its conjugate (exact sign flips), the products of
// its components with the zero scalar part of (0, v) (the same products the
// Hamilton product forms for every element, so computing them once changes
// no bit) and the offset. The results are bit-identical to
// Transform<double>::transformPositionVector and transformVariable, which the
// recipe tests check element by element.
#include "ArrayTransforms.h"

#include "ArrayTransformSplit.h"

namespace geomutil::internal {

RotationConstants rotationConstants(const Transform<double>& t) noexcept {
    const Quaternion<double>& q = t.quaternion;
    const double zero = 0.0;
    return {q.w,        q.x,        q.y,        q.z,         -q.x,        -q.y,       -q.z,
            q.w * zero, q.x * zero, q.y * zero, q.z * zero, t.offset[0], t.offset[1], t.offset[2]};
}

namespace {

const double* doubles(const void* p) noexcept { return static_cast<const double*>(p); }
double* doubles(void* p) noexcept { return static_cast<double*>(p); }

SplitLoop chosen(ElementLoop ElementLoops::*kind, std::uint64_t width) {
    const ArrayTransformPath& path = chosenArrayTransformPath();
    return {path.loops.*kind, path.streamingLoops.*kind, width};
}

TensorSplitLoop chosen(TensorLoop ElementLoops::*kind, std::uint64_t width) {
    const ArrayTransformPath& path = chosenArrayTransformPath();
    return {path.loops.*kind, path.streamingLoops.*kind, width};
}

}  // namespace

void transformPositions(const Transform<double>& t, const Vector<double, 3>* source, Vector<double, 3>* target,
                        std::uint64_t n, const ParallelFor* parallelFor) {
    runElementLoop(chosen(&ElementLoops::positions, 3), rotationConstants(t), doubles(source), doubles(target), n,
                   parallelFor, 0);
}

void transformVectors(const Transform<double>& t, const Vector<double, 3>* source, Vector<double, 3>* target,
                      std::uint64_t n, const ParallelFor* parallelFor) {
    runElementLoop(chosen(&ElementLoops::vectors, 3), rotationConstants(t), doubles(source), doubles(target), n,
                   parallelFor, 0);
}

void transformVectors(const Transform<double>& t, const Vector<std::complex<double>, 3>* source,
                      Vector<std::complex<double>, 3>* target, std::uint64_t n, const ParallelFor* parallelFor) {
    runElementLoop(chosen(&ElementLoops::complexVectors, 6), rotationConstants(t), doubles(source),
                   doubles(target), n, parallelFor, 0);
}

TensorRotation tensorRotation(const SquareTensor<double, 3>& rotation) noexcept {
    TensorRotation r;
    for (int k = 0; k < 9; ++k) r.r[k] = rotation.m[k];
    return r;
}

void transformTensors(const SquareTensor<double, 3>& rotation, const SquareTensor<double, 3>* source,
                      SquareTensor<double, 3>* target, std::uint64_t n, const ParallelFor* parallelFor) {
    runElementLoop(chosen(&ElementLoops::tensors, 9), tensorRotation(rotation), doubles(source), doubles(target), n,
                   parallelFor, 0);
}

void transformTensors(const SquareTensor<double, 3>& rotation, const SquareTensor<std::complex<double>, 3>* source,
                      SquareTensor<std::complex<double>, 3>* target, std::uint64_t n,
                      const ParallelFor* parallelFor) {
    runElementLoop(chosen(&ElementLoops::complexTensors, 18), tensorRotation(rotation), doubles(source),
                   doubles(target), n, parallelFor, 0);
}

void transformTensors(const SquareTensor<double, 3>& rotation, const SymmTensor<double, 3>* source,
                      SymmTensor<double, 3>* target, std::uint64_t n, const ParallelFor* parallelFor) {
    runElementLoop(chosen(&ElementLoops::symmTensors, 6), tensorRotation(rotation), doubles(source),
                   doubles(target), n, parallelFor, 0);
}

void transformTensors(const SquareTensor<double, 3>& rotation, const SymmTensor<std::complex<double>, 3>* source,
                      SymmTensor<std::complex<double>, 3>* target, std::uint64_t n,
                      const ParallelFor* parallelFor) {
    runElementLoop(chosen(&ElementLoops::complexSymmTensors, 12), tensorRotation(rotation), doubles(source),
                   doubles(target), n, parallelFor, 0);
}

}  // namespace geomutil::internal
