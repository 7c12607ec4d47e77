#include "shell/leftovers.h"

#include "data/diskio.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <vector>

namespace rentora {

namespace fs = std::filesystem;

namespace {

bool digits(std::string_view s) {
    if (s.empty() || s.size() > 10) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool mine(const struct stat& st) { return st.st_uid == ::geteuid(); }

// A private folder holds the files of one step and nothing deeper: its
// files go, then the folder when that leaves it empty.
void removefolder(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode) || !mine(st)) continue;
        ::unlink(it->path().c_str());
    }
    ::rmdir(dir.c_str());
}

}  // namespace

std::optional<pid_t> leftover_pid(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string_view rest(name);
    rest.remove_prefix(prefix.size());
    constexpr std::string_view journal = "-journal";
    if (rest.size() > journal.size() && rest.substr(rest.size() - journal.size()) == journal)
        rest.remove_suffix(journal.size());
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
        return std::nullopt;
    long long pid = 0;
    std::from_chars(rest.data(), rest.data() + dash, pid);
    if (pid <= 0 || pid > 0x3fffffff) return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

void sweep_leftovers(const fs::path& folder, const std::string& prefix, bool self, bool filesonly) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = leftover_pid(it->path().filename().string(), prefix);
        if (!pid) continue;
        if (*pid == ::getpid() ? !self : process_alive(*pid)) continue;
        stale.push_back(it->path());
    }
    for (const auto& p : stale) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !mine(st)) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!filesonly) removefolder(p);
        } else {
            ::unlink(p.c_str());
        }
    }
}

void settle_kept_aside(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto pid = leftover_pid(name, ".cd.mdb.old-");
        if (!pid || name.ends_with("-journal") || *pid == ::getpid() || process_alive(*pid)) continue;
        stale.push_back(it->path());
    }
    const fs::path working = folder / "cd.mdb";
    for (const auto& kept : stale) {
        struct stat st {};
        if (::lstat(kept.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !mine(st)) continue;
        struct stat cur {};
        if (::lstat(working.c_str(), &cur) != 0) {
            // The working file is gone: the kept one is the data, and goes
            // back under its name (never over one that appeared meanwhile).
            if (errno == ENOENT && ::link(kept.c_str(), working.c_str()) == 0) ::unlink(kept.c_str());
            continue;
        }
        if (!S_ISREG(cur.st_mode)) continue;  // something odd there: both stay for a person to look at
        if (cur.st_dev == st.st_dev && cur.st_ino == st.st_ino) {
            // Stopped before the swap: only a second name of the working file.
            ::unlink(kept.c_str());
            continue;
        }
        // Stopped after the swap: the replaced data, under the dated name
        // the restore would have given it.
        const fs::path dated = datedname(working, localtime_text("%Y%m%d-%H%M%S"));
        if (::link(kept.c_str(), dated.c_str()) == 0) ::unlink(kept.c_str());
    }
}

void sweep_leftovers(const fs::path& folder) {
    // The restore's private folder of one dated copy, the restore list's and
    // the tool's private copies under check, the staged file of a copy or a
    // restore, and the automatic backup's private folder.
    for (const char* prefix : {".restore-", ".cd.mdb.offer-", ".cd.mdb.check-", ".cd.mdb.partial-", ".autobackup-"})
        sweep_leftovers(folder, prefix);
    settle_kept_aside(folder);
}

}  // namespace rentora
