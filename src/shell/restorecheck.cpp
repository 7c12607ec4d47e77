#include "shell/restorecheck.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sodium.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/fileengine.h"
#include "data/migrate.h"
#include "data/schema.h"
#include "data/store.h"

extern char** environ;

namespace rentora {

namespace fs = std::filesystem;

namespace {

constexpr const char* damaged = "所选的 cd.mdb 已经损坏";

std::string refusal(const dberror& e) {
    switch (e.what_kind()) {
        case dberror::kind::wrongkey:
            return "所选的 cd.mdb 与本系统的数据库密码不符";
        case dberror::kind::notadb:
            return "所选的 cd.mdb 不是本系统的数据库文件";
        case dberror::kind::oldfile:
            return "所选的 cd.mdb 是 Access 格式的数据库文件，请先用“rentora-db import”转换它";
        case dberror::kind::busy:
            return "所选的 cd.mdb 正在被其他程序使用";
        case dberror::kind::missing:
            return "找不到所选的 cd.mdb";
        case dberror::kind::notwritable:
            return "无法打开所选的 cd.mdb";
        default:
            break;
    }
    return damaged;
}

// One step of the check as its own transaction.
template <class F>
void written(dbconn& conn, F step) {
    conn.execute("BEGIN IMMEDIATE");
    try {
        step();
        conn.execute("COMMIT");
    } catch (...) {
        try {
            conn.execute("ROLLBACK");
        } catch (const dberror&) {
        }
        throw;
    }
}

}  // namespace

std::string vet_restore_copy(store& keys, const fs::path& copy, diskio& io) {
    try {
        // The first page is read and checked before the engine parses the file
        // (the store's connect), for the old format too.
        keys.connect(copy).reset();
        migrate_copy(keys, copy, io);
        auto conn = keys.connect(copy);
        bool foreign = false;
        if (!check_schema(*conn, nullptr, &foreign)) {
            return foreign ? "所选的 cd.mdb 含有本系统之外的内容（触发器、视图或别的表）"
                           : "所选的 cd.mdb 缺少本系统的数据表";
        }
        // A file's own index is never read: its segments are the engine's most
        // exposed part, and a crafted one is indistinguishable from a sound one
        // until a write walks it.
        written(*conn, [&] { conn->file()->drop_index(); });
        if (!integrity_problems(*conn).empty()) return damaged;
        written(*conn, [&] { conn->file()->rebuild_index(); });
        if (!check_schema(*conn, nullptr)) return damaged;
        return {};
    } catch (const dberror& e) {
        return refusal(e);
    }
}

fs::path checker_beside_program() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && (self.filename() == "rentora" || self.filename() == "rentora-db")) return self;
    return (ec ? fs::path(".") : self.parent_path()) / "rentora-db";
}

std::optional<int> run_check_mode(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != checkmode_word) return std::nullopt;
    if (argc != 3) return 2;
    std::string password;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) password += static_cast<char>(c);
    const fs::path copy = argv[2];
    std::string reason;
    {
        store keys(copy.parent_path(), password);
        sodium_memzero(password.data(), password.size());
        reason = vet_restore_copy(keys, copy);
    }
    if (reason.empty()) return 0;
    std::fputs((reason + "\n").c_str(), stdout);
    std::fflush(stdout);
    return 1;
}

std::chrono::seconds check_timeout(std::uintmax_t bytes) {
    // The index is built again in the copy: about 200 s for a shop of a
    // million films, in a file of about 2 GB. Twice that, and some.
    return std::chrono::seconds(300 + bytes / (1 << 20));
}

namespace {

// Writes the password to the child without a SIGPIPE should it have ended already.
void hand_over(int fd, const std::string& password) {
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const std::string line = password + "\n";
    std::size_t at = 0;
    while (at < line.size()) {
        const ssize_t put = ::write(fd, line.data() + at, line.size() - at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
    }
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

checkverdict check_in_child(const fs::path& tool, const fs::path& copy, const std::string& password,
                            const std::function<bool()>& keepgoing) {
    checkverdict verdict;
    verdict.reason = damaged;
    std::error_code ec;
    if (!fs::is_regular_file(tool, ec)) {
        verdict.reason = "找不到检查数据库文件的程序 " + tool.string();
        return verdict;
    }
    const auto limit = check_timeout(fs::file_size(copy, ec));
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return verdict;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return verdict;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> words = {tool.string(), checkmode_word, copy.string()};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return verdict;
    }
    hand_over(in[1], password);
    ::close(in[1]);
    std::string said;
    const auto start = std::chrono::steady_clock::now();
    bool ended = false, stopped = false;
    while (!ended) {
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready > 0) {
            char buffer[512];
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got > 0 && said.size() < 4096) said.append(buffer, static_cast<std::size_t>(got));
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) ended = true;
        }
        if (ended) break;
        if (keepgoing && !keepgoing()) {
            stopped = verdict.cancelled = true;
            break;
        }
        if (std::chrono::steady_clock::now() - start > limit) {
            stopped = true;
            break;
        }
    }
    ::close(out[0]);
    if (stopped) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped) return verdict;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        verdict.accepted = true;
        verdict.reason.clear();
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && !said.empty() && said.find('\n') == std::string::npos) {
        verdict.reason = said;
    }
    return verdict;
}

}  // namespace rentora
