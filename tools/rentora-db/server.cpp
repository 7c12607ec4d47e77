// init --server and migrate: the commands of a shop whose data lives on its server.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>

#include "commands.h"
#include "engine/server/pgroles.h"
#include "engine/server/pgschema.h"
#include "engine/server/serversettings.h"
#include "store/demo.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/transfer.h"
#include "store/upgrade.h"

using namespace rentora;

namespace rentoradb {

namespace {

serversettings server_of(const cmdcontext& ctx) {
    auto s = read_server_settings(ctx.folder);
    if (!s) fail(ctx.folder.string() + " 中的 rentora.ini 没有 [server] 一节");
    return *s;
}

// How far the copy is. On a terminal one line is rewritten in place as the rows
// go by; piped or logged, where a carriage return would run the lines together,
// each table gets one whole line when it is done.
class progressline {
public:
    void operator()(const std::string& table, long long rows) {
        if (terminal_) {
            std::cerr << "\rrentora-db: " << table << "：" << rows << " 行\033[K" << std::flush;
            return;
        }
        if (!table_.empty() && table != table_) line();
        table_ = table;
        rows_ = rows;
    }
    void finish() {
        if (terminal_)
            std::cerr << "\n";
        else if (!table_.empty())
            line();
    }

private:
    void line() const { std::cerr << "rentora-db: " << table_ << "：" << rows_ << " 行\n"; }
    bool terminal_ = isatty(STDERR_FILENO) != 0;
    std::string table_;
    long long rows_ = 0;
};

// Copies the server's data into a new cd.mdb, made beside the old one and put in
// its place only when complete.
// A run killed half-way leaves its working folder behind, with a whole copy
// of the shop's data in it: the folders of runs that are no longer alive go.
void remove_dead_runs(const std::filesystem::path& folder) {
    static const std::string prefix = ".rentora-migrate-";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 9) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code sc;
        if (!std::filesystem::is_directory(e.symlink_status(sc))) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid == getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::filesystem::remove_all(e.path(), sc);
    }
}

void to_file(cmdcontext& ctx, store& server, bool force) {
    if (std::filesystem::exists(ctx.db.file()) && !force) {
        fail(ctx.db.file().string() + " 已经存在；要替换它，请加 --force。");
    }
    remove_dead_runs(ctx.folder);
    const auto work = ctx.folder / (".rentora-migrate-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    try {
        store file(work, ctx.db.password(), ctx.db.cost());
        create_database(file);
        progressline progress;
        copy_all_tables(server, file, std::ref(progress));
        progress.finish();
        std::filesystem::rename(work / "cd.mdb", ctx.db.file());
    } catch (...) {
        std::filesystem::remove_all(work);
        throw;
    }
    std::filesystem::remove_all(work);
}

}  // namespace

void cmd_migrate(cmdcontext& ctx) {
    auto& a = ctx.a;
    bool up = false, down = false, force = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--to-server")
            up = true;
        else if (w == "--to-file")
            down = true;
        else if (w == "--force")
            force = true;
        else
            fail("migrate：未知的选项 " + w, 2);
    }
    if (up == down) fail("migrate：请给出 --to-server 或 --to-file", 2);
    store server(ctx.folder, ctx.db.password(), ctx.db.cost());
    server.useserver(server_of(ctx));
    if (up) {
        if (!server_has_schema(server))
            create_server_schema(server);
        else if (!holds_no_data(server) && !force)
            fail("服务器上的数据库已经有数据；要替换它，请加 --force。");
        progressline progress;
        copy_all_tables(ctx.db, server, std::ref(progress));
        progress.finish();
        std::cerr << "rentora-db: 已把 " << ctx.db.file().string() << " 复制到服务器\n";
    } else {
        to_file(ctx, server, force);
        std::cerr << "rentora-db: 已把服务器上的数据复制到 " << ctx.db.file().string() << "\n";
    }
}

void init_on_server(cmdcontext& ctx, const std::string& admin, const std::string& password, const std::string& counter,
                    const std::string& counterpassword) {
    store server(ctx.folder, ctx.db.password(), ctx.db.cost());
    server.useserver(server_of(ctx));
    if (server_has_schema(server)) fail("服务器上的数据库已经有本程序的数据表");
    init_server_database(server, admin, password);
    std::cerr << "rentora-db: 已在服务器 " << server.server()->where() << " 上建立数据表\n";
    if (counter.empty()) return;
    // The tables stay the owner's; the counters log in with fewer rights.
    auto conn = server.connect();
    grant_counter_role(*conn, counter);
    set_counter_password(*conn, counter, counterpassword);
    std::cerr << "rentora-db: 已建立柜台用户 " << counter << "：各柜台 rentora.ini 的 [server] 一节写 user=" << counter
              << "\n";
}

}  // namespace rentoradb
