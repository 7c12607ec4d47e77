// level: sets an account's level, so that a file left without a senior can be mended.
#include <iostream>

#include "commands.h"
#include "data/maintenance.h"
#include "shell/access.h"

using namespace rentora;

namespace rentoradb {

void cmd_level(cmdcontext& ctx) {
    auto& a = ctx.a;
    if (!a.more()) fail("level needs a NAME and a level", 2);
    const std::string name = a.next();
    if (!a.more()) fail("level needs a level: 高级管理员 or 普通管理员", 2);
    const std::string level = a.next();
    if (a.more()) fail("level: unknown option " + a.next(), 2);
    if (level != senior_level && level != std::string("普通管理员")) {
        fail("the level is 高级管理员 or 普通管理员, not '" + level + "'", 2);
    }
    switch (setlevel(ctx.db, name, level)) {
        case levelchange::done:
            std::cerr << "rentora-db: " << name << " is now " << level << "\n";
            return;
        case levelchange::noaccount:
            fail("no administrator named " + name);
        case levelchange::several:
            fail("several administrators are named " + name + "; rename one on the administrator screen first");
        case levelchange::lastsenior:
            fail(name + " is the last 高级管理员; make another account senior first");
    }
}

}  // namespace rentoradb
