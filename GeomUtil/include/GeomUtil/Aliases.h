/// @file
/// The interface's global names, offered under geomutil:: as well.
///
/// The exported symbols keep these names in the global namespace, so the
/// global ones stay. A host that has its own Vector, Array or Database in scope
/// can write geomutil::Vector<double, 3>, geomutil::Database and so on instead.
/// These are using-declarations, not new types: `geomutil::Vector<double, 3>` is
/// `::Vector<double, 3>`, and either spelling passes to every function.
#pragma once

#include <GeomUtil/Quaternion.h>
#include <GeomUtil/SquareTensor.h>
#include <GeomUtil/SymmTensor.h>
#include <GeomUtil/Tangent.h>
#include <GeomUtil/KinematicsRecipes.h>
#include <GeomUtil/TransformationRecipes.h>
#include <GeomUtil/Vector.h>
#include <Kernel/Containers/ArrayHandle.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/DataArray.h>
#include <Kernel/Database.h>

namespace geomutil {

// Frame mathematics.
using ::Quaternion;
using ::SquareTensor;
using ::SymmTensor;
using ::Tangent;
using ::Vector;

// The kernel's database, its arrays and the on-demand read.
using ::Array;
using ::ArrayHandle;
using ::Database;
using ::getComputedArray;

// The recipe setters.
using ::setCellZoneTransformationRecipes;
using ::setFaceZoneTransformationRecipes;
using ::setNodeZonesTransformationRecipes;
using ::setCellZoneKinematicsRecipes;
using ::setFaceZoneKinematicsRecipes;
using ::setNodeZonesKinematicsRecipes;

}  // namespace geomutil
