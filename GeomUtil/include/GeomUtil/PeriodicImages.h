/// @file
/// Periodic images: a zone's arrays seen a whole number of passages on, as
/// computed arrays of the zone, and the check of a declared pair against
/// the arrays in the store.
///
/// For a pair declared with declarePeriodicPair (PeriodicPair.h) and a
/// whole number of turns k (not 0), the image of the array S of a zone is
/// the array of the same zone named
///   periodicImageName(S, pair, k) = S + "-periodic-" + pair + "-" + k
/// (k in decimal, "-" before a negative k: "velocity-periodic-row-1",
/// "velocity-periodic-row--1"). It holds S mapped by the pair's map applied
/// k times: k = 1 lays side B onto side A (the next passage in the sense of
/// the rotation), k = -1 is the inverse, k = 2 two passages on. So the
/// image with k = 1 of side B's arrays is side B in side A's coordinates,
/// and images k = 1 .. N - 1 of one passage's arrays fill the annulus of N
/// passages.
/// - Positions ("centroid", "node-coord", and images or frame variants of
///   them): c + R^k (x - c), or x + k shift for a translation.
/// - Real vectors: R^k v.
/// - Complex vectors: R^k u, the real and imaginary parts turned apart,
///   then, when the variable has a "HarmonicIndex" n, multiplied by the
///   phase factor e^{i n k sigma} (the convention of PeriodicPair.h).
/// - Scalars (a variable whose "TensorType" is "Scalar"; elements double, or
///   std::complex<double> when its "DataType" is "Complex"): copied, complex
///   ones times the same phase factor.
/// - Tensors ("TensorType" "Tensor": SquareTensor<E,3>, "SymmTensor":
///   SymmTensor<E,3>, E double or std::complex<double> by "DataType"):
///   R_k T R_k^T (geomutil::rotateTensor's arithmetic) with R_k the matrix
///   whose column j is e_j turned as vectors are, complex ones then times the
///   phase factor. Other "TensorType" values are vectors.
/// For a pair built by PeriodicPair::sector (recognised by the bits of its
/// angle, sectorAngle(N), and of its phase angle, 2 pi k / N as sector forms
/// it, whichever builder made it), k is taken modulo the sector count (to the nearest residue, so -1 stays one passage back): the image
/// a whole turn on is the array itself bit for bit, and phase factors are
/// exact at whole, half and quarter turns (sectorPhaseLag). The turn by k
/// is built from the pair's angle once (k angle), not composed k times.
///
/// Every position and vector is mapped exactly as PeriodicPair::mapToA maps
/// a point (for vectors about the origin): each coordinate plus its change, which is
/// proportional to the angle, a coordinate whose change is zero kept as it
/// is. So one turn on is mapToA bit for bit, nodes on the axis stay where
/// they are bit for bit, N successive one-passage images of a sector come
/// back within a few ulp, and the result is the same on every processor
/// (one compiled loop, no instruction-set paths; tensors go through the
/// tensor loops, bit-identical to rotateTensor on every path). The phase factor is one
/// rounded complex product a component, (re pr - im pi, re pi + im pr).
///
/// Catalogue entry of an image ("/Variables" + zone + "/" + image): the
/// type description of S ("TensorType", "DataType", "QuantityType",
/// "HarmonicIndex" when S has one), or "Vector", "Real", "Unspecified" for
/// the geometric arrays "centroid", "area", "nVector", "fe-area" and
/// "node-coord"; "ReferenceSourceVariable" S; "ReferenceFrame" the pair's
/// frame of the direction (periodicFrameBToA for k > 0, periodicFrameAToB
/// for k < 0); "PeriodicPair" the pair's name and "PeriodicTurns" k (an
/// int).
///
/// Tracking: an image is computed again on its next read when its source
/// changes (a newer stamp, or a source that is itself computed and out of
/// date), when its recipe is renewed, and when the pair is declared again
/// (declarePeriodicPair replaces the pair and renews its frames, which
/// renews the images computed with it).
///
/// Errors: reading an image whose pair was never declared in the
/// process-wide registry throws std::out_of_range with
/// "periodic pair \"" pair "\" is not declared: the image " zone "/" image
/// " is computed with it; declare the pair with declarePeriodicPair";
/// the other errors are those of frame variants (a missing source, a
/// catalogue entry without its items, a "size" that does not match).
#pragma once

#include <GeomUtil/Export.h>
#include <GeomUtil/PeriodicPair.h>

#include <cstddef>
#include <string>
#include <vector>

namespace geomutil {

/// array + "-periodic-" + pair + "-" + turns, turns in decimal.
GEOMUTIL_API std::string periodicImageName(const std::string& array, const std::string& pair, int turns);

/// Declares in the zone at the absolute path `zone` the images of every
/// array of `arrays` for every k of `turns` (in that order): the recipe
/// under the image's name in zone + "/recipe" and the catalogue entry
/// described above. A listed array other than the five geometric ones
/// needs its catalogue entry (its "DataType" chooses real or complex
/// elements). Nothing is computed here, and the pair need not be declared
/// yet. Throws std::invalid_argument, before writing anything, when `pair`
/// contains "/" or a k is 0 ("periodic pair \"" pair "\": 0 turns would be
/// the array itself; give turns other than 0"); Database::NotFound when a
/// listed variable's catalogue entry lacks a type item, with the images
/// declared before it in place.
GEOMUTIL_API void setPeriodicImageRecipes(const std::string& pair, const std::string& zone,
                                          const std::vector<std::string>& arrays, const std::vector<int>& turns);

/// measurePeriodicMismatch on the points of the arrays `array` (positions in
/// global coordinates, such as "centroid" or "node-coord") of the zones
/// zoneA and zoneB, read through getComputedArray (so a computed array is
/// computed first). `partnerInA` empty: point k of B is paired with point
/// k of A; otherwise it must have one entry for each point of B
/// (std::invalid_argument otherwise). Database errors of the reads pass
/// unchanged.
GEOMUTIL_API PeriodicMismatch measurePeriodicMismatch(const PeriodicPair& pair, const std::string& zoneA,
                                                      const std::string& zoneB, const std::string& array,
                                                      const std::vector<std::size_t>& partnerInA = {});

/// The same, then PeriodicPairMismatch when the worst distance is over
/// `tolerance` or NaN (see checkPeriodicPair in PeriodicPair.h).
GEOMUTIL_API PeriodicMismatch checkPeriodicPair(const PeriodicPair& pair, const std::string& zoneA,
                                                const std::string& zoneB, const std::string& array,
                                                double tolerance, const std::vector<std::size_t>& partnerInA = {});

}  // namespace geomutil
