#include "store/upgrade.h"

#include <string>
#include <vector>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/tables.h"
#include "engine/file/filecheck.h"
#include "engine/server/pgschema.h"
#include "store/migrate.h"
#include "store/passwords.h"
#include "store/store.h"

namespace rentora {

namespace {

void upgrade_file(store& s, diskio& io) {
    migrate_legacy(s, io);
    if (missing_additions(*s.connect()).empty()) return;
    // Another copy may be upgrading the same file: the write lock comes first,
    // then what is missing is read again under it.
    dbtxn txn(s);
    auto conn = s.transaction_connection();
    for (const addition* a : missing_additions(*conn)) conn->execute(a->ddl);
    txn.commit();
}

}  // namespace

void upgrade_database(store& s, diskio& io) {
    if (s.onserver()) return upgrade_server_schema(s);
    upgrade_file(s, io);
}

void upgrade_server_schema(store& s) {
    if (server_schema_complete(*s.connect())) return;
    // Another counter may be upgrading at the same moment: the writers' turn
    // comes first, then what is missing is read again.
    dbtxn txn(s);
    add_missing_server_schema(*s.transaction_connection());
    txn.commit();
}

bool server_has_schema(store& s) { return server_has(*s.connect(), "table", "影片资料"); }

void create_server_schema(store& s) {
    dbtxn txn(s);
    make_server_tables(*s.transaction_connection());
    txn.commit();
}

void init_server_database(store& s, const std::string& admin, const std::string& password) {
    const std::string login = hashpw(password, s.cost());
    const std::string unlock = hashpw(password, s.cost());
    dbtxn txn(s);
    auto conn = s.transaction_connection();
    make_server_tables(*conn);
    conn->execute("insert into 管理员 (名字, 密码, 级别, 解屏密码) values (?, ?, '高级管理员', ?)",
                  {dbvalue(admin), dbvalue(login), dbvalue(unlock)});
    txn.commit();
}

}  // namespace rentora
