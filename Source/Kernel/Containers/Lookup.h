// Typed lookup: Database::find<T> and Database::get<T>.
//
// TODO(kernel): definitions of the four member templates declared in
// Kernel/Database.h.
#pragma once

#include <Kernel/Containers/ArrayHandle.h>
#include <Kernel/Containers/DataArray.h>
#include <Kernel/Containers/DataItem.h>
#include <Kernel/Containers/DatabaseErrors.h>
#include <Kernel/Containers/TypeName.h>
