/*
 * Changes the two sorts of password: an administrator's, as hashes in a table row, and the
 * database's own. The second lives in three places, the file's encryption, the store and the
 * setting file, and rekey() changes them in that order.
 */
#include "data/maintenance.h"

#include <sqlcipher/sqlite3.h>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/passwords.h"
#include "data/settings.h"
#include "data/store.h"

namespace rentora {

bool resetpasswords(store& s, const std::string& name, const std::string& password) {
    auto conn = s.connect();
    // Each hashpw() call draws its own salt, so the two columns hold different texts for the same
    // password.
    const int changed = conn->execute("update 管理员 set 密码 = ?, 解屏密码 = ? where 名字 = ?",
                                      {dbvalue(hashpw(password, s.cost())), dbvalue(hashpw(password, s.cost())),
                                       dbvalue(name)});
    return changed > 0;
}

void rekey(store& s, const std::string& password) {
    if (password.empty()) throw dberror(dberror::kind::misuse, "the database password must not be empty");
    const std::string old = s.password();
    {
        auto conn = s.connect();
        conn->execute("select count(*) from sqlite_master");  // fails here on a wrong password
        const int rc = sqlite3_rekey(conn->handle(), password.data(), static_cast<int>(password.size()));
        if (rc != SQLITE_OK) raise_engine(conn->handle(), rc, "rekey");
    }
    // Set before the setting file is written: if that fails, the undo below connects while the
    // store holds the new password, which the file now needs.
    s.setpassword(password);
    try {
        write_db_password(s.folder(), password);
    } catch (...) {
        // Without the setting the file could not be opened again: undo the rekey.
        auto conn = s.connect();
        sqlite3_rekey(conn->handle(), old.data(), static_cast<int>(old.size()));
        s.setpassword(old);
        // Passed on so that the caller learns the setting could not be written.
        throw;
    }
}

}  // namespace rentora
