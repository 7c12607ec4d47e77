/*
 * Answers questions about a file's first page and page sizes by asking the engine's format
 * functions, and hands back plain numbers.
 */
#include "store/filebytes.h"

#include "engine/file/pageone.h"
#include "engine/file/rawfile.h"
#include "store/store.h"

namespace rentora {

std::size_t firstpage_bytes() { return static_cast<std::size_t>(format_pagesize(cipherformat::current)); }

std::size_t salt_bytes() { return salt_size; }

std::optional<firstpage> read_firstpage(store& keys, const std::string& head) {
    // The key depends on both salt and format, so decode_head asks for it through this callback.
    const auto p = decode_head(head, [&](const std::string& salt, cipherformat f) { return keys.rawkey(salt, f); });
    if (!p) return std::nullopt;
    return firstpage{pageone_fault(*p).empty(), p->pagesize, p->pages};
}

// Any size other than the legacy page size, even an unknown one, gets the current format's
// reserve.
std::size_t page_reserve(std::size_t pagesize) {
    const cipherformat f = static_cast<int>(pagesize) == format_pagesize(cipherformat::legacy) ? cipherformat::legacy
                                                                                               : cipherformat::current;
    return static_cast<std::size_t>(format_reserve(f));
}

bool read_through_engine(const std::filesystem::path& file, const std::function<bool(const char*, std::size_t)>& take) {
    return engine_read_whole(file, take);
}

}  // namespace rentora
