/*
 * Writes a journal line as two inserts, the line itself and then its counter, joined by the line's
 * row number. Both writers take the store's transaction connection from txnconn. They differ in
 * whether SQL or the program carries that number.
 */
#include "store/journal.h"

#include <memory>

#include "data/dberror.h"
#include "store/store.h"

namespace rentora {

namespace {

constexpr const char* journal_insert =
    "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员, 借盘时期) "
    "values (?, ?, ?, ?, ?, ?, ?, ?)";

// The line the connection's last insert made, claimed for its counter.
constexpr dbsql claim_last = {"insert into 柜台记录 (交易号, 柜台) values (last_insert_rowid(), ?)",
                              "insert into 柜台记录 (交易号, 柜台) values "
                              "(currval(pg_get_serial_sequence('交易记录', 'rowid')), ?)"};

std::shared_ptr<dbconn> txnconn(store& s) {
    auto conn = s.transaction_connection();
    if (!conn) throw dberror(dberror::kind::misuse, "a journal line outside its action's transaction");
    return conn;
}

// The order must match the column list of journal_insert, since the values bind by position.
dbparams values(const journalentry& line) {
    return {dbvalue(line.moment),   dbvalue(line.kind), dbvalue(line.number), dbvalue(line.name),
            dbvalue(line.customer), line.amount,        dbvalue(line.admin),  line.dateout};
}

}  // namespace

void writejournal(store& s, const journalentry& line) {
    const auto conn = txnconn(s);
    conn->send(journal_insert, values(line));
    // Must directly follow the insert above on the same connection: with last_insert_rowid(), an
    // insert between them would give the counter to another row.
    conn->send(conn->words(claim_last), {dbvalue(line.counter)});
}

long long writejournal_numbered(store& s, const journalentry& line) {
    const auto conn = txnconn(s);
    const long long row = conn->insert(journal_insert, values(line));
    conn->send("insert into 柜台记录 (交易号, 柜台) values (?, ?)", {dbvalue(row), dbvalue(line.counter)});
    return row;
}

}  // namespace rentora
