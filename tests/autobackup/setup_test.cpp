// The save of the automatic backup's screen: what it takes, what it refuses
// and says, and that a refusal writes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "autobackup/setup.h"
#include "data/settings.h"
#include "shell/access.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

// Plays the screen as a person would: log on, open it, fill in the two fields, save. Then it looks
// at both the message and rentora.ini, since a refusal that still wrote the setting would be as
// wrong as a silent one.
TEST(backupscreen, saves_what_the_rules_take_and_says_what_they_refuse) {
    tempfolder stick;
    const std::string s = stick.path().string();
    struct save {
        const char* what;
        // A function, because the program's own folder is known only once the case has made its
        // testdb.
        std::function<std::string(testdb&)> folder;
        std::string keep;
        std::string refused;  // the message; empty when it is saved
        // Runs between filling in the form and saving, for a change made elsewhere while the
        // screen is open.
        std::function<void(testdb&)> meanwhile = {};
    };
    const std::string keepwords = "保留的份数应是 1 到 1000 之间的整数！！！";
    const save cases[] = {
        {"keep 1000", [&](testdb&) { return s; }, "1000", ""},
        {"keep 1", [&](testdb&) { return s; }, "1", ""},
        {"keep 1001", [&](testdb&) { return s; }, "1001", keepwords},
        {"keep 0", [&](testdb&) { return s; }, "0", keepwords},
        {"keep -1", [&](testdb&) { return s; }, "-1", keepwords},
        {"keep 2x", [&](testdb&) { return s; }, "2x", keepwords},
        {"keep empty", [&](testdb&) { return s; }, "", keepwords},
        {"the program's own folder", [](testdb& t) { return t.folder().string(); }, "3",
         "备份文件夹不能是程序本身的文件夹！！！"},
        {"the program's own folder with a separator at its end", [](testdb& t) { return t.folder().string() + "/"; },
         "3", "备份文件夹不能是程序本身的文件夹！！！"},
        {"a folder name with a tab", [&](testdb&) { return s + "/a\tb"; }, "3",
         "备份文件夹的名字中不能有控制字符！！！"},
        {"a folder name with a line break", [&](testdb&) { return s + "/a\nb"; }, "3",
         "备份文件夹的名字中不能有控制字符！！！"},
        {"a blank at its end", [&](testdb&) { return s + " "; }, "3", "备份文件夹的名字不能以空格开头或结尾！！！"},
        {"a relative folder", [](testdb&) { return std::string("usb/rentora"); }, "3",
         "请选择备份文件夹的完整路径！！！"},
        {"a folder with ..", [&](testdb&) { return s + "/../x"; }, "3", "备份文件夹的路径中不能有“.”或“..”！！！"},
        {"an account demoted after the screen opened", [&](testdb&) { return s; }, "3", norights,
         [](testdb& t) {
             // Lowers the level in the table while the logon stays as it was. The save must
             // therefore look at the account's level again, not trust what held when the screen
             // opened.
             t.exec("update 管理员 set 级别 = '普通管理员' where rowid = ?", {dbvalue(t.shared.adminrow)});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new database folder for each case, so a setting saved by "keep 1000" cannot pass for
        // one written by a later refusal.
        testdb t;
        t.logon("店长");
        autobackupform form;
        autobackupsetupdesk screen(t.ctx(), form);
        screen.load();
        // Filled in after load, as a person types over what the screen shows at opening.
        form.folder.text = c.folder(t);
        form.keep.text = c.keep;
        if (c.meanwhile) c.meanwhile(t);
        const bool saved = screen.save();
        EXPECT_EQ(saved, c.refused.empty());
        const auto written = read_backup_settings(t.folder());
        if (c.refused.empty()) {
            EXPECT_TRUE(t.msg.shown.empty());
            ASSERT_TRUE(written.has_value());
            EXPECT_EQ(written->folder, form.folder.text);
            // Compared as text, which works because the accepted cases, "1000" and "1", are
            // written just as to_string gives them.
            EXPECT_EQ(std::to_string(written->keep), c.keep);
            EXPECT_EQ(written->fault, "");
        } else {
            EXPECT_EQ(t.msg.last(), c.refused);
            EXPECT_FALSE(written.has_value());
        }
    }
}

}  // namespace
}  // namespace rentora::testing
