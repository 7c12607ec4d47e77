// Every write action of the screens, with the power cut at each of its steps:
// the next start finds the file whole and exactly as before or after it.
#include <gtest/gtest.h>

#include <iostream>

#include "admins/mangerdesk.h"
#include "basicdata/setffdesk.h"
#include "catalogue/cdmdesk.h"
#include "counter/counter.h"
#include "members/userdesk.h"
#include "powerrun.h"
#include "shell/login.h"
#include "store/dblink.h"
#include "store/demo.h"
#include "store/maintenance.h"
#include "store/passwords.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

// A shop with a little of everything: films with actors, an open rental,
// members, a second administrator, basic-data lists and prices.
void shop(testdb& t) {
    t.addfilm("F1", "英雄", 5, {"李连杰", "梁朝伟"});
    t.addfilm("F2", "无间道", 2, {"刘德华"});
    // The return action needs this open rental: it gives back F1 for 张三.
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01')");
    t.exec(
        "insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('1', '张三', '111', '222', 'a@b'), "
        "('2', '李四', '', '', '')");
    // The hashes are made at the test store's own cost setting. This administrator is the one that
    // the modify, delete and password reset actions work on.
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
           {dbvalue(hashpw("a", t.db().cost())), dbvalue(hashpw("b", t.db().cost()))});
    t.exec("insert into 影片类型 (影片类型) values ('动作'), ('喜剧')");
    t.exec("insert into 影片格式 (影片格式) values ('DVD')");
    t.exec("insert into 影片语言 (影片语言) values ('国语')");
    t.exec("update 自定义 set 购买价格 = 30, 出租价格 = 5");
}

// The desk takes its operation from the label's text, not from curop. The film's number is filled
// in directly, as no search is run here to find it.
void counter(context& ctx, const char* op, const char* customer) {
    counterform form;
    form.Label1.text = op;
    form.txtselect = {control{"英雄"}, control{customer}};
    form.txtinfo[0].text = "F1";
    dblink link(ctx.db);
    counterdesk desk(ctx, form, link);
    desk.label1_click();
}

// curop must be set before load(), which prepares the form for that operation; act then plays the
// user's part and has to click qd_click() itself.
void catalogue(context& ctx, const char* op, const std::function<void(cdmdesk&)>& act) {
    ctx.shared.curop = op;
    cdmdesk s(ctx);
    s.load();
    act(s);
}

// Modify and delete work on a film that was looked up, so their cases call this before they touch
// the form or commit.
void findfilm(cdmdesk& s) {
    s.form.comsel.text = "影片编号";
    s.form.txtselect.text = "F1";
    s.search_click();
}

// In add mode load() puts a suggested number into the first field, so the number is set after it.
// A delete gets the same name and phone typed in, though they differ from the stored row.
void member(context& ctx, const char* op, const char* number) {
    ctx.shared.curop = op;
    userdesk s(ctx);
    s.load();
    s.form().Text1[0].text = number;
    s.form().Text1[1].text = "王五";
    s.form().Text1[2].text = "555";
    s.qd_click();
}

// The same text gives the same stored value, so that the state after is one.
std::string fixedhash(const std::string& typed) { return "$argon2id$fixed$" + typed; }

// Here fill runs without a load(), and the click comes afterwards, so fill only has to search or
// type. The hash function is passed in to replace the salted one, whose result would differ from
// run to run.
void admin(context& ctx, const char* op, const std::function<void(mangerdesk&)>& fill) {
    ctx.shared.curop = op;
    mangerdesk m(ctx, fixedhash);
    fill(m);
    m.qd_click();
}

// An empty arrange means that the shop is enough; the test checks for that before calling it,
// since calling an empty std::function throws.
struct actioncase {
    const char* what;
    std::function<void(testdb&)> arrange;  // beyond the shop
    std::function<void(context&)> act;
    bool changes = true;  // the action is meant to change the file
};

// GoogleTest finds this by name and prints the case as its short label instead of its raw bytes.
void PrintTo(const actioncase& c, std::ostream* os) { *os << c.what; }

const actioncase actions[] = {
    {"sale", {}, [](context& c) { counter(c, "销售光盘", "张三"); }},
    {"rental", {}, [](context& c) { counter(c, "出租光盘", "李四"); }},
    {"return", {}, [](context& c) { counter(c, "归还光盘", "张三"); }},
    {"film_add",
     {},
     [](context& c) {
         catalogue(c, "添加光盘", [](cdmdesk& s) {
             // Fills all nine fields: F9 as the number, 活着 as the name, and 1 in the other seven,
             // so that every field holds something.
             for (int i = 0; i < 9; ++i) s.form.txtinfo[i].text = i == 0 ? "F9" : i == 1 ? "活着" : "1";
             s.form.Combo1.items = {"葛优", "巩俐"};
             s.qd_click();
         });
     }},
    {"film_modify",
     {},
     [](context& c) {
         catalogue(c, "修改光盘", [](cdmdesk& s) {
             findfilm(s);
             s.form.txtinfo[2].text = "张艺谋";
             // The film has 李连杰 and 梁朝伟, so this list keeps one actor, drops one and brings in a
             // new one. A cut must not leave a mixture of the two casts.
             s.form.Combo1.items = {"李连杰", "张曼玉"};
             s.qd_click();
         });
     }},
    {"film_delete",
     {},
     [](context& c) {
         catalogue(c, "删除光盘", [](cdmdesk& s) {
             findfilm(s);
             s.qd_click();
         });
     }},
    {"member_add", {}, [](context& c) { member(c, "添加新会员", "3"); }},
    {"member_modify", {}, [](context& c) { member(c, "修改会员", "1"); }},
    {"member_delete", {}, [](context& c) { member(c, "删除会员", "2"); }},
    {"admin_add",
     {},
     [](context& c) {
         admin(c, "添加管理员", [](mangerdesk& m) {
             m.Text1[0].text = "新人";
             m.Text1[1].text = "p";
             m.Combo1.text = "普通管理员";
             m.Text1[3].text = "u";
         });
     }},
    {"admin_modify",
     {},
     [](context& c) {
         admin(c, "修改管理员", [](mangerdesk& m) {
             m.txtselect[0].text = "小王";
             // The search comes before the edits, because a hit may fill the same fields that are
             // then overwritten.
             m.search_click();
             m.Text1[0].text = "老王";
             m.Text1[1].text = "new";
             m.Combo1.text = "高级管理员";
         });
     }},
    {"admin_delete",
     {},
     [](context& c) { admin(c, "删除管理员", [](mangerdesk& m) { m.txtselect[0].text = "小王"; }); }},
    {"basic_data_save",
     {},
     [](context& c) {
         // Combines several edits in one action: an entry typed into list 1 and ended with Enter
         // (13), the first item of list 0 picked and deleted, and a text field overwritten before
         // the save.
         setffdesk s(c);
         s.load();
         s.form().Combo1[1].text = "蓝光";
         s.combo1_keypress(1, 13);
         s.combo1_click(0, 0);
         s.del_click();
         s.form().Text1[1].text = "8";
         s.qd_click();
     }},
    {"login_upgrade",
     [](testdb& t) {
         // This password is stored as typed, unlike the hash of 小王, which gives the login
         // something to upgrade. The login types abc for Abc, so the match has to ignore case.
         t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('老王', 'Abc', '普通管理员', 'Lock')");
     },
     [](context& c) {
         loadmadesk form(c);
         form.Text1 = {control{"老王"}, control{"abc"}};
         form.qd_click();
     }},
    // rentora-db's writes.
    {"password_reset", {}, [](context& c) { resetpasswords(c.db, "小王", "新密码"); }},
    {"demo_fill",
     {},
     [](context& c) {
         fill_demo(c.db, demosize{3, 0});
     }},
};

class power : public ::testing::TestWithParam<actioncase> {};

TEST_P(power, a_cut_at_any_step_leaves_the_file_whole_and_as_before_or_after) {
    const actioncase& c = GetParam();
    testdb t;
    shop(t);
    // Extra rows go in before powerrun, so they count as part of the state before the action and
    // not as one of its steps.
    if (c.arrange) c.arrange(t);
    const auto r = powerrun(t, c.act);
    std::cout << r.summary(c.what) << std::endl;
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    EXPECT_GT(r.cuts, 2u) << "the action wrote nothing";
    // Both outcomes must turn up among the cuts. If every cut gave the same state, an empty
    // problem list would prove little about the steps between.
    EXPECT_GT(r.before, 0);
    // Some cuts after the commit's last sync find it; seed 0 may lose it.
    EXPECT_GT(r.after, 0) << "no cut found the action done";
}

// The label becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(actions, power, ::testing::ValuesIn(actions),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace rentora::testing
