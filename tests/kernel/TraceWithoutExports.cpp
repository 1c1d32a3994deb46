// A host program linked without -rdynamic: its own functions have no dynamic
// symbols, so the kernel's stack trace can only say where they are. Prints
// the text of a database error thrown under hostReader().
#include <Kernel/Kernel.h>

#include <cstdio>
#include <string>

namespace {

[[gnu::noinline]] std::string hostReader(const std::string& directory) {
    Database db;
    db.changeDir(directory);  // throws: the directory does not exist
    return db.cwd();
}

}  // namespace

int main() {
    try {
        std::puts(hostReader("/no-such-directory").c_str());
    } catch (const Database::NotFound& e) {
        std::puts(e.what());
        return 0;
    }
    return 1;
}
