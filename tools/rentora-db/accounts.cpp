// init, passwd and rekey: the commands that set passwords.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "data/settings.h"
#include "engine/server/pgroles.h"
#include "shell/instance.h"
#include "store/demo.h"
#include "store/maintenance.h"
#include "store/passwords.h"
#include "store/store.h"

using namespace rentora;

namespace rentoradb {

namespace {

// The program must not work on the file while it is replaced or re-encrypted,
// nor start meanwhile: the tool holds rentora.lock as the program does.
void holdfolder(instancelock& lock) {
    // Returns only when the lock is ours, since fail ends the tool in the other two states. The
    // lock object belongs to the caller, who must keep it in scope until the write to the file is
    // over.
    switch (lock.acquire()) {
        case instancelock::state::mine:
            return;
        case instancelock::state::running:
            fail("程序 rentora 正在这个文件夹中运行（rentora.lock 被占用），请先退出程序。");
        case instancelock::state::cannot:
            fail("无法取得 rentora.lock：" + lock.why());
    }
}

// A name or a password the login could not take is refused before anything is written.
std::string typable(const std::string& text, bool isname) {
    // untypable gives its reason as text, empty when there is nothing against the input. The input
    // comes back unchanged, so the check can be wrapped around a call to newpassword.
    const std::string why = untypable(text, isname);
    if (!why.empty()) fail(std::string(isname ? "管理员名字" : "管理员密码") + why + "，登录时无法输入", 2);
    return text;
}

}  // namespace

// Reads all the options first, then takes one of three ways: --print-sql prints statements,
// --server hands over to init_on_server, and otherwise cd.mdb is made in the folder. Options that
// do not fit together end the tool with code 2 before a password is asked for.
void cmd_init(cmdcontext& ctx) {
    auto& a = ctx.a;
    auto& s = ctx.db;
    std::string admin, counter;
    bool from_stdin = false, force = false, server = false, print_sql = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--admin")
            admin = a.value(w);
        else if (w == "--counter-user")
            counter = a.value(w);
        else if (w == "--print-sql")
            print_sql = true;
        else if (w == "--password-stdin")
            from_stdin = true;
        else if (w == "--force")
            force = true;
        else if (w == "--server")
            server = true;
        else
            fail("init：未知的选项 " + w, 2);
    }
    if ((!counter.empty() || print_sql) && !server) fail("init：--counter-user 和 --print-sql 只用于 --server", 2);
    if (!counter.empty() && !counter_role_name(counter)) {
        fail("init：柜台用户名只能由小写英文字母、数字和 _ 组成，以字母开头，最多 63 个字符", 2);
    }
    // Stands before the demand for --admin, because printing needs no administrator, no password
    // and no database.
    if (print_sql) {
        if (counter.empty()) fail("init：--print-sql 需要 --counter-user USER", 2);
        for (const auto& statement : counter_role_statements(counter)) std::cout << statement << ";\n";
        std::cout << "-- 然后在 psql 中用 \\password " << counter << " 设置柜台用户的密码\n";
        return;
    }
    if (admin.empty()) fail("init：请用 --admin NAME 给出第一个管理员的名字", 2);
    typable(admin, true);
    if (server) {
        // The order of these two calls is the order of the lines with --password-stdin: the
        // administrator's password first, the counter user's second. Without a counter user no
        // second password is read.
        const std::string password = typable(newpassword(from_stdin, "管理员密码"), false);
        const std::string counterpassword = counter.empty() ? "" : newpassword(from_stdin, "柜台用户密码");
        return init_on_server(ctx, admin, password, counter, counterpassword);
    }
    const bool exists = std::filesystem::exists(s.file());
    if (exists && !force) fail(s.file().string() + " 已经存在；要替换它，请加 --force。");
    // Everything is checked before the old file is touched.
    const std::string password = typable(newpassword(from_stdin, "管理员密码"), false);
    // The lock is held until replace_database has returned. With --force but no file in place, the
    // other branch runs, as for a plain init.
    if (exists) {
        instancelock lock(ctx.folder);
        holdfolder(lock);
        replace_database(s, admin, password);
    } else {
        init_database(s, admin, password);
    }
    std::cerr << "rentora-db: 已建立 " << s.file().string() << "\n";
}

// The name must come before the option: the first word is taken as the name, whatever it looks
// like.
void cmd_passwd(cmdcontext& ctx) {
    auto& a = ctx.a;
    if (!a.more()) fail("passwd：请给出管理员的名字", 2);
    const std::string name = a.next();
    bool from_stdin = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--password-stdin")
            from_stdin = true;
        else
            fail("passwd：未知的选项 " + w, 2);
    }
    // The arguments are worked out first, so the password is read and checked before the account
    // is looked up, and an unknown name is reported only after that.
    if (!resetpasswords(ctx.db, name, typable(newpassword(from_stdin, "管理员密码"), false))) {
        fail("没有名叫“" + name + "”的管理员");
    }
    std::cerr << "rentora-db: 已重设“" << name << "”的登录密码和解屏密码\n";
}

void cmd_rekey(cmdcontext& ctx) {
    auto& a = ctx.a;
    bool from_stdin = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--password-stdin")
            from_stdin = true;
        else
            fail("rekey：未知的选项 " + w, 2);
    }
    const std::string password = newpassword(from_stdin, "数据库密码");
    // The database password has a rule of its own, not the one typable applies to logins. It is
    // tested before the lock is taken, so a refused password leaves everything as it was.
    if (!usable_db_password(password)) {
        fail("数据库密码的开头和结尾不能是空格，其中也不能有控制字符");
    }
    // Held to the end of the function, because rekey changes both the file's password and the one
    // saved in the settings, and a program starting between the two could read a password that
    // does not fit.
    instancelock lock(ctx.folder);
    holdfolder(lock);
    rekey(ctx.db, password);
    std::cerr << "rentora-db: 数据库密码已经修改，并保存在 " << settings_file(ctx.folder).string() << " 中\n";
    // The tool cannot change the environment of the shell that started it, and a variable left at
    // the old password would win over the one just saved. A variable that is set but empty brings
    // up this notice too.
    if (std::getenv("RENTORA_DB_PASSWORD") != nullptr) {
        std::cerr << "rentora-db: 环境变量 RENTORA_DB_PASSWORD 已经设定，它优先于这个文件：请把它也改掉\n";
    }
}

}  // namespace rentoradb
