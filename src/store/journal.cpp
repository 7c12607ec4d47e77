#include "store/journal.h"

#include "data/dberror.h"
#include "store/store.h"

namespace rentora {

long long writejournal(store& s, const journalentry& line) {
    const auto conn = s.transaction_connection();
    if (!conn) throw dberror(dberror::kind::misuse, "a journal line outside its action's transaction");
    const long long row = conn->insert(
        "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员, 借盘时期) "
        "values (?, ?, ?, ?, ?, ?, ?, ?)",
        {dbvalue(line.moment), dbvalue(line.kind), dbvalue(line.number), dbvalue(line.name), dbvalue(line.customer),
         line.amount, dbvalue(line.admin), line.dateout});
    conn->execute("insert into 柜台记录 (交易号, 柜台) values (?, ?)", {dbvalue(row), dbvalue(line.counter)});
    return row;
}

}  // namespace rentora
