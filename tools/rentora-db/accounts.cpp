// init, passwd and rekey: the commands that set passwords.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "data/maintenance.h"
#include "data/demo.h"
#include "data/settings.h"
#include "data/store.h"

using namespace rentora;

namespace rentoradb {

void cmd_init(cmdcontext& ctx) {
    auto& a = ctx.a;
    auto& s = ctx.db;
    std::string admin;
    bool from_stdin = false, force = false, server = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--admin") admin = a.value(w);
        else if (w == "--password-stdin") from_stdin = true;
        else if (w == "--force") force = true;
        else if (w == "--server") server = true;
        else fail("init: unknown option " + w, 2);
    }
    if (admin.empty()) fail("init needs --admin NAME", 2);
    if (server) return init_on_server(ctx, admin, newpassword(from_stdin, "administrator password"));
    if (std::filesystem::exists(s.file())) {
        if (!force) fail(s.file().string() + " already exists; add --force to replace it");
        std::filesystem::remove(s.file());
        std::filesystem::remove(ctx.folder / "cd.mdb-journal");
    }
    init_database(s, admin, newpassword(from_stdin, "administrator password"));
    std::cerr << "rentora-db: created " << s.file().string() << "\n";
}

void cmd_passwd(cmdcontext& ctx) {
    auto& a = ctx.a;
    if (!a.more()) fail("passwd needs a NAME", 2);
    const std::string name = a.next();
    bool from_stdin = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--password-stdin") from_stdin = true;
        else fail("passwd: unknown option " + w, 2);
    }
    if (!resetpasswords(ctx.db, name, newpassword(from_stdin, "administrator password"))) {
        fail("no administrator named " + name);
    }
    std::cerr << "rentora-db: passwords of " << name << " reset\n";
}

void cmd_rekey(cmdcontext& ctx) {
    auto& a = ctx.a;
    bool from_stdin = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--password-stdin") from_stdin = true;
        else fail("rekey: unknown option " + w, 2);
    }
    rekey(ctx.db, newpassword(from_stdin, "database password"));
    std::cerr << "rentora-db: database password changed and saved in " << settings_file(ctx.folder).string()
              << "\n";
    if (std::getenv("RENTORA_DB_PASSWORD") != nullptr) {
        std::cerr << "rentora-db: RENTORA_DB_PASSWORD is set and overrides that file: change it too\n";
    }
}

}  // namespace rentoradb
