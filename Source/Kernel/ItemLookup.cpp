// The compiled half of finding an item by path (see ItemLookup.h): the
// full-key answer from the table alone, the kernel's untyped lookup, and what
// the typed lookup does when the table search did not give an item of the
// type asked for.
#include <Kernel/ItemLookup.h>

#include <Kernel/Directory.h>
#include <Kernel/GenericData.h>
#include <Kernel/Table.h>
#include <Kernel/Containers/DatabaseErrors.h>

#include <utility>

namespace kernel::internal {

Database::GenericData* tableLookup(std::string_view path, bool& sure) noexcept {
    sure = false;
    if (Database::GenericData* item = Database::_data.find(path)) {
        sure = item->asLink() == nullptr;
        return sure ? item : nullptr;
    }
    if (!keyForm(path)) return nullptr;
    // Every item stands in the table under its key, so a miss is final unless
    // a link on the way leads elsewhere: look at each ancestor from the top.
    for (std::size_t slash = path.find('/', 1); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        Database::GenericData* ancestor = Database::_data.find(path.substr(0, slash));
        if (ancestor == nullptr || ancestor->asDirectory() == nullptr) {
            // Missing, or no directory: nothing below it, unless it is a link.
            sure = ancestor == nullptr || ancestor->asLink() == nullptr;
            return nullptr;
        }
    }
    sure = true;
    return nullptr;
}

}  // namespace kernel::internal

Database::GenericData* Database::locate(const std::string& path, bool followLinks) const {
    GenericData* item = tableSearch(path);
    if (item != nullptr && (!followLinks || item->asLink() == nullptr)) return item;
    if (item == nullptr) {
        // Most misses are settled by the table, without the walk's copies.
        bool sure = false;
        GenericData* found = kernel::internal::tableLookup(path, sure);
        if (sure) return found;
    }
    std::string dirName, name;
    split(path, dirName, name);
    Directory* dir = findDir(dirName);
    return findData(dir, name, followLinks);
}

// ---- The typed lookup beyond the table search ------------------------------

namespace {

using kernel::internal::hasType;

// One typed lookup that the table search did not settle: what was asked for,
// and the place where get<T> is to create the item.
struct Request {
    const Database& db;
    const std::string& path;
    const char* typeName;
    bool isGet;
    bool isArray;  // find of an array (its texts differ from find of a value)
    Database::Directory*& dir;
    std::string& name;

    Database::WrongType wrongType() const {
        return Database::WrongType(db.cwd(), (isGet ? "get<" : "find<") + std::string(typeName) + ">: " + path +
                                                 ", found: " + db.type(path));
    }

    // The item of the asked type that the walk from `targetDir` finds for
    // `targetName`, links followed; null when nothing is there, `targetDir`
    // and `targetName` then naming the place a dangling link points to.
    Database::GenericData* walk(Database::Directory*& targetDir, std::string& targetName) const {
        Database::GenericData* item = db.findData(targetDir, targetName, true);
        if (item == nullptr || hasType(item, typeName)) return item;
        throw wrongType();
    }

    // Creation where a link that leads nowhere points, or the reason why not.
    Database::GenericData* createAtTarget(Database::Directory* targetDir, std::string targetName) const {
        if (targetDir == nullptr) {
            std::string linkDir, linkName;
            Database::split(db.getLinkedPath(path), linkDir, linkName);
            throw Database::NotFound(db.cwd(), "get: " + path + ", link dir: " + linkDir + "/");
        }
        dir = targetDir;
        name = std::move(targetName);
        return nullptr;
    }
};

// Neither table search knew the path: walk the directories.
Database::GenericData* resolveMissing(const Request& r) {
    std::string dirName, itemName;
    Database::split(r.path, dirName, itemName);
    Database::Directory* where = r.db.findDir(dirName);
    if (where == nullptr) throw Database::NotFound(r.db.cwd(), "directory, find<" + std::string(r.typeName) + ">: " + r.path);
    Database::Directory* targetDir = where;
    std::string targetName = itemName;
    if (Database::GenericData* item = r.walk(targetDir, targetName)) return item;
    if (!r.isGet) throw Database::NotFound(r.db.cwd(), "find: " + r.path);
    // A link that leads nowhere sits at the place itself: creating there
    // would collide with it, so create at its target as a link found in the
    // table would.
    if (where->entry(itemName) != nullptr) return r.createAtTarget(targetDir, std::move(targetName));
    r.dir = where;
    r.name = std::move(itemName);
    return nullptr;
}

// A table search found `found`, not of the asked type: follow it when it is
// a link, from its own directory.
Database::GenericData* resolveFound(const Request& r, Database::GenericData* found) {
    if (hasType(found, r.typeName)) return found;
    if (found->asLink() == nullptr) throw r.wrongType();
    std::string dirName, itemName;
    Database::split(r.path, dirName, itemName);
    Database::Directory* targetDir = r.db.findDir(dirName);
    if (targetDir == nullptr)
        throw Database::NotFound(r.db.cwd(), (r.isGet ? "directory, get<" : "directory, find<") +
                                                 std::string(r.typeName) + ">: " + r.path);
    std::string targetName = std::move(itemName);
    if (Database::GenericData* item = r.walk(targetDir, targetName)) return item;
    if (!r.isGet) throw Database::NotFound(r.db.cwd(), (r.isArray ? "find: " : "find<" + std::string(r.typeName) + ">: ") + r.path);
    return r.createAtTarget(targetDir, std::move(targetName));
}

}  // namespace

Database::GenericData* Database::resolve(const std::string& path, const char* typeName, LookupKind kind,
                                         GenericData* found, Directory*& dir, std::string& name) const {
    const Request request{*this, path, typeName, kind == LookupKind::get, kind == LookupKind::findArray, dir, name};
    return found == nullptr ? resolveMissing(request) : resolveFound(request, found);
}

void Database::insertCreated(Directory* dir, const std::string& name, GenericData* item,
                             const std::string& path) const {
    // resolve() only hands out free places; this guards the store should
    // that ever not hold.
    if (!dir->insert({name, item})) throw WrongType(cwd(), "get: " + path + ", cannot create " + name + " in " + dir->path());
}
