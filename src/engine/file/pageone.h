#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace rentora {

// The two sets of settings a cd.mdb may be encrypted with. Files of the first
// release carry SQLCipher 3's (1024-byte pages, SHA-1); every file written now
// carries SQLCipher 4's (4096-byte pages, SHA-512).
enum class cipherformat { current, legacy };

// The bytes at the start of every encrypted file that its keys are derived
// with: they are stored in the clear.
constexpr std::size_t salt_size = 16;

// The raw key of a file: the password stretched with its format's key
// derivation over the file's salt, in the x'…' form the engine takes.
std::string derive_rawkey(const std::string& password, const std::string& salt, cipherformat format);

// What the first page of a file says of itself, read by decrypting that one
// page here, before the engine parses anything of the file.
struct pageone {
    cipherformat format = cipherformat::current;
    int pagesize = 0;      // as the header stores it (1 stands for 65536)
    int reserve = 0;       // bytes the codec keeps at the end of every page
    int writeversion = 0;  // 1: rollback journal; 2: write-ahead log; more: a newer engine's
    int readversion = 0;
    // The pages the header says the database has; 0 when the header does not
    // vouch for it (an engine older than 3.7 wrote the file last).
    long long pages = 0;
};

// Decrypts the first page of `file` with the key `keyof(salt, format)` of
// each format in turn. Nothing when neither key reads it: the password is
// wrong, or the file is not one of ours. `keyof` returns the x'…' raw key.
template <class Keyof>
std::optional<pageone> read_pageone(const std::filesystem::path& file, Keyof keyof);

// Decrypts one first page (as many bytes as its format's page) with a raw key.
std::optional<pageone> decode_pageone(const std::string& page, const std::string& rawkey, cipherformat format);

// The page size and reserve the engine uses for a format.
int format_pagesize(cipherformat format);
int format_reserve(cipherformat format);

// Empty when the first page is what this program writes for its format;
// otherwise why the file is not to be opened, in Chinese.
std::string pageone_fault(const pageone& p);

// The first `bytes` bytes of a file, fewer when it is shorter.
std::string read_head(const std::filesystem::path& file, std::size_t bytes);

// The same for the first bytes of a file already read (a whole page of the
// current format, or less).
template <class Keyof>
std::optional<pageone> decode_head(const std::string& head, Keyof keyof) {
    for (const cipherformat f : {cipherformat::current, cipherformat::legacy}) {
        const auto size = static_cast<std::size_t>(format_pagesize(f));
        if (head.size() < size) continue;
        if (auto p = decode_pageone(head.substr(0, size), keyof(head.substr(0, 16), f), f)) return p;
    }
    return std::nullopt;
}

template <class Keyof>
std::optional<pageone> read_pageone(const std::filesystem::path& file, Keyof keyof) {
    return decode_head(read_head(file, static_cast<std::size_t>(format_pagesize(cipherformat::current))), keyof);
}

}  // namespace rentora
