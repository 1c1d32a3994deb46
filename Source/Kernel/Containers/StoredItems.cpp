// The data items of the fixed type names, compiled once in the kernel (see
// the end of DataItem.h for why).
#include <Kernel/Containers/DataItem.h>

template class KERNEL_API Database::Data<int>;
template class KERNEL_API Database::Data<std::uint64_t>;
template class KERNEL_API Database::Data<std::string>;
template class KERNEL_API Database::Data<std::vector<std::string>>;
template class KERNEL_API Database::Data<void (*)(const std::string&, const std::string&)>;
