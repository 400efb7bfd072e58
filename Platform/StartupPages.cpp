#include "Platform/StartupPages.hpp"

#include <cstdint>
#include <fstream>
#include <link.h>
#include <string>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

namespace StartupPages {
namespace {

bool traced() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("TracerPid:", 0) == 0) return line.find_first_of("123456789") != std::string::npos;
    }
    return false;
}

// An object whose code the loader wrote into (DT_TEXTREL, or DF_TEXTREL in DT_FLAGS).
bool patchedCode(const dl_phdr_info& object) {
    for (int i = 0; i < object.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object.dlpi_phdr[i];
        if (header.p_type != PT_DYNAMIC) continue;
        for (const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + header.p_vaddr);
             entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_TEXTREL) return true;
            if (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL)) return true;
        }
    }
    return false;
}

struct Walk {
    std::uintptr_t kernelObject = 0;
    std::uintptr_t page = 4096;
    Released released;
};

int releaseObject(dl_phdr_info* object, std::size_t, void* data) {
    Walk& walk = *static_cast<Walk*>(data);
    if (patchedCode(*object)) return 0;
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && object->dlpi_addr + header.p_vaddr == walk.kernelObject) return 0;
    }
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W) || header.p_memsz == 0) continue;
        // Only whole pages that lie inside the segment: a page it shares with a writable
        // neighbour is left.
        const std::uintptr_t start = object->dlpi_addr + header.p_vaddr;
        const std::uintptr_t begin = (start + walk.page - 1) & ~(walk.page - 1);
        const std::uintptr_t end = (start + header.p_memsz) & ~(walk.page - 1);
        if (end <= begin) continue;
        if (::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0) {
            ++walk.released.segments;
            walk.released.bytes += end - begin;
        }
    }
    return 0;
}

}  // namespace

Released release() {
    if (traced()) return {};
    Walk walk;
    walk.kernelObject = ::getauxval(AT_SYSINFO_EHDR);
    walk.page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    ::dl_iterate_phdr(releaseObject, &walk);
    return walk.released;
}

}  // namespace StartupPages
