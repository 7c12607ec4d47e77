// level: sets an account's level, so that a file left without a senior can be mended.
#include <iostream>

#include "commands.h"
#include "shell/access.h"
#include "store/maintenance.h"

using namespace rentora;

namespace rentoradb {

// Both words are checked before the database is touched, and a wrong line ends with code 2. The
// outcomes setlevel refuses end with code 1.
void cmd_level(cmdcontext& ctx) {
    auto& a = ctx.a;
    if (!a.more()) fail("level：请给出管理员的名字和级别", 2);
    const std::string name = a.next();
    if (!a.more()) fail("level：请给出级别：高级管理员或普通管理员", 2);
    const std::string level = a.next();
    if (a.more()) fail("level：未知的选项 " + a.next(), 2);
    if (level != senior_level && level != std::string("普通管理员")) {
        fail("级别只能是高级管理员或普通管理员，不能是“" + level + "”", 2);
    }
    // Needs no default: done returns, and the other outcomes leave through fail. Refusing
    // lastsenior keeps at least one senior administrator in the file.
    switch (setlevel(ctx.db, name, level)) {
        case levelchange::done:
            std::cerr << "rentora-db: “" << name << "”的级别已设为" << level << "\n";
            return;
        case levelchange::noaccount:
            fail("没有名叫“" + name + "”的管理员");
        case levelchange::several:
            fail("有几个管理员都叫“" + name + "”；请先在管理员的画面上给其中一个改名");
        case levelchange::lastsenior:
            fail("“" + name + "”是最后一个高级管理员；请先把另一个管理员设为高级管理员");
    }
}

}  // namespace rentoradb
