#include "shell/restorecheck.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sodium.h>
#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "store/migrate.h"
#include "store/schema.h"
#include "store/store.h"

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
    conn.beginwrite();
    try {
        step();
        conn.commit();
    } catch (...) {
        try {
            conn.rollback();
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
    if (!ec && (self.filename() == "rentora" || self.filename() == "rentora-db")) return self;
    return (ec ? fs::path(".") : self.parent_path()) / "rentora-db";
}

namespace {

// One line per file: its film count, or "!" and why it is refused, read from
// the file where it lies. Only its first page and the smallest index of the
// films are read; a file with a journal beside it is not opened at all, as
// opening it would roll the journal back into it.
void count_films(store& keys, const fs::path& file) {
    std::error_code ec;
    std::string line = "?";
    if (!fs::exists(file.string() + "-journal", ec)) {
        try {
            auto conn = keys.connect(file);
            dbstmt n(*conn, "select count(*) from 影片资料");
            if (n.step()) line = std::to_string(n.integer(0));
        } catch (const dberror& e) {
            line = "!" + refusal(e);
        }
    }
    std::fputs((line + "\n").c_str(), stdout);
}

}  // namespace

std::optional<int> run_check_mode(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string word = argv[1];
    if (word != checkmode_word && word != countmode_word) return std::nullopt;
    if (word == checkmode_word && argc != 3) return 2;
    std::string password;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) password += static_cast<char>(c);
    if (word == countmode_word) {
        store keys{fs::path(argv[0]).parent_path(), password};
        sodium_memzero(password.data(), password.size());
        for (int i = 2; i < argc; ++i) count_films(keys, argv[i]);
        std::fflush(stdout);
        return 0;
    }
    const fs::path copy = argv[2];
    std::string reason;
    {
        store keys(copy.parent_path(), password);
        sodium_memzero(password.data(), password.size());
        keys.usetempfiles();  // the index is built anew: its sorts go to files, not to memory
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

namespace {

// What a child of the program said and how it ended.
struct childanswer {
    bool spawned = false;
    bool stopped = false;  // killed: cancelled, or out of time
    bool cancelled = false;
    int status = 0;
    std::string said;
};

childanswer ask_child(const fs::path& tool, std::vector<std::string> words, const std::string& password,
                      const std::function<bool()>& keepgoing, std::chrono::seconds limit) {
    childanswer answer;
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return answer;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return answer;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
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
        return answer;
    }
    answer.spawned = true;
    hand_over(in[1], password);
    ::close(in[1]);
    std::string& said = answer.said;
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    while (!ended) {
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready > 0) {
            char buffer[512];
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got > 0 && said.size() < 65536) said.append(buffer, static_cast<std::size_t>(got));
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) ended = true;
        }
        if (ended) break;
        if (keepgoing && !keepgoing()) {
            answer.stopped = answer.cancelled = true;
            break;
        }
        if (std::chrono::steady_clock::now() - start > limit) {
            answer.stopped = true;
            break;
        }
    }
    ::close(out[0]);
    if (answer.stopped) ::kill(pid, SIGKILL);
    while (::waitpid(pid, &answer.status, 0) < 0 && errno == EINTR) {
    }
    return answer;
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
    childanswer answer = ask_child(tool, {tool.string(), checkmode_word, copy.string()}, password, keepgoing, limit);
    verdict.cancelled = answer.cancelled;
    if (!answer.spawned || answer.stopped) return verdict;
    std::string& said = answer.said;
    const int status = answer.status;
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

std::vector<std::string> count_in_child(const fs::path& tool, const std::vector<fs::path>& files,
                                        const std::string& password, const std::function<bool()>& keepgoing) {
    std::vector<std::string> out(files.size());
    std::error_code ec;
    if (files.empty() || !fs::is_regular_file(tool, ec)) return out;
    std::vector<std::string> words = {tool.string(), countmode_word};
    for (const auto& f : files) words.push_back(f.string());
    const childanswer answer = ask_child(tool, words, password, keepgoing, std::chrono::seconds(60));
    if (!answer.spawned || answer.stopped || !WIFEXITED(answer.status) || WEXITSTATUS(answer.status) != 0) return out;
    std::size_t at = 0, line = 0;
    while (line < out.size() && at < answer.said.size()) {
        const std::size_t end = answer.said.find('\n', at);
        if (end == std::string::npos) break;
        out[line++] = answer.said.substr(at, end - at);
        at = end + 1;
    }
    return out;
}

}  // namespace rentora
