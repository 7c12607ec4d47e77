#include "engine/file/rawfile.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "engine/file/fileengine.h"

namespace rentora {

namespace {

// Runs `use` on a file object of the engine's default VFS opened on `file`
// for reading as a main database, then closes it; false when it does not open.
template <class F>
bool withfile(const std::filesystem::path& file, F use) {
    sqlite3_initialize();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr) return {};
    // The VFS may read past the name's end for URI parameters: two NULs end it.
    std::string name = file.string();
    name.append(2, '\0');
    auto storage = std::make_unique<unsigned char[]>(static_cast<std::size_t>(vfs->szOsFile));
    auto* f = reinterpret_cast<sqlite3_file*>(storage.get());
    f->pMethods = nullptr;
    int flags = 0;
    // Opened as a main database, the file object joins the engine's record of
    // that file: its close leaves the descriptor open while a lock is held.
    const int rc = vfs->xOpen(vfs, name.c_str(), f, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags);
    bool done = false;
    if (rc == SQLITE_OK) done = use(f);
    if (f->pMethods != nullptr) f->pMethods->xClose(f);
    return done;
}

}  // namespace

std::string engine_read_head(const std::filesystem::path& file, std::size_t bytes) {
    std::string head;
    withfile(file, [&](sqlite3_file* f) {
        sqlite3_int64 size = 0;
        if (f->pMethods->xFileSize(f, &size) == SQLITE_OK && size > 0) {
            head.resize(std::min<std::size_t>(bytes, static_cast<std::size_t>(size)));
            if (!head.empty() && f->pMethods->xRead(f, head.data(), static_cast<int>(head.size()), 0) != SQLITE_OK)
                head.clear();
        }
        return true;
    });
    return head;
}

bool engine_read_whole(const std::filesystem::path& file, const std::function<bool(const char*, std::size_t)>& take) {
    const bool read = withfile(file, [&](sqlite3_file* f) {
        sqlite3_int64 size = 0;
        if (f->pMethods->xFileSize(f, &size) != SQLITE_OK) return false;
        std::string buffer(1 << 20, '\0');
        for (sqlite3_int64 at = 0; at < size;) {
            const auto n =
                static_cast<int>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(buffer.size()), size - at));
            if (f->pMethods->xRead(f, buffer.data(), n, at) != SQLITE_OK) return false;
            if (!take(buffer.data(), static_cast<std::size_t>(n))) return true;
            at += n;
        }
        return true;
    });
    if (!read) errno = EIO;
    return read;
}

rawfile::rawfile(fileengine& conn) {
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &f) == SQLITE_OK && f != nullptr &&
        f->pMethods != nullptr) {
        file_ = f;
    }
}

bool rawfile::size(std::uint64_t& bytes) const {
    auto* f = static_cast<sqlite3_file*>(file_);
    sqlite3_int64 n = 0;
    if (f == nullptr || f->pMethods->xFileSize(f, &n) != SQLITE_OK || n < 0) {
        errno = EIO;
        return false;
    }
    bytes = static_cast<std::uint64_t>(n);
    return true;
}

bool rawfile::read(void* buffer, std::size_t bytes, std::uint64_t offset) const {
    auto* f = static_cast<sqlite3_file*>(file_);
    if (f == nullptr ||
        f->pMethods->xRead(f, buffer, static_cast<int>(bytes), static_cast<sqlite3_int64>(offset)) != SQLITE_OK) {
        errno = EIO;
        return false;
    }
    return true;
}

bool fileengine::rawsize(std::uint64_t& bytes) { return rawfile(*this).size(bytes); }

bool fileengine::rawread(void* buffer, std::size_t bytes, std::uint64_t offset) {
    return rawfile(*this).read(buffer, bytes, offset);
}

}  // namespace rentora
