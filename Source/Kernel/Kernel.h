// Umbrella header of the kernel library: the in-memory database, its typed
// views, array bookkeeping, diagnostics and the scope tracer.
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
