#include <iostream>

#include "commands.h"
#include "data/searchindex.h"

using namespace rentora;

namespace rentoradb {

void cmd_reindex(cmdcontext& ctx) {
    if (ctx.a.more()) fail("reindex：未知的选项 " + ctx.a.next(), 2);
    reindex(ctx.db);
    std::cerr << "rentora-db: 名字索引已经重新建立\n";
}

}  // namespace rentoradb
