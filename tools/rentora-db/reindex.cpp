#include <iostream>

#include "commands.h"
#include "data/dberror.h"
#include "store/maintenance.h"
#include "store/schema.h"
#include "store/searchindex.h"
#include "store/store.h"

using namespace rentora;

namespace rentoradb {

void cmd_reindex(cmdcontext& ctx) {
    if (ctx.a.more()) fail("reindex：未知的选项 " + ctx.a.next(), 2);
    ctx.db.usetempfiles();  // a long operation: its sorts go to files, not to memory
    reindex(ctx.db);
    try {
        compact(ctx.db);  // the rebuild leaves the old index's pages free
    } catch (const dberror& e) {
        std::cerr << "rentora-db: 名字索引已经重新建立，但未能收回空闲空间：" << describe(e) << "\n";
        return;
    }
    std::cerr << "rentora-db: 名字索引已经重新建立\n";
}

}  // namespace rentoradb
