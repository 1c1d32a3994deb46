// The type-name texts every library names a type by: the fixed ones, and
// the one copy of each built text.
#include <Kernel/Containers/TypeName.h>

#include <atomic>
#include <cstring>
#include <new>
#include <thread>

namespace kernel::internal {

const char sizeTypeName[] = "size_t";
const char intTypeName[] = "int";
const char stringTypeName[] = "string";
const char stringArgumentTypeName[] = "string const&";
const char recipeTypeName[] = "void(*)(string const&, string const&)";
const char stringListTypeName[] = "vector<string>";

namespace {

// One kept text, its bytes and a nul right behind the record, in one block.
struct InternedText {
    InternedText* next;
    std::size_t size;

    const char* text() const noexcept { return reinterpret_cast<const char*>(this + 1); }
};

// Every kept text, newest first. Never given back: every library keeps the
// addresses in function-local statics of its own (TypeName<T>::name()) that
// no teardown reaches, and code that runs after the store's teardown may
// still name a type. The texts are few and stay reachable from s_texts, so
// leak checkers count them as in use, not lost. Few types are ever named (a list is
// enough) and each library asks once per type, so one lock for readers and
// writers costs nothing that counts. A spin lock rather than a std::mutex:
// the latter is not constant-initialised on every platform (MinGW's is
// not) and the library runs no initialisers when it loads.
InternedText* s_texts = nullptr;  // guarded by s_textsLock
std::atomic<bool> s_textsLock{false};

struct TextsLock {
    TextsLock() noexcept {
        while (s_textsLock.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    }
    ~TextsLock() { s_textsLock.store(false, std::memory_order_release); }
    TextsLock(const TextsLock&) = delete;
    TextsLock& operator=(const TextsLock&) = delete;
};

bool sameText(std::string_view text, const char* kept, std::size_t size) noexcept {
    return text.size() == size && std::memcmp(text.data(), kept, size) == 0;
}

}  // namespace

std::string pointeeTypeName(const std::type_info& pointer) {
    const char* name = pointer.name();
#if defined(_MSC_VER)
    // "struct Vector<double,3> * __ptr64": the pointee is what precedes the
    // last " *".
    std::string text = TypeDemangle()(name);
    if (const std::size_t star = text.rfind(" *"); star != std::string::npos) text.erase(star);
    return text;
#else
    // The mangled name of T* is "P" followed by the mangled name of T.
    return TypeDemangle()(name[0] == 'P' ? name + 1 : name);
#endif
}

const char* internTypeName(std::string_view text) {
    // A built text that happens to spell a fixed one gets the fixed address,
    // so that one text never has two.
    for (const char* fixed : {sizeTypeName, intTypeName, stringTypeName, stringArgumentTypeName, recipeTypeName,
                              stringListTypeName})
        if (text == fixed) return fixed;
    const TextsLock lock;
    for (const InternedText* t = s_texts; t != nullptr; t = t->next)
        if (sameText(text, t->text(), t->size)) return t->text();
    void* block = ::operator new(sizeof(InternedText) + text.size() + 1);
    auto* kept = new (block) InternedText{s_texts, text.size()};
    char* bytes = static_cast<char*>(block) + sizeof(InternedText);
    if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    s_texts = kept;
    return kept->text();
}

}  // namespace kernel::internal
