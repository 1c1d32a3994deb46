// The slow half of the typed lookup: directory walk, links, errors.
#include <Kernel/Containers/Lookup.h>
#include <Kernel/Link.h>

Database::GenericData* Database::resolve(const std::string& path, const char* typeName, LookupKind kind,
                                         GenericData* found, Directory*& dir, std::string& name) const {
    using kernel::internal::hasType;
    const bool isGet = kind == LookupKind::get;
    const auto wrongType = [&] {
        return WrongType(cwd(), (isGet ? "get<" : "find<") + std::string(typeName) + ">: " + path +
                                    ", found: " + type(path));
    };
    // Creation where a link that leads nowhere points, or the reason why not.
    const auto createAtTarget = [&](Directory* targetDir, std::string targetName) -> GenericData* {
        if (targetDir == nullptr) {
            std::string linkDir, linkName;
            split(getLinkedPath(path), linkDir, linkName);
            throw NotFound(cwd(), "get: " + path + ", link dir: " + linkDir + "/");
        }
        dir = targetDir;
        name = std::move(targetName);
        return nullptr;
    };

    std::string dirName, itemName;
    split(path, dirName, itemName);

    if (found == nullptr) {
        // Neither table search knew the path: walk the directories.
        Directory* where = findDir(dirName);
        if (where == nullptr) throw NotFound(cwd(), "directory, find<" + std::string(typeName) + ">: " + path);
        Directory* targetDir = where;
        std::string targetName = itemName;
        if (GenericData* item = findData(targetDir, targetName, true)) {
            if (hasType(item, typeName)) return item;
            throw wrongType();
        }
        if (!isGet) throw NotFound(cwd(), "find: " + path);
        // A link that leads nowhere sits at the place itself: creating there
        // would collide with it, so create at its target as a link found in
        // the table would.
        if (where->entry(itemName) != nullptr) return createAtTarget(targetDir, std::move(targetName));
        dir = where;
        name = std::move(itemName);
        return nullptr;
    }

    if (hasType(found, typeName)) return found;
    if (found->asLink() == nullptr) throw wrongType();

    // A link: follow it from its own directory.
    Directory* targetDir = findDir(dirName);
    if (targetDir == nullptr)
        throw NotFound(cwd(), (isGet ? "directory, get<" : "directory, find<") + std::string(typeName) + ">: " + path);
    std::string targetName = itemName;
    if (GenericData* item = findData(targetDir, targetName, true)) {
        if (hasType(item, typeName)) return item;
        throw wrongType();
    }
    if (kind == LookupKind::findData) throw NotFound(cwd(), "find<" + std::string(typeName) + ">: " + path);
    if (kind == LookupKind::findArray) throw NotFound(cwd(), "find: " + path);
    return createAtTarget(targetDir, std::move(targetName));
}

void Database::insertCreated(Directory* dir, const std::string& name, GenericData* item,
                             const std::string& path) const {
    // resolve() only hands out free places; this guards the store should
    // that ever not hold.
    if (!dir->insert({name, item})) throw WrongType(cwd(), "get: " + path + ", cannot create " + name + " in " + dir->path());
}
