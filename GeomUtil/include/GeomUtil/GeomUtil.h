/// @file
/// Umbrella header of the GeomUtil library: frame mathematics, the reference
/// frame registry and the host helpers that build frames, the host's
/// parallel-for, the version, and the interface's global names under
/// geomutil:: (<GeomUtil/Aliases.h>). The ready-made parallel-fors are left
/// out: each needs its own threading library.
#pragma once

#include <GeomUtil/Aliases.h>
#include <GeomUtil/Export.h>
#include <GeomUtil/FrameErrors.h>
#include <GeomUtil/FrameMotion.h>
#include <GeomUtil/FramePose.h>
#include <GeomUtil/KinematicsRecipes.h>
#include <GeomUtil/ParallelFor.h>
#include <GeomUtil/PeriodicImages.h>
#include <GeomUtil/PeriodicPair.h>
#include <GeomUtil/Quaternion.h>
#include <GeomUtil/ReferenceFrameDB.h>
#include <GeomUtil/Rotation.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/Tangent.h>
#include <GeomUtil/TensorTransform.h>
#include <GeomUtil/Transform.h>
#include <GeomUtil/TransformationRecipes.h>
#include <GeomUtil/Vector.h>
#include <GeomUtil/Version.h>

/// @namespace geomutil
/// The GeomUtil library: rigid transforms (Transform), the registry of named
/// reference frames (ReferenceFrameDB, getReferenceFrameDB), rotation
/// matrices, the recipes' error FrameNotRegistered and the library's version.
/// It also offers the interface's global names (Vector, Database,
/// getComputedArray, the recipe setters and the rest) under `geomutil::`
/// (Aliases.h).
