#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/diskio.h"

namespace rentora {

// A digest (BLAKE2b) of bytes as they pass: what a copy read back from the
// disc is compared with, against what was read from its source. Reading the
// copy once costs about as much as writing it, far less than the engine's
// check of every page and index of it.
class copydigest {
public:
    copydigest();
    ~copydigest();
    copydigest(const copydigest&) = delete;
    copydigest& operator=(const copydigest&) = delete;

    void add(const char* bytes, std::size_t size);
    // The digest of everything added; the digest takes nothing more after it.
    std::string result();

private:
    struct state;
    std::unique_ptr<state> state_;
};

// Reads `file` through `io` and gives the digest of its bytes, telling the
// bytes read so far to `told`, which cancels with false. Nothing when the
// file cannot be read or the reading was cancelled; errno says which
// (ECANCELED).
std::optional<std::string> file_digest(diskio& io, const std::filesystem::path& file,
                                       const std::function<bool(std::uint64_t done)>& told);

}  // namespace rentora
