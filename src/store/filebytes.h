#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace rentora {

class store;

// What the logic reads of a file's bytes, in the engine's terms, without the
// engine's headers (engine/file/pageone.h, rawfile.h).

// How many bytes of a file's start hold its first page, in either format.
std::size_t firstpage_bytes();
// The bytes at the start of every encrypted file that its keys are derived with.
std::size_t salt_bytes();

// What the first page of a file says of itself, decoded with the store's keys.
struct firstpage {
    bool sound = false;   // it is what this program writes for its format
    int pagesize = 0;     // as the header stores it
    long long pages = 0;  // the pages the header vouches for; 0 when it does not
};
// Nothing when neither of the store's keys reads `head` (a file's first bytes).
std::optional<firstpage> read_firstpage(store& keys, const std::string& head);

// The bytes the cipher keeps at the end of a page of `pagesize` (its IV, then its HMAC).
std::size_t page_reserve(std::size_t pagesize);

// Reads `file` whole through a file object of the engine's own, in pieces
// handed to `take` (false from it stops); false when it cannot be read (errno
// EIO then). The engine's files keep a descriptor open while another of the
// process holds a lock, so the engine's locks on cd.mdb outlive this read.
bool read_through_engine(const std::filesystem::path& file, const std::function<bool(const char*, std::size_t)>& take);

}  // namespace rentora
