/// @file
/// Umbrella header of the kernel library: the in-memory database, its typed
/// views, array bookkeeping, diagnostics and the scope tracer.
#pragma once

#include <Kernel/ArrayScavenger.h>
#include <Kernel/ArrayTracer.h>
#include <Kernel/Database.h>
#include <Kernel/Diagnostics.h>
#include <Kernel/Directory.h>
#include <Kernel/GenericData.h>
#include <Kernel/ItemLookup.h>
#include <Kernel/Link.h>
#include <Kernel/MemoryManagement.h>
#include <Kernel/Table.h>
#include <Kernel/TracerAndProfiler.h>
#include <Kernel/Containers/ArrayHandle.h>
#include <Kernel/Containers/ComputedArray.h>
#include <Kernel/Containers/DataArray.h>
#include <Kernel/Containers/DataItem.h>
#include <Kernel/Containers/DatabaseErrors.h>
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Containers/RecipeFunction.h>
#include <Kernel/Containers/TypeName.h>

/// @namespace kernel
/// The kernel's names beside the global Database family: the value types of
/// its interface (Portability.h) and the path of an array's recipe item.
///
/// @namespace kernel::tracer
/// The scope tracer and profiler (TracerAndProfiler).
///
/// @namespace kernel::internal
/// The machinery behind the inline lookups and the typed shells: the item
/// table's core, the compiled evaluator of computed arrays, array storage,
/// interned type names. Not for hosts to call directly; exported because
/// the headers' inline code, compiled into every host, calls it, and so part
/// of the binary interface all the same.
