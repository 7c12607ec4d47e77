// init --server and migrate: the commands of a shop whose data lives on its server.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "data/demo.h"
#include "data/pgschema.h"
#include "data/schema.h"
#include "data/serversettings.h"
#include "data/store.h"
#include "data/transfer.h"

using namespace rentora;

namespace rentoradb {

namespace {

serversettings server_of(const cmdcontext& ctx) {
    auto s = read_server_settings(ctx.folder);
    if (!s) fail("rentora.ini in " + ctx.folder.string() + " has no [server] section");
    return *s;
}

void show_progress(const std::string& table, long long rows) {
    std::cerr << "rentora-db: " << table << " " << rows << " rows\r" << std::flush;
}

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
        fail(ctx.db.file().string() + " already exists; add --force to replace it");
    }
    remove_dead_runs(ctx.folder);
    const auto work = ctx.folder / (".rentora-migrate-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    try {
        store file(work, ctx.db.password(), ctx.db.cost());
        create_database(file);
        copy_all_tables(server, file, show_progress);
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
        if (w == "--to-server") up = true;
        else if (w == "--to-file") down = true;
        else if (w == "--force") force = true;
        else fail("migrate: unknown option " + w, 2);
    }
    if (up == down) fail("migrate needs --to-server or --to-file", 2);
    store server(ctx.folder, ctx.db.password(), ctx.db.cost());
    server.useserver(server_of(ctx));
    if (up) {
        if (!server_has_schema(server)) create_server_schema(server);
        else if (!holds_no_data(server) && !force) fail("the server database already holds data; add --force to replace it");
        copy_all_tables(ctx.db, server, show_progress);
        std::cerr << "\nrentora-db: copied " << ctx.db.file().string() << " to the server\n";
    } else {
        to_file(ctx, server, force);
        std::cerr << "\nrentora-db: copied the server's data to " << ctx.db.file().string() << "\n";
    }
}

void init_on_server(cmdcontext& ctx, const std::string& admin, const std::string& password) {
    store server(ctx.folder, ctx.db.password(), ctx.db.cost());
    server.useserver(server_of(ctx));
    if (server_has_schema(server)) fail("the server database already holds the tables");
    init_server_database(server, admin, password);
    std::cerr << "rentora-db: created the tables on the server " << server.server()->where() << "\n";
}

}  // namespace rentoradb
