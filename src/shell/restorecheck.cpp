#include "shell/restorecheck.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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

// What the engine cannot tell apart from a wrong password: a file it cannot
// read at all, and one whose first page is nothing but zeros (a disc or a
// copy that wrote no data), which no encrypted file of ours can start with:
// its first bytes are a random salt. Empty when the file may be tried.
std::string unreadable(const fs::path& copy) {
    const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? "找不到所选的 cd.mdb" : "无法读取所选的 cd.mdb";
    char page[4096];
    ssize_t got = 0;
    do {
        got = ::read(fd, page, sizeof page);
    } while (got < 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    if (got < 0) return err == EISDIR ? "找不到所选的 cd.mdb" : "无法读取所选的 cd.mdb";
    if (got > 0 && std::all_of(page, page + got, [](char c) { return c == 0; }))
        return "所选的 cd.mdb 不是本系统的数据库文件";
    return {};
}

// The journal holds only what the counter writes: a film's price, which is a
// whole number of 32 bits (at most 2^31 − 1, at least −2^31), or an undo's
// amount, that price negated (at most 2^31). Anything else (a huge number, a
// real, a text) would only come from other hands, and its sums would overflow.
bool amounts_sound(dbconn& conn) {
    // A file from before the journal gets it when it is opened.
    if (!dbstmt(conn, "select 1 from sqlite_master where type = 'table' and name = '交易记录'").step()) return true;
    dbstmt q(conn,
             "select 1 from 交易记录 where 金额 is not null and "
             "(typeof(金额) <> 'integer' or 金额 < ? or 金额 > ?) limit 1",
             {dbvalue(-2147483648LL), dbvalue(2147483648LL)});
    return !q.step();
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
    if (auto why = unreadable(copy); !why.empty()) return why;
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
        if (!amounts_sound(*conn)) return "所选的 cd.mdb 的交易记录中有本系统不会写下的金额";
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
    return (ec ? fs::path(".") : self.parent_path()) / "rentora-db";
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
    // The folder of the copy is given so that the tool reads no setting of its own folder.
    std::vector<std::string> words = {
        tool.string(), "--dir", copy.parent_path().string(), "check", "--in-place", "--password-stdin", copy.string()};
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
    // The tool names itself first; the program shows the reason alone.
    if (said.starts_with("rentora-db: ")) said.erase(0, 12);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        verdict.accepted = true;
        verdict.reason.clear();
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && !said.empty() && said.find('\n') == std::string::npos) {
        verdict.reason = said;
    }
    return verdict;
}

}  // namespace rentora
