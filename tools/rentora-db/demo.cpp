/*
 * Reads how many demonstration films and members are wanted and hands both numbers to fill_demo.
 */
#include <iostream>

#include "commands.h"
#include "store/demo.h"

using namespace rentora;

namespace rentoradb {

void cmd_demo(cmdcontext& ctx) {
    auto& a = ctx.a;
    demosize size;
    // Remembers that --films was given at all, so "--films 0" is accepted while leaving the option
    // out is refused.
    bool films = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--films")
            size.films = number(a.value(w), w), films = true;
        else if (w == "--members")
            size.members = number(a.value(w), w);
        else
            fail("demo：未知的选项 " + w, 2);
    }
    if (!films) fail("demo：请用 --films N 给出影片的数量", 2);
    fill_demo(ctx.db, size);
    std::cerr << "rentora-db: 已加入 " << size.films << " 部影片和 " << size.members << " 个会员\n";
}

}  // namespace rentoradb
