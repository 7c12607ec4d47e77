#include <iostream>

#include "commands.h"
#include "data/searchindex.h"

using namespace rentora;

namespace rentoradb {

void cmd_reindex(cmdcontext& ctx) {
    if (ctx.a.more()) fail("reindex: unknown option " + ctx.a.next(), 2);
    reindex(ctx.db);
    std::cerr << "rentora-db: the name index is built again\n";
}

}  // namespace rentoradb
