/*
 * Keeps the automatic backup's memory between runs as key=value lines, and takes the fingerprints
 * by which a recorded copy is known again. Reading is lenient: a missing file gives the defaults,
 * and lines that do not parse are skipped. Writing puts out the whole state each time, so to
 * change one value a caller reads everything, alters it and writes it all back.
 */
#include "autobackup/state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace rentora {

namespace fs = std::filesystem;

namespace {

// One line per value: a reason carries no line break of its own.
std::string oneline(std::string s) {
    // A break left inside a reason could start a new line that is read back as another key.
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

// "size:mark:file"; the file's name may hold a colon of its own.
std::string madeline(const madecopy& m) { return std::to_string(m.size) + ":" + std::to_string(m.mark) + ":" + m.file; }

// For 8192:77:/mnt/a:b/cd.mdb the size is 8192, the mark 77, and the rest of the line, colon
// included, is the file.
std::optional<madecopy> parsemade(const std::string& value) {
    std::istringstream in(value);
    madecopy m;
    char c1 = 0, c2 = 0;
    if (!(in >> m.size >> c1 >> m.mark >> c2) || c1 != ':' || c2 != ':') return std::nullopt;
    std::getline(in, m.file);
    if (m.file.empty()) return std::nullopt;
    return m;
}

// FNV-1a: a mark to know a file again by, not a guard against a forger.
std::uint64_t markof(const char* data, std::size_t n) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < n; ++i) {
        // The cast keeps bytes of 0x80 and above from being sign-extended where char is signed,
        // which would change the mark. The multiplication below is meant to wrap.
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::string state_unfit(const fs::path& folder) {
    struct stat st {};
    const fs::path file = state_file(folder);
    // A missing file is fine, since it can be created. lstat looks at a link itself, so a link is
    // reported as unfit even when it leads to a regular file.
    if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return "程序文件夹中的 " + file.filename().string() + (S_ISDIR(st.st_mode) ? " 是文件夹" : " 不是普通的文件") +
           "，自动备份的记录无法写入";
}

std::optional<madecopy> as_made(const fs::path& file) {
    // Never through a link, and never waiting on a pipe planted under the name.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<madecopy> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char page[4096];
        std::size_t got = 0;
        // One read may return less than asked, so it goes on until the page is full or the file
        // ends; otherwise the same file could get two different marks.
        while (got < sizeof page) {
            const ssize_t n = ::read(fd, page + got, sizeof page - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // The size speaks for the whole file, the mark for its first 4096 bytes at most.
        out = madecopy{file.string(), static_cast<std::uint64_t>(st.st_size), markof(page, got)};
    }
    ::close(fd);
    return out;
}

fs::path state_file(const fs::path& folder) { return folder / "autobackup.state"; }

backupstate read_backup_state(const fs::path& folder) {
    backupstate s;
    std::ifstream in(state_file(folder));
    std::string line;
    while (std::getline(in, line)) {
        // Only the first equals sign splits the line, so a value may contain more of them.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "lastgood") s.lastgood = value;
        if (key == "lastcopy") s.lastcopy = value;
        if (key == "failed") s.failed = value;
        if (key == "failedat") s.failedat = value;
        if (key == "told") s.told = value == "1";
        // This key repeats, one line per copy, and the order of lines is kept: rotate_copies takes
        // it as oldest first.
        if (key == "made") {
            if (auto m = parsemade(value)) s.made.push_back(std::move(*m));
        }
    }
    return s;
}

bool write_backup_state(const fs::path& folder, const backupstate& s, diskio& io) {
    static std::atomic<unsigned> serial{0};
    std::string text = "lastgood=" + oneline(s.lastgood) + "\nlastcopy=" + oneline(s.lastcopy) +
                       "\nfailed=" + oneline(s.failed) + "\nfailedat=" + oneline(s.failedat) +
                       "\ntold=" + (s.told ? "1" : "0") + "\n";
    for (const auto& m : s.made) text += "made=" + oneline(madeline(m)) + "\n";
    const fs::path target = state_file(folder);
    // The process number and the serial keep two writers, in one process or in several, from
    // sharing a temporary file.
    const fs::path temp = folder / (".autobackup.state." + std::to_string(getpid()) + "-" + std::to_string(serial++));
    if (write_whole(io, temp.string(), target.string(), text, false).err != 0) return false;
    syncfolder(io, folder.string());
    return true;
}

}  // namespace rentora
