#pragma once

#include <filesystem>
#include <string>

namespace rentora {

// A report file on its way to the name the user gave: written under a
// private temporary name beside it, created anew (never through a link
// planted there) and readable by its owner only, as it holds customers'
// names. Nothing lies under the final name until put() has synced the whole
// file and its folder, and only a regular file there is ever replaced. Leaving the scope without put() removes the
// temporary file. Throws std::runtime_error with the Chinese reason.
class savedfile {
public:
    explicit savedfile(std::filesystem::path final);
    ~savedfile();
    savedfile(const savedfile&) = delete;
    savedfile& operator=(const savedfile&) = delete;

    // The open temporary file, for writing.
    int fd() const { return fd_; }
    // Its name, for a writer that opens files by name (the PDF printer).
    const std::filesystem::path& temp() const { return temp_; }
    // Writes all of `n` bytes at the end, or throws.
    void write(const char* data, std::size_t n);
    // Syncs, closes and takes the final name; an existing file there is
    // replaced only when `replace` says so, else it is refused and kept.
    void put(bool replace);

private:
    [[noreturn]] void failed(const std::string& what, int err);

    std::filesystem::path final_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool placed_ = false;
};

// Whether anything (a file, a folder, a link) has that name.
bool nametaken(const std::filesystem::path& file);
// Why a saved file may not take that name (something other than a regular
// file has it: a link, a pipe, a device, a folder), in Chinese; empty when it may.
std::string unfit_target(const std::filesystem::path& file);

}  // namespace rentora
