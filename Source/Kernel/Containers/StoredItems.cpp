// The data items of the fixed type names and the array items of the host's
// element types, compiled once in the kernel (see the ends of DataItem.h and
// DataArray.h for why). The element types are only declared here: the item
// code needs none of their definitions.
#include <Kernel/Containers/DataArray.h>
#include <Kernel/Containers/DataItem.h>

#include <complex>

template class KERNEL_API Database::Data<int>;
template class KERNEL_API Database::Data<std::uint64_t>;
template class KERNEL_API Database::Data<std::string>;
template class KERNEL_API Database::Data<std::vector<std::string>>;
template class KERNEL_API Database::Data<void (*)(const std::string&, const std::string&)>;

template class KERNEL_API Database::Array<Array<double, DataArray<double>>>;
template class KERNEL_API Database::Array<Array<std::complex<double>, DataArray<std::complex<double>>>>;
template class KERNEL_API Database::Array<Array<Vector<double, 3>, DataArray<Vector<double, 3>>>>;
template class KERNEL_API
    Database::Array<Array<Vector<std::complex<double>, 3>, DataArray<Vector<std::complex<double>, 3>>>>;
template class KERNEL_API Database::Array<Array<SquareTensor<double, 3>, DataArray<SquareTensor<double, 3>>>>;
template class KERNEL_API
    Database::Array<Array<SquareTensor<std::complex<double>, 3>, DataArray<SquareTensor<std::complex<double>, 3>>>>;
template class KERNEL_API Database::Array<Array<SymmTensor<double, 3>, DataArray<SymmTensor<double, 3>>>>;
template class KERNEL_API
    Database::Array<Array<SymmTensor<std::complex<double>, 3>, DataArray<SymmTensor<std::complex<double>, 3>>>>;
