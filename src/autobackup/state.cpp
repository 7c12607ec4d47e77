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
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

// "device:inode:size:file"; the file's name may hold a colon of its own.
std::string madeline(const madecopy& m) {
    return std::to_string(m.device) + ":" + std::to_string(m.inode) + ":" + std::to_string(m.size) + ":" + m.file;
}

std::optional<madecopy> parsemade(const std::string& value) {
    std::istringstream in(value);
    madecopy m;
    char c1 = 0, c2 = 0, c3 = 0;
    if (!(in >> m.device >> c1 >> m.inode >> c2 >> m.size >> c3) || c1 != ':' || c2 != ':' || c3 != ':')
        return std::nullopt;
    std::getline(in, m.file);
    if (m.file.empty()) return std::nullopt;
    return m;
}

}  // namespace

std::string state_unfit(const fs::path& folder) {
    struct stat st {};
    const fs::path file = state_file(folder);
    if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return "程序文件夹中的 " + file.filename().string() + (S_ISDIR(st.st_mode) ? " 是文件夹" : " 不是普通的文件") +
           "，自动备份的记录无法写入";
}

std::optional<madecopy> as_made(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return madecopy{file.string(), static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size)};
}

fs::path state_file(const fs::path& folder) { return folder / "autobackup.state"; }

backupstate read_backup_state(const fs::path& folder) {
    backupstate s;
    std::ifstream in(state_file(folder));
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "lastgood") s.lastgood = value;
        if (key == "lastcopy") s.lastcopy = value;
        if (key == "failed") s.failed = value;
        if (key == "failedat") s.failedat = value;
        if (key == "told") s.told = value == "1";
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
    const fs::path temp = folder / (".autobackup.state." + std::to_string(getpid()) + "-" + std::to_string(serial++));
    if (write_whole(io, temp.string(), target.string(), text, false).err != 0) return false;
    syncfolder(io, folder.string());
    return true;
}

}  // namespace rentora
