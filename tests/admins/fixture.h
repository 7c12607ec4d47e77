#pragma once

#include <gtest/gtest.h>

#include <string>

#include "admins/mangerdesk.h"
#include "shell/access.h"
#include "shell/lock.h"
#include "shell/login.h"
#include "store/passwords.h"
#include "testdb.h"

namespace rentora::testing {

// A fresh file with the senior 店长 (Secret1), and helpers to arrange more
// accounts and to prove what a password field stored.
class mangertest : public ::testing::Test {
protected:
    testdb db;

    void addadmin(const std::string& name, const std::string& pw, const std::string& level, const std::string& unlock) {
        db.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values (?, ?, ?, ?)",
                {dbvalue(name), dbvalue(hashpw(pw, db.db().cost())), dbvalue(level),
                 dbvalue(hashpw(unlock, db.db().cost()))});
    }

    // The screen opened in a mode, as the main window opens it.
    mangerdesk open(const std::string& curop) {
        db.shared.curop = curop;
        return mangerdesk(db.ctx());
    }

    // Logs in through the login screen's own logic.
    bool login(const std::string& name, const std::string& pw) {
        loadmadesk l(db.ctx());
        l.Text1[0].text = name;
        l.Text1[1].text = pw;
        return l.qd_click();
    }

    // Unlocks through the screen lock's own logic, as the administrator
    // `name` who logged in; its messages stay out of the screen's record.
    bool unlocks(const std::string& name, const std::string& typed) {
        const std::string row = db.value("select rowid from 管理员 where 名字 = ? order by rowid", {dbvalue(name)});
        session shared{db.shared.curop, name, row == "<none>" ? 0 : std::stoll(row)};
        recordingmsg quiet;
        context ctx{db.db(), shared, quiet, db.clock, db.folders};
        spdesk lock(ctx);
        lock.Text1.text = typed;
        return lock.Command1_click();
    }

    std::string column(const std::string& col, const std::string& name) {
        return db.value("select " + col + " from 管理员 where 名字 = ?", {dbvalue(name)});
    }
};

}  // namespace rentora::testing
