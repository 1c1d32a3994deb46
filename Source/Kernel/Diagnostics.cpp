// Stack traces and demangling. The platform code lives here alone.
#include <Kernel/Diagnostics.h>
#include <Kernel/internal/StackTraceText.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__GNUG__)
#  include <cxxabi.h>
#  define KERNEL_HAVE_CXXABI 1
#endif
#if defined(__GLIBC__) || defined(__APPLE__)
#  include <execinfo.h>
#  define KERNEL_HAVE_EXECINFO 1
#elif defined(_WIN32) && (defined(_M_X64) || defined(__x86_64__))
#  include <Runtime/Windows.h>
#  define KERNEL_HAVE_WIN64_STACK 1
#endif
#if defined(__GLIBC__)
#  include <dlfcn.h>
#  include <link.h>
#  define KERNEL_HAVE_LINK_MAP 1
#endif

namespace {

#if defined(KERNEL_HAVE_CXXABI)
// The demangled text of `mangled`, or "" when it is not a mangled name.
std::string demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string();
}
#endif

#if defined(KERNEL_HAVE_LINK_MAP)
// The file name of the module holding the call that returns to
// `returnAddress`, and the call's offset from the module's load address: the
// address in the file's own terms, what `addr2line -e <module>` takes (for a
// program not built position-independent the load address is 0). The call
// is looked up one byte back, inside it: the return address may already be
// the next line, or past the end of a function whose last call never
// returns. False for an address in no loaded module.
bool moduleAndOffset(void* returnAddress, std::string& module, std::uintptr_t& offset) {
    const std::uintptr_t call = reinterpret_cast<std::uintptr_t>(returnAddress) - 1;
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(call), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr)
        return false;
    if (info.dli_fname != nullptr) {
        module = info.dli_fname;
        if (const std::size_t slash = module.find_last_of('/'); slash != std::string::npos) module.erase(0, slash + 1);
    }
    offset = call - static_cast<std::uintptr_t>(map->l_addr);
    return true;
}
#endif

#if defined(KERNEL_HAVE_WIN64_STACK)
// The exported name of the function of `module` that begins at `rva`, or
// null: a DLL's (or program's) own symbols are gone at run time, only its
// export table names functions.
const char* exportedName(HMODULE module, DWORD rva) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0 || dir.Size == 0) return nullptr;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        if (ordinals[i] < exports->NumberOfFunctions && functions[ordinals[i]] == rva)
            return reinterpret_cast<const char*>(base + names[i]);
    return nullptr;
}

// The loaded module whose image holds `address`, or null.
HMODULE moduleOf(void* address) {
    HMODULE module = nullptr;
    // A null address would give the program's own module.
    if (address == nullptr ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return nullptr;
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto at = static_cast<const unsigned char*>(address);
    return at >= base && at < base + nt->OptionalHeader.SizeOfImage ? module : nullptr;
}

// The frame at `address` of `module`: the module's file name, the offset in
// it, and the function's name when `module` exports it.
kernel::internal::StackFrame describeFrame(void* address, HMODULE module) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    kernel::internal::StackFrame frame;
    frame.module.assign(path, length);
    if (const std::size_t slash = frame.module.find_last_of("\\/"); slash != std::string::npos)
        frame.module.erase(0, slash + 1);
    const std::uintptr_t moduleBase = reinterpret_cast<std::uintptr_t>(module);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    frame.offset = at - moduleBase;
    // The unwind table gives where the function holding the address begins;
    // a return address is looked up one byte back, inside the call, since a
    // call to a function that never returns may end its caller.
    DWORD64 imageBase = 0;
    if (const RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(at - 1, &imageBase, nullptr);
        function != nullptr && imageBase == moduleBase) {
        if (const char* symbol = exportedName(module, function->BeginAddress)) {
#  if defined(KERNEL_HAVE_CXXABI)
            frame.function = demangle(symbol);
            if (frame.function.empty()) frame.function = symbol;
#  else
            frame.function = symbol;
#  endif
        }
    }
    return frame;
}
#endif

}  // namespace

std::string TypeDemangle::operator()(const char* mangled) const {
    if (mangled == nullptr) return {};
#if defined(KERNEL_HAVE_CXXABI)
    if (std::string text = demangle(mangled); !text.empty()) return text;
    return mangled;
#else
    // Names such as "struct Vector<double,3>": drop the class-key.
    std::string text = mangled;
    for (const char* key : {"class ", "struct "})
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.erase(at, std::strlen(key));
    return text;
#endif
}

std::string StackTrace::print() {
    // The frames innermost first; the text is made the same way everywhere.
#if defined(KERNEL_HAVE_EXECINFO)
    constexpr int maxFrames = 64;
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    if (!symbols) return {};
    std::vector<kernel::internal::StackFrame> captured;
    for (int i = 0; i < count; ++i) {
        // glibc writes "module(mangled+0x1f) [0x...]": keep the module's file
        // name and the function, readably.
        const std::string line = symbols.get()[i];
        const std::size_t open = line.find('(');
        const std::size_t plus = line.find('+', open);
        kernel::internal::StackFrame frame;
        const std::string module = line.substr(0, open);
        const std::size_t slash = module.find_last_of('/');
        frame.module = slash == std::string::npos ? module : module.substr(slash + 1);
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            frame.function = line.substr(open + 1, plus - open - 1);
#  if defined(KERNEL_HAVE_CXXABI)
            if (std::string name = demangle(frame.function.c_str()); !name.empty()) frame.function = name;
#  endif
        }
#  if defined(KERNEL_HAVE_LINK_MAP)
        // A function the module does not export (all of a program's own,
        // unless it is linked with -rdynamic) has no name here: its module
        // and offset still say where it is.
        moduleAndOffset(frames[i], frame.module, frame.offset);
#  endif
        captured.push_back(std::move(frame));
    }
    return kernel::internal::stackTraceText(captured);
#elif defined(KERNEL_HAVE_WIN64_STACK)
    constexpr DWORD maxFrames = 62;  // the most CaptureStackBackTrace takes on older systems
    void* frames[maxFrames];
    const USHORT count = CaptureStackBackTrace(0, maxFrames, frames, nullptr);
    std::vector<kernel::internal::StackFrame> captured;
    for (USHORT i = 0; i < count; ++i) {
        // The stack ends where a return address lies in no module (past the
        // thread's start some systems report leftovers).
        const HMODULE module = moduleOf(frames[i]);
        if (module == nullptr) break;
        captured.push_back(describeFrame(frames[i], module));
    }
    return kernel::internal::stackTraceText(captured);
#else
    return {};
#endif
}
