#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace rentora {

class fileengine;

// The bytes of cd.mdb as they lie on the disc, read through the engine's own
// file objects. Closing any descriptor of a file drops every POSIX lock the
// process holds on it, the engine's included; the engine's files know this
// and keep a descriptor open while another of the process holds a lock, so
// the program never opens and closes the file with a descriptor of its own.

// The first `bytes` bytes of `file` (fewer when it is shorter; nothing when it
// cannot be read), through a file object of the engine's default VFS.
std::string engine_read_head(const std::filesystem::path& file, std::size_t bytes);

// Reads `file` whole through such a file object, in pieces handed to `take`
// (false from it stops); false when it cannot be read (errno EIO then).
bool engine_read_whole(const std::filesystem::path& file, const std::function<bool(const char*, std::size_t)>& take);

// The main file of an open connection, read through the connection's own file
// object. Only reads made under the connection's read lock see whole pages.
class rawfile {
public:
    explicit rawfile(fileengine& conn);
    // False when the engine cannot tell or read (errno is EIO then).
    bool size(std::uint64_t& bytes) const;
    bool read(void* buffer, std::size_t bytes, std::uint64_t offset) const;

private:
    void* file_ = nullptr;  // the engine's sqlite3_file
};

}  // namespace rentora
