// init, passwd and rekey: the commands that set passwords.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "data/maintenance.h"
#include "data/demo.h"
#include "data/passwords.h"
#include "data/settings.h"
#include "data/store.h"
#include "shell/instance.h"

using namespace rentora;

namespace rentoradb {

namespace {

// The program must not work on the file while it is replaced or re-encrypted,
// nor start meanwhile: the tool holds rentora.lock as the program does.
void holdfolder(instancelock& lock) {
    switch (lock.acquire()) {
        case instancelock::state::mine: return;
        case instancelock::state::running:
            fail("the program rentora is running in this folder (rentora.lock is held); end it first");
        case instancelock::state::cannot: fail("cannot take rentora.lock: " + lock.why());
    }
}

// A name or a password the login could not take is refused before anything is written.
std::string typable(const std::string& text, bool isname) {
    const std::string why = untypable(text, isname);
    if (!why.empty()) fail(std::string(isname ? "管理员名字" : "管理员密码") + why + "，登录时无法输入", 2);
    return text;
}

}  // namespace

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
    typable(admin, true);
    if (server) return init_on_server(ctx, admin, typable(newpassword(from_stdin, "administrator password"), false));
    const bool exists = std::filesystem::exists(s.file());
    if (exists && !force) fail(s.file().string() + " already exists; add --force to replace it");
    // Everything is checked before the old file is touched.
    const std::string password = typable(newpassword(from_stdin, "administrator password"), false);
    if (exists) {
        instancelock lock(ctx.folder);
        holdfolder(lock);
        replace_database(s, admin, password);
    } else {
        init_database(s, admin, password);
    }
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
    if (!resetpasswords(ctx.db, name, typable(newpassword(from_stdin, "administrator password"), false))) {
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
    const std::string password = newpassword(from_stdin, "database password");
    if (!usable_db_password(password)) {
        fail("the database password must not begin or end with a blank or hold control characters");
    }
    instancelock lock(ctx.folder);
    holdfolder(lock);
    rekey(ctx.db, password);
    std::cerr << "rentora-db: database password changed and saved in " << settings_file(ctx.folder).string()
              << "\n";
    if (std::getenv("RENTORA_DB_PASSWORD") != nullptr) {
        std::cerr << "rentora-db: RENTORA_DB_PASSWORD is set and overrides that file: change it too\n";
    }
}

}  // namespace rentoradb
