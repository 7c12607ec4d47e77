#include <iostream>

#include "commands.h"
#include "data/demo.h"

using namespace rentora;

namespace rentoradb {

void cmd_demo(cmdcontext& ctx) {
    auto& a = ctx.a;
    demosize size;
    bool films = false;
    while (a.more()) {
        const std::string w = a.next();
        if (w == "--films") size.films = number(a.value(w), w), films = true;
        else if (w == "--members") size.members = number(a.value(w), w);
        else fail("demo: unknown option " + w, 2);
    }
    if (!films) fail("demo needs --films N", 2);
    fill_demo(ctx.db, size);
    std::cerr << "rentora-db: added " << size.films << " films and " << size.members << " members\n";
}

}  // namespace rentoradb
