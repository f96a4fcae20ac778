#include "core/export/XlsxWriterLibrary.h"

#include <cstdint>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include "core/utils/LibrarySymbols.h"

namespace {

#if defined(__x86_64__)
constexpr unsigned kJumpSlot = R_X86_64_JUMP_SLOT, kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr unsigned kJumpSlot = R_AARCH64_JUMP_SLOT, kGlobalData = R_AARCH64_GLOB_DAT;
#else
#error "Binding the Excel writer to its own zip library is written for x86-64 and AArch64"
#endif

struct Relro {
    ElfW(Addr) base;
    std::uintptr_t start = 0, end = 0;
};

// The object's range that is made read-only after its relocations.
int findRelro(dl_phdr_info *info, size_t, void *data)
{
    auto *relro = static_cast<Relro *>(data);
    if (info->dlpi_addr != relro->base)
        return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = info->dlpi_phdr[i];
        if (header.p_type == PT_GNU_RELRO) {
            relro->start = info->dlpi_addr + header.p_vaddr;
            relro->end = relro->start + header.p_memsz;
        }
    }
    return 1;
}

// Points every slot of `object` that names a function of the zip library
// (`zip`, `zipMap`) at that library's own function. False when the object's
// tables are not as expected or a slot could not be written.
bool bindTo(link_map *object, void *zip, link_map *zipMap)
{
    const ElfW(Sym) *symbols = nullptr;
    const char *names = nullptr;
    const ElfW(Rela) *tables[2] = {nullptr, nullptr};
    std::size_t sizes[2] = {0, 0};
    bool rela = true;
    // Most ports keep the dynamic section's addresses relocated; some keep them as in the file.
    const auto at = [object](ElfW(Addr) address) { return address < object->l_addr ? address + object->l_addr : address; };
    for (const ElfW(Dyn) *d = object->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym) *>(at(d->d_un.d_ptr)); break;
        case DT_STRTAB: names = reinterpret_cast<const char *>(at(d->d_un.d_ptr)); break;
        case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rela) *>(at(d->d_un.d_ptr)); break;
        case DT_PLTRELSZ: sizes[0] = d->d_un.d_val; break;
        case DT_RELA: tables[1] = reinterpret_cast<const ElfW(Rela) *>(at(d->d_un.d_ptr)); break;
        case DT_RELASZ: sizes[1] = d->d_un.d_val; break;
        case DT_PLTREL: rela = d->d_un.d_val == DT_RELA; break;
        default: break;
        }
    }
    if (!symbols || !names || !rela)
        return false;
    Relro relro{object->l_addr};
    dl_iterate_phdr(findRelro, &relro);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (int t = 0; t < 2; ++t) {
        for (std::size_t i = 0; tables[t] && i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela) &r = tables[t][i];
            const auto type = static_cast<unsigned>(ELF64_R_TYPE(r.r_info));
            const auto symbol = ELF64_R_SYM(r.r_info);
            if ((type != kJumpSlot && type != kGlobalData) || symbol == 0)
                continue;
            void *own = dlsym(zip, names + symbols[symbol].st_name);
            Dl_info where{};
            link_map *definedIn = nullptr;
            if (!own || !dladdr1(own, &where, reinterpret_cast<void **>(&definedIn), RTLD_DL_LINKMAP) || definedIn != zipMap)
                continue; // not the zip library's: libc's, zlib's
            auto *slot = reinterpret_cast<void **>(object->l_addr + r.r_offset);
            if (*slot == own)
                continue;
            const auto address = reinterpret_cast<std::uintptr_t>(slot);
            const bool readOnly = address >= relro.start && address < relro.end;
            void *first = reinterpret_cast<void *>(address & ~(page - 1));
            if (readOnly && mprotect(first, page, PROT_READ | PROT_WRITE) != 0)
                return false;
            *slot = own;
            if (readOnly)
                mprotect(first, page, PROT_READ);
        }
    }
    return true;
}

// libxlsxwriter's calls into its zip library, and that library's calls
// into itself, bound to that library (see the header). RTLD_DEEPBIND would
// do the same at loading, and AddressSanitizer refuses it.
bool bindToOwnZip(void *writerFunction)
{
    Dl_info where{};
    link_map *writer = nullptr;
    if (!dladdr1(writerFunction, &where, reinterpret_cast<void **>(&writer), RTLD_DL_LINKMAP) || !writer)
        return false;
    void *zip = dlopen("libminizip.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!zip)
        return false;
    link_map *zipMap = nullptr;
    const bool bound = dlinfo(zip, RTLD_DI_LINKMAP, &zipMap) == 0 && bindTo(writer, zip, zipMap) && bindTo(zipMap, zip, zipMap);
    dlclose(zip); // the writer still holds it
    return bound;
}

} // namespace

const XlsxWriterLibrary &XlsxWriterLibrary::instance()
{
    return loadedLibrary<XlsxWriterLibrary>(
        QStringLiteral("The Excel writer (libxlsxwriter)"),
        [](QLibrary &lib) {
            // Every slot filled at loading, so none is filled again after it is bound.
            lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
            for (int version : {4, 5, 3}) {
                lib.setFileNameAndVersion(QStringLiteral("xlsxwriter"), version);
                if (lib.load())
                    return true;
            }
            lib.setFileName(QStringLiteral("xlsxwriter"));
            return lib.load();
        },
        [](QLibrary &lib, XlsxWriterLibrary &table) {
            return resolveSymbol(lib, table.workbook_new, "workbook_new")
                && resolveSymbol(lib, table.workbook_add_worksheet, "workbook_add_worksheet")
                && resolveSymbol(lib, table.workbook_add_format, "workbook_add_format")
                && resolveSymbol(lib, table.workbook_close, "workbook_close")
                && resolveSymbol(lib, table.format_set_bold, "format_set_bold")
                && resolveSymbol(lib, table.format_set_align, "format_set_align")
                && resolveSymbol(lib, table.format_set_border, "format_set_border")
                && resolveSymbol(lib, table.worksheet_write_string, "worksheet_write_string")
                && resolveSymbol(lib, table.lxw_strerror, "lxw_strerror")
                && bindToOwnZip(reinterpret_cast<void *>(table.workbook_new));
        });
}
