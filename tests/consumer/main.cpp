// Uses the installed headers and libraries the way a host does.
#include <GeomUtil/GeomUtil.h>
#include <Kernel/Kernel.h>

#include <iostream>

int main() {
    auto* frames = geomutil::getReferenceFrameDB<double>();
    frames->printInfo();
    return frames->keys().size() == 1 ? 0 : 1;
}
