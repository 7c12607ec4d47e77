// import: brings the shop's Access file into a new cd.mdb of this program.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "import/import.h"
#include "shell/instance.h"
#include "store/store.h"

using namespace rentora;

namespace rentoradb {

namespace {

// The password of the administrator --admin adds: one line from standard
// input, or asked twice on the terminal without echo, as init asks.
std::string adminpassword(const std::string& name, bool from_stdin) {
    std::string pw;
    if (from_stdin) {
        pw = readline_stdin();
    } else {
        pw = prompt("高级管理员“" + name + "”的密码：");
        if (prompt("再输入一次密码：") != pw) fail("两次输入的密码不一样");
    }
    if (pw.empty()) fail("密码不能为空");
    return pw;
}

}  // namespace

void cmd_import(cmdcontext& ctx) {
    auto& a = ctx.a;
    importoptions o;
    bool from_stdin = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--force")
            o.force = true;
        else if (w == "--renumber")
            o.renumber = true;
        else if (w == "--skip-bad")
            o.skipbad = true;
        else if (w == "--codepage")
            o.codepage = a.value(w);
        else if (w == "--admin")
            o.admin = a.value(w);
        else if (w == "--password-stdin")
            from_stdin = true;
        else if (!w.empty() && w[0] == '-')
            fail("import：未知的选项 " + w, 2);
        else if (o.source.empty())
            o.source = w;
        else
            fail("import：只能给出一个 OLD.mdb，多出了 " + w, 2);
    }
    if (o.source.empty()) fail("import：请给出要读取的 OLD.mdb", 2);
    if (from_stdin && o.admin.empty()) fail("import：--password-stdin 要与 --admin NAME 一起使用", 2);
    // The program must not work on a cd.mdb that is replaced under it, nor
    // start while the new one is put in place: the tool holds rentora.lock,
    // as init --force does. Without --force an existing file is never touched.
    instancelock lock(ctx.folder);
    if (o.force && std::filesystem::exists(ctx.db.file())) {
        switch (lock.acquire()) {
            case instancelock::state::mine:
                break;
            case instancelock::state::running:
                fail("程序 rentora 正在这个文件夹中运行（rentora.lock 被占用），请先退出程序再导入。");
            case instancelock::state::cannot:
                fail("无法取得 rentora.lock：" + lock.why());
        }
    }
    if (!o.admin.empty()) o.adminpassword = adminpassword(o.admin, from_stdin);
    o.progress = [](const std::string& line) { std::cerr << "rentora-db: " << line << "\n"; };
    try {
        const importreport report = import_jet(ctx.db, o);
        for (const auto& line : report.lines()) std::cout << line << "\n";
        std::cerr << "rentora-db: 已导入到 " << ctx.db.file().string() << "\n";
    } catch (const importerror& e) {
        std::cerr << "rentora-db: " << e.what() << "\n";
        for (const auto& line : e.details()) std::cerr << "  " << line << "\n";
        std::exit(1);
    }
}

}  // namespace rentoradb
