// The store: the root, the item table, handles, paths and host operations.
#include <Kernel/Database.h>
#include <Kernel/Directory.h>
#include <Kernel/Link.h>
#include <Kernel/Table.h>
#include <Kernel/Containers/DatabaseErrors.h>
#include <Kernel/internal/ArrayBookkeeping.h>
#include <Kernel/internal/StoreTeardown.h>

#include <array>
#include <atomic>
#include <memory>
#include <ostream>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

// Constant-initialised: usable from any dynamic initialiser, whatever the order.
constinit Database::Table<Database::GenericData> Database::_data;
constinit std::uint64_t Database::_counter = 0;

namespace {

// Made on first use; threads that only read may make their first handles
// at once, so the pointer is published with release and read with acquire.
std::atomic<Database::Directory*> s_root{nullptr};
// Taken while the root is made, once per store: a spin lock, since a
// std::mutex is not constant-initialised on every platform (MinGW's is not)
// and the library runs no initialisers when it loads.
std::atomic<bool> s_rootCreation{false};

// Gives the store back when the library is finalised, so that leak checkers
// see every item freed. A finalisation function rather than a static object:
// the library registers nothing when it loads, and the function runs after
// every static destructor and atexit handler of the host, which may still use
// the store. Its priority puts it after every finaliser of default priority
// too, the host's included, whatever the link order: a static executable
// runs all finalisers from one list, in reverse link order within a
// priority and the prioritised ones last. (A shared library's finalisers
// run after those of everything that depends on it anyway.) What the store
// keeps beside its items (the tracer's records, the scavenger's register,
// the evaluator's path texts) is given back here too, and made anew should
// anything use the store after this.
#if defined(__GNUC__)
[[gnu::destructor(101)]] void finaliseStore() noexcept;
#else
void finaliseStore() noexcept;
struct StoreTeardown {
    ~StoreTeardown() { finaliseStore(); }
} s_teardown;
#endif

bool isAbsolute(std::string_view path) noexcept { return !path.empty() && path.front() == '/'; }

std::string_view dirPart(std::string_view path) noexcept {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string_view namePart(std::string_view path) noexcept {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Database::Directory* Database::root() {
    if (Directory* existing = s_root.load(std::memory_order_acquire)) return existing;
    struct CreationLock {
        CreationLock() noexcept {
            while (s_rootCreation.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
        }
        ~CreationLock() { s_rootCreation.store(false, std::memory_order_release); }
    } lock;
    if (Directory* existing = s_root.load(std::memory_order_relaxed)) return existing;
    auto dir = std::make_unique<Directory>();
    dir->_path.push_back('/');  // not = "/": GCC 12 at -O3 warns (-Wrestrict) on that assignment
    dir->_attached = true;
    if (!_data.insert("/", dir.get())) return nullptr;  // cannot happen: only the root is keyed "/"
    s_root.store(dir.get(), std::memory_order_release);
    return dir.release();
}

namespace {
Database::Directory* rootDirectory() { return Database::root(); }
}  // namespace

// ---- Path walking ---------------------------------------------------------

namespace {

// The links whose resolution is under way in one lookup: a link's target is
// resolved from the link's own place, so meeting a link again while its own
// resolution is still under way (further along its chain, or on the way to
// its target's directory) means the walk would never end. That, and only
// that, is a cycle: a chain of any length that ends somewhere is followed
// to its end, and a link met twice one after the other (in "l/a/l/b") is
// resolved twice. The first few are kept inline, so a lookup through a
// short chain allocates nothing; past them a hash set keeps the check
// constant.
class LinkTrail {
public:
    // Enters `link`; false when its resolution is under way already.
    bool enter(const Database::Link* link) {
        if (contains(link)) return false;
        if (_count < _first.size()) {
            _first[_count] = link;
        } else {
            _more.push_back(link);
            try {
                _moreSet.insert(link);
            } catch (...) {
                _more.pop_back();
                throw;
            }
        }
        ++_count;
        return true;
    }
    // Leaves the last `n` links entered.
    void leave(std::size_t n) noexcept {
        for (; n != 0; --n) {
            if (--_count >= _first.size()) {
                _moreSet.erase(_more.back());
                _more.pop_back();
            }
        }
    }
    std::size_t size() const noexcept { return _count; }

private:
    bool contains(const Database::Link* link) const {
        for (std::size_t i = 0; i < std::min(_count, _first.size()); ++i)
            if (_first[i] == link) return true;
        return _count > _first.size() && _moreSet.count(link) != 0;
    }

    std::array<const Database::Link*, 16> _first{};
    std::size_t _count = 0;
    std::vector<const Database::Link*> _more;
    std::unordered_set<const Database::Link*> _moreSet;
};

// Leaves the links a followLinks call entered, on every path out of it.
class TrailMark {
public:
    explicit TrailMark(LinkTrail& trail) noexcept : _trail(trail), _size(trail.size()) {}
    TrailMark(const TrailMark&) = delete;
    TrailMark& operator=(const TrailMark&) = delete;
    ~TrailMark() { _trail.leave(_trail.size() - _size); }

private:
    LinkTrail& _trail;
    std::size_t _size;
};

// One path under resolution: a directory part, walked component by
// component from the directory the walk is in, then (for a link's target)
// the name looked up in the directory that part names. The walk keeps these
// on a stack of its own rather than on the call stack, so that a chain of
// links through directory links, however long, costs heap and not stack.
struct PendingPath {
    std::string_view dirPart;
    std::size_t begin = 0;       // the next component starts here
    std::string_view name;       // the target's name (a link's target only)
    bool target = false;         // a link's target, not the walk's own path
    bool chained = false;        // the target of the link its name part found: resolves the path below too
    std::size_t trailMark = 0;   // the trail's size before its link was entered
};

// The walk's stack; the first few paths inline, so that a lookup through a
// short chain allocates nothing.
class PendingStack {
public:
    bool empty() const noexcept { return _size == 0; }
    PendingPath& top() noexcept { return _size <= _first.size() ? _first[_size - 1] : _more.back(); }
    void push(const PendingPath& path) {
        if (_size < _first.size())
            _first[_size] = path;
        else
            _more.push_back(path);
        ++_size;
    }
    void pop() noexcept {
        if (_size > _first.size()) _more.pop_back();
        --_size;
    }
    std::size_t size() const noexcept { return _size; }

private:
    std::array<PendingPath, 8> _first{};
    std::size_t _size = 0;
    std::vector<PendingPath> _more;
};

// The place where a walk finds what it looks for.
struct WalkResult {
    Database::Directory* dir;   // null: a directory on the way is missing, or the links make a cycle
    std::string_view name;      // the name looked up last in `dir`; without `dir`, the name the chain
                                // of the bottom path was to look up last
    Database::GenericData* item;
};

// The directory to walk a link's target from: the root for an absolute one,
// else the directory that holds the link.
Database::Directory* targetStart(std::string_view targetDir, Database::Directory* holder) {
    return isAbsolute(targetDir) ? rootDirectory() : holder;
}

// Enters `link` and pushes its target onto `pending`; false for a cycle.
bool pushTarget(PendingStack& pending, LinkTrail& trail, const Database::Link* link, bool chained,
                Database::Directory*& dir) {
    const std::size_t mark = trail.size();
    if (!trail.enter(link)) return false;
    const std::string& target = link->target();
    PendingPath path;
    path.dirPart = dirPart(target);
    path.name = namePart(target);
    path.target = true;
    path.chained = chained;
    path.trailMark = mark;
    try {
        pending.push(path);
    } catch (...) {
        trail.leave(trail.size() - mark);
        throw;
    }
    dir = targetStart(path.dirPart, dir);
    return true;
}

// Walks `pending` from `dir`: every component of a directory part must name
// a directory (links followed), a link's target name is followed while it is
// a link, and what a link resolves to stands for the link in the path that
// met it. A link stays in the trail while its resolution is under way. When
// the bottom path is a link's target the result is what it names (null when
// that is missing, `dir` and `name` naming its place); when it is a
// directory path, the directory.
WalkResult walk(Database::Directory* dir, PendingStack& pending, LinkTrail& trail) {
    // The bottom path and the targets chained onto it: their last name is
    // the place a failed walk names.
    std::size_t bottomChain = 1;
    WalkResult failed{nullptr, pending.top().name, nullptr};
    while (dir != nullptr) {
        PendingPath& path = pending.top();
        if (path.begin < path.dirPart.size()) {
            std::size_t end = path.dirPart.find('/', path.begin);
            if (end == std::string_view::npos) end = path.dirPart.size();
            const std::string_view component = path.dirPart.substr(path.begin, end - path.begin);
            path.begin = end + 1;
            if (component.empty() || component == ".") continue;
            Database::GenericData* item = dir->entry(component);
            if (const Database::Link* link = item != nullptr ? item->asLink() : nullptr) {
                if (!pushTarget(pending, trail, link, false, dir)) return failed;
                continue;
            }
            dir = item != nullptr ? item->asDirectory() : nullptr;
            continue;
        }
        // The directory part is walked.
        if (!dir->attached()) return failed;
        if (!path.target) return {dir, {}, nullptr};
        const std::string_view name = path.name;
        Database::GenericData* item = dir->entry(name);
        if (const Database::Link* link = item != nullptr ? item->asLink() : nullptr) {
            if (!pushTarget(pending, trail, link, true, dir)) return failed;
            if (pending.size() == bottomChain + 1) {
                ++bottomChain;
                failed.name = pending.top().name;
            }
            continue;
        }
        // Resolved: this target, and every target whose link's chain ended here.
        bool chained = true;
        while (chained) {
            PendingPath& done = pending.top();
            chained = done.chained;
            trail.leave(trail.size() - done.trailMark);
            pending.pop();
        }
        if (pending.empty()) return {dir, name, item};
        // A link in a directory part: it must have named a directory.
        dir = item != nullptr ? item->asDirectory() : nullptr;
    }
    return failed;
}

// Follows `item` while it is a link: the one place where links are followed.
// `dir` and `name` name the place of `item` (the directory that holds it and
// its name there) and become the place of the result. When a target is
// missing they name the target's place and the result is null; `dir` is null
// when that directory is missing, or when the chain comes back on itself
// (LinkTrail). `name` may come to view a link's target text: it stays valid
// while the store is not changed.
Database::GenericData* followLinks(Database::Directory*& dir, std::string_view& name, Database::GenericData* item,
                                   LinkTrail& trail) {
    const Database::Link* link = item != nullptr ? item->asLink() : nullptr;
    if (link == nullptr) return item;
    const TrailMark mark(trail);
    PendingStack pending;
    if (!pushTarget(pending, trail, link, false, dir)) {
        dir = nullptr;
        return nullptr;
    }
    const WalkResult found = walk(dir, pending, trail);
    dir = found.dir;
    name = found.name;
    return found.item;
}

// The directory `path` names from `start` (the root when absolute), or null.
Database::Directory* walkDir(Database::Directory* start, std::string_view path, LinkTrail& trail) {
    const TrailMark mark(trail);
    PendingStack pending;
    PendingPath own;
    own.dirPart = path;
    pending.push(own);
    return walk(isAbsolute(path) ? rootDirectory() : start, pending, trail).dir;
}

}  // namespace

// ---- Handles --------------------------------------------------------------

// Lookups never create directories, so a host that meets a missing one is
// told which call does.
constexpr const char* noSuchDirectory = " (no such directory; directories are made with makeDirAndParents)";

Database::Database() : _cwd(rootDirectory()) { _cwd->increment(); }

Database::Database(const std::string& path) : _cwd(nullptr) {
    LinkTrail trail;
    Directory* dir = walkDir(rootDirectory(), path, trail);
    if (dir == nullptr) throw NotFound("/", "directory: " + path + noSuchDirectory);
    dir->increment();
    _cwd = dir;
}

Database::Database(const Database& other) : _cwd(other._cwd) { _cwd->increment(); }

Database& Database::operator=(const Database& other) {
    other._cwd->increment();
    _cwd->decrement();
    _cwd = other._cwd;
    return *this;
}

Database::~Database() { _cwd->decrement(); }

std::string Database::cwd() const { return _cwd->path(); }

void Database::changeDir(const std::string& path) {
    Directory* dir = findDir(path);
    if (dir == nullptr) {
        if (GenericData* item = locate(path, true))
            throw WrongType(cwd(), "changeDir: " + path + ", found: " + item->typeName());
        throw NotFound(cwd(), "changeDir: " + path + noSuchDirectory);
    }
    dir->increment();
    std::exchange(_cwd, dir)->decrement();
}

// ---- Paths ----------------------------------------------------------------

void Database::split(const std::string& path, std::string& dir, std::string& name) {
    std::string d(dirPart(path));
    std::string n(namePart(path));
    dir = std::move(d);
    name = std::move(n);
}

Database::Directory* Database::findDir(const std::string& path) const {
    LinkTrail trail;
    return walkDir(_cwd, path, trail);
}

Database::GenericData* Database::findData(Directory*& dir, std::string& name, bool followLinks) const {
    if (dir == nullptr) return nullptr;
    GenericData* item = dir->entry(name);
    if (!followLinks || item == nullptr || item->asLink() == nullptr) return item;
    LinkTrail trail;
    std::string_view place = name;
    item = ::followLinks(dir, place, item, trail);
    std::string targetName(place);  // a view of a link's target, copied before `name` changes
    name = std::move(targetName);
    return item;
}

void Database::directPath(const std::string& dir, const std::string& name, Path& path) const {
    const auto within = [&path](const std::string& text) {
        return &text == &path.full || &text == &path.dir || &text == &path.name;
    };
    if (within(dir) || within(name)) {
        Path filled{dir + "/" + name, dir, name};
        path = std::move(filled);
        return;
    }
    // In place: a path value used again keeps its buffers, so refilling it
    // allocates nothing. Reserved first: a failed allocation leaves the
    // value as it was.
    path.full.reserve(dir.size() + 1 + name.size());
    path.dir.reserve(dir.size());
    path.name.reserve(name.size());
    path.full.assign(dir).append(1, '/').append(name);
    path.dir.assign(dir);
    path.name.assign(name);
}

// ---- Questions ------------------------------------------------------------

std::string Database::type(const std::string& path) const {
    if (GenericData* item = locate(path, true)) return item->typeName();
    GenericData* item = locate(path, false);  // a link that leads nowhere
    return item != nullptr ? item->typeName() : "";
}

std::string Database::getLinkedPath(const std::string& path) const {
    GenericData* item = locate(path, false);
    if (item == nullptr) throw NotFound(cwd(), "getLinkedPath: " + path);
    if (item->asLink() == nullptr)
        throw WrongType(cwd(), "getLinkedPath: " + path + ", found: " + item->typeName());
    return item->asLink()->target();
}

bool Database::exists(const std::string& path) const { return locate(path, true) != nullptr; }

bool Database::exists(const std::string& dir, const std::string& name) const {
    Directory* d = findDir(dir);
    std::string n = name;
    return findData(d, n, true) != nullptr;
}

bool Database::exists(Path& path) const { return exists(path.full); }

std::uint64_t Database::size(const std::string& path) const {
    GenericData* item = locate(path, true);
    if (item == nullptr) throw NotFound(cwd(), "size: " + path);
    GenericArray* array = item->asGenericArray();
    if (array == nullptr) throw WrongType(cwd(), "size: " + path + ", found: " + item->typeName());
    return array->size();
}

std::uint64_t Database::memory(const std::string& path) const {
    GenericData* item = locate(path, true);
    if (item == nullptr) throw NotFound(cwd(), "memory: " + path);
    return item->memory();
}

std::uint64_t Database::stamp(Path& path) const {
    GenericData* item = locate(path.full, true);
    if (item == nullptr) throw NotFound(cwd(), "stamp: " + path.full);
    return item->stamp;
}

std::vector<std::string> Database::list(const std::string& path) const {
    Directory* dir = findDir(path);
    if (dir == nullptr) throw NotFound(cwd(), "list: " + path);
    std::vector<std::string> names;
    names.reserve(dir->entries().size());
    for (const auto& [name, item] : dir->entries()) names.push_back(name);
    return names;
}

// ---- Changes --------------------------------------------------------------

void Database::makeDirAndParents(const std::string& path) const {
    Directory* dir = isAbsolute(path) ? rootDirectory() : _cwd;
    if (!dir->attached()) throw NotFound(cwd(), "makeDirAndParents: " + path + ", current directory removed");
    LinkTrail trail;
    std::size_t begin = 0;
    while (begin < path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const std::string_view component = std::string_view(path).substr(begin, end - begin);
        begin = end + 1;
        if (component.empty() || component == ".") continue;
        GenericData* item = dir->entry(component);
        if (item == nullptr) {
            auto created = std::make_unique<Directory>();
            if (!dir->insert({std::string(component), created.get()}))
                throw WrongType(cwd(), "makeDirAndParents: " + path + ", cannot create " + std::string(component));
            dir = created.release();
            continue;
        }
        Directory* holder = dir;
        std::string_view name = component;
        GenericData* target = followLinks(holder, name, item, trail);
        if (target == nullptr || target->asDirectory() == nullptr)
            throw WrongType(cwd(), "makeDirAndParents: " + path + ", found: " +
                                       (target != nullptr ? target->typeName() : item->typeName()));
        dir = target->asDirectory();
    }
}

void Database::makeLink(const std::string& path, const std::string& target) const {
    std::string dirName, name;
    split(path, dirName, name);
    Directory* dir = findDir(dirName);
    if (dir == nullptr) throw NotFound(cwd(), "directory, makeLink: " + path);
    if (GenericData* item = dir->entry(name))
        throw WrongType(cwd(), "makeLink: " + path + ", found: " + item->typeName());
    auto link = std::make_unique<Link>(target);
    if (!dir->insert({name, link.get()})) throw WrongType(cwd(), "makeLink: " + path + ", cannot create " + name);
    link.release();
}

void Database::remove(const std::string& path) const {
    std::string dirName, name;
    split(path, dirName, name);
    Directory* owner = findDir(dirName);
    if (owner == nullptr) return;
    GenericData* item = owner->entry(name);
    if (item == nullptr) return;
    // "", "." and ".." name a directory itself: its own parent holds it.
    const Directory* const root = s_root.load(std::memory_order_relaxed);
    if (Directory* dir = item->asDirectory(); dir != nullptr && (item == owner || dir == owner->parent() || item == root)) {
        if (dir->parent() == nullptr) throw WrongType(cwd(), "remove: " + path + ", the root cannot be removed");
        owner = dir->parent();
        name = dir->name();
    }
    owner->removeEntry(owner->_entries.find(name));
}

void Database::touch(const std::string& path) const {
    GenericData* item = locate(path, true);
    if (item == nullptr) throw NotFound(cwd(), "touch: " + path);
    item->touch();
}

void Database::clear() {
    Directory* root = s_root.load(std::memory_order_acquire);
    if (root == nullptr) return;
    while (!root->_entries.empty()) root->removeEntry(root->_entries.begin());
}

namespace kernel::internal {
void tearDownStore() noexcept {
    Database::clear();
    if (Database::Directory* root = s_root.exchange(nullptr)) {
        Database::_data.erase("/");
        root->decrement();  // handles that outlive the store keep the root alive, empty
    }
    Database::_data.clear();
    kernel::internal::releaseReadPaths();
    kernel::internal::releaseTracerState();
    kernel::internal::releaseScavengerState();
}
}  // namespace kernel::internal

namespace {
void finaliseStore() noexcept { kernel::internal::tearDownStore(); }
}  // namespace

// ---- Debugging ------------------------------------------------------------

namespace {

void dumpLine(std::ostream& os, const std::string& key, Database::GenericData* item) {
    os << key << '\t' << item->typeName();
    if (Database::Link* link = item->asLink()) os << " -> " << link->target();
    os << '\t';
    if (Database::GenericArray* array = item->asGenericArray())
        os << array->size();
    else
        os << '-';
    os << '\t' << item->stamp << '\t' << item->references() << '\n';
}

// The item's line, then those of everything below it.
void dumpItem(std::ostream& os, const std::string& key, Database::GenericData* item) {
    dumpLine(os, key, item);
    if (Database::Directory* dir = item->asDirectory())
        dir->forEachBelow([&os](const Database::Directory& holder, const std::string& name,
                                Database::GenericData* entry) { dumpLine(os, holder.path() + name, entry); });
}

}  // namespace

void Database::dump(std::ostream& os, const std::string& path) const {
    std::string dirName, name;
    split(path, dirName, name);
    Directory* dir = findDir(dirName);
    GenericData* item = findData(dir, name, true);
    if (item == nullptr) throw NotFound(cwd(), "dump: " + path);
    if (Directory* d = item->asDirectory())
        dumpItem(os, d->path(), item);
    else
        dumpItem(os, dir->path() + name, item);
}

namespace {

// Checks the tree below `root` against the table. Walks with a stack of its
// own rather than by parent links, since those are among what it checks.
std::string checkTree(Database::Directory* root, std::uint64_t& items) {
    std::vector<Database::Directory*> pending{root};
    while (!pending.empty()) {
        Database::Directory* dir = pending.back();
        pending.pop_back();
        for (const auto& [name, item] : dir->entries()) {
            ++items;
            const std::string key = dir->path() + name;
            const kernel::internal::TableNode* node = Database::_data.search(key);
            if (node == nullptr || node->item != item)
                return "item \"" + key + "\" is not in the table under its key";
            if (std::string_view(node->typeName) != item->typeName())
                return "item \"" + key + "\" is entered with the type name " + node->typeName;
            if (const std::int32_t count = item->references(); count < 1)
                return "item \"" + key + "\" has reference count " + std::to_string(count);
            if (Database::Directory* sub = item->asDirectory()) {
                if (sub->parent() != dir || sub->name() != name || sub->path() != key + "/" || !sub->attached())
                    return "directory \"" + key + "\" does not know its place";
                pending.push_back(sub);
            }
        }
    }
    return {};
}

}  // namespace

std::string Database::checkInvariants() {
    if (std::string fault = _data.checkInvariants(); !fault.empty()) return fault;
    Directory* const root = s_root.load(std::memory_order_acquire);
    if (root == nullptr) return _data.size() == 0 ? "" : "the table holds entries but there is no root";
    if (_data.find("/") != root) return "the root is not in the table under \"/\"";
    if (root->path() != "/" || !root->attached() || root->parent() != nullptr)
        return "the root does not know its place";
    std::uint64_t items = 1;
    if (std::string fault = checkTree(root, items); !fault.empty()) return fault;
    if (items != _data.size())
        return "the table holds " + std::to_string(_data.size()) + " entries but the tree " + std::to_string(items);
    return {};
}
