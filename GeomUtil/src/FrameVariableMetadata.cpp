// Catalogue entries of frame variants: the fixed description of geometric
// variants and the copied description of variable variants.
#include "FrameVariableMetadata.h"

#include <Kernel/Containers/Lookup.h>
#include <Kernel/Database.h>

namespace geomutil::internal {

std::string frameVariantName(const std::string& source, const std::string& frame) {
    return source + frameInfix + frame;
}

std::string catalogueDirectory(const std::string& zone) {
    return "/Variables" + zone;
}

std::string catalogueEntry(const std::string& zone, const std::string& name) {
    return catalogueDirectory(zone) + "/" + name;
}

bool isComplexDataType(const std::string& dataType) {
    return dataType == "Complex";
}

ElementShape elementShapeOf(const std::string& tensorType) {
    if (tensorType == "Tensor") return ElementShape::tensor;
    if (tensorType == "SymmTensor") return ElementShape::symmTensor;
    return ElementShape::vector;
}

void setFrameVariableMetadata(const std::string& zone, const std::string& source, const std::string& frame) {
    const std::string entry = catalogueEntry(zone, frameVariantName(source, frame));
    Database root;
    root.makeDirAndParents(entry);
    root.get<std::string>(entry + "/TensorType") = "Vector";
    root.get<std::string>(entry + "/DataType") = "Real";
    root.get<std::string>(entry + "/QuantityType") = "Unspecified";
    root.get<std::string>(entry + "/ReferenceFrame") = frame;
    root.get<std::string>(entry + "/ReferenceSourceVariable") = source;
}

void copyVariableMetadata(const std::string& sourcePath, const std::string& targetPath) {
    Database().makeDirAndParents(targetPath);

    Database source(sourcePath);
    Database target(targetPath);
    for (const char* key : {"TensorType", "DataType", "QuantityType"}) {
        // Copy the text first: get may insert an item, and the source
        // reference must not be relied on across that insertion.
        std::string text = source.find<std::string>(key);
        target.get<std::string>(key) = std::move(text);
    }
    if (source.exists("HarmonicIndex")) {
        const int harmonic = source.find<int>("HarmonicIndex");
        target.get<int>("HarmonicIndex") = harmonic;
    }
}

}  // namespace geomutil::internal
