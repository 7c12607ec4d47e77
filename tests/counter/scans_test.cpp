// A barcode scanner at the counter: what it types, and the action that follows.
#include <gtest/gtest.h>

#include <fstream>

#include "counter/counter.h"
#include "engine/server/serverengine.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// Two films share the name 英雄 (an import or the grid can make that): F1
// and F4, five discs each; 无间道 (F2) has three. 李四 has had F4 out since
// 2026-12-01.
void shop(testdb& t) {
    t.addfilm("F1", "英雄", 5);
    t.addfilm("F4", "英雄", 5);
    t.addfilm("F2", "无间道", 3);
    t.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('李四', 'F4', '2026-12-01')");
}

std::string stocks(testdb& t) {
    std::string out;
    for (auto r : t.rows("select 影片编号, 总数 from 影片资料 order by 影片编号"))
        out += r.replace(r.find('|'), 1, " ") + " ";
    return out;
}

TEST(scans, each_action_after_a_scan_acts_on_the_film_the_screen_shows) {
    struct scan {
        const char* typed;   // what the scanner or a person typed, before Enter
        const char* number;  // the film shown, or "" when none is found
    };
    const scan scans[] = {
        {"F4", "F4"},
        {"f4", "F4"},
        {" F4", "F4"},
        {"F4 ", "F4"},
        {"\tF4\r", "F4"},
        {"F4\r\n", "F4"},
        {"Ｆ４", "F4"},                          // full-width, as an input method in full-width mode types it
        {"ｆ４", "F4"},                          // and its lower case
        {"\xe3\x80\x80Ｆ４\xe3\x80\x80", "F4"},  // with full-width blanks around it
        {"F1", "F1"},
        {"Ｆ１\t", "F1"},
        {"无间道", "F2"},
        {"Ｆ２", "F2"},
        {"F 4", ""},  // a blank inside stays: no film has that number
        {"X9", ""},
    };
    struct action {
        const char* caption;
        // What the action does to the film shown: its stock after, the
        // journal's number, the message, and 李四's rentals after.
        std::function<void(const std::string& shown, std::string& f1, std::string& f4, std::string& f2,
                           std::vector<std::string>& rentals, std::string& message)>
            expect;
    };
    const action actions[] = {
        {"销售光盘",
         [](const std::string& shown, std::string& f1, std::string& f4, std::string& f2, std::vector<std::string>&,
            std::string& message) {
             (shown == "F1" ? f1 : shown == "F4" ? f4 : f2) = shown == "F2" ? "2" : "4";
             message = "销售光盘成功！！！";
         }},
        {"出租光盘",
         [](const std::string& shown, std::string& f1, std::string& f4, std::string& f2, std::vector<std::string>& r,
            std::string& message) {
             (shown == "F1" ? f1 : shown == "F4" ? f4 : f2) = shown == "F2" ? "2" : "4";
             r.push_back("李四|" + shown + "|2026-12-22");
             message = "出租光盘成功！！！";
         }},
        {"归还光盘",
         [](const std::string& shown, std::string&, std::string& f4, std::string&, std::vector<std::string>& r,
            std::string& message) {
             if (shown != "F4") {
                 message = "此用户没租盘或已还盘！！！";
                 return;
             }
             f4 = "6";
             r.clear();
             message = "归还光盘成功！！！";
         }},
    };
    for (const auto& a : actions) {
        for (const auto& s : scans) {
            const std::string what = std::string(a.caption) + " after [" + s.typed + "]";
            testdb t;
            shop(t);
            t.logon("店长");
            counterform form;
            dblink link(t.db());
            counterdesk desk(t.ctx(), form, link);
            form.Label1.text = a.caption;
            form.txtselect[0].text = s.typed;
            desk.txtselect0_enter();
            EXPECT_EQ(form.number().text, s.number) << what;
            if (*s.number == '\0') {
                // Nothing found: the text stays as it came, for the next scan to replace.
                EXPECT_EQ(t.msg.last(), "没有此影片！！！") << what;
                EXPECT_EQ(form.txtselect[0].text, s.typed) << what;
                EXPECT_EQ(form.focus, 0) << what;
                continue;
            }
            EXPECT_EQ(form.txtselect[0].text, std::string(s.number) == "F2" ? "无间道" : "英雄") << what;
            EXPECT_EQ(form.focus, 1) << what;
            form.txtselect[1].text = "李四";
            t.msg.clear();
            desk.label1_click();

            std::string f1 = "5", f4 = "5", f2 = "3", message;
            std::vector<std::string> rentals = {"李四|F4|2026-12-01"};
            a.expect(s.number, f1, f4, f2, rentals, message);
            EXPECT_EQ(t.msg.last(), message) << what;
            EXPECT_EQ(stocks(t), "F1 " + f1 + " F2 " + f2 + " F4 " + f4 + " ") << what;
            EXPECT_EQ(t.rows("select 客户姓名, 影片编号, 借盘时期 from 客户日志 order by 借盘时期"), rentals) << what;
            const bool kept = message.find("成功") != std::string::npos;
            EXPECT_EQ(t.rows("select 影片编号, 影片名称 from 交易记录"),
                      kept ? std::vector<std::string>{std::string(s.number) + "|" + form.txtselect[0].text}
                           : std::vector<std::string>{})
                << what;
        }
    }
}

TEST(scans, of_films_that_share_a_name_none_is_taken_for_another) {
    struct namecase {
        const char* what;
        const char* caption;
        const char* number;  // txtinfo(0), as a lookup left it or a person changed it
        const char* message;
        const char* stocks;
    };
    const namecase cases[] = {
        // A sale without a lookup goes by the name alone, which two films have.
        {"a sale of a shared name, nothing looked up", "销售光盘", "", "请先查询影片！！！", "F1 5 F2 3 F4 5 "},
        {"a sale of a shared name, another film's number", "销售光盘", "F2", "请先查询影片！！！", "F1 5 F2 3 F4 5 "},
        {"a sale of the film shown", "销售光盘", "F4", "销售光盘成功！！！", "F1 5 F2 3 F4 4 "},
        {"a rental, another film's number", "出租光盘", "F2", "请先查询影片！！！", "F1 5 F2 3 F4 5 "},
        {"a return, another film's number", "归还光盘", "F2", "请先查询影片！！！", "F1 5 F2 3 F4 5 "},
    };
    for (const auto& c : cases) {
        testdb t;
        shop(t);
        counterform form;
        dblink link(t.db());
        counterdesk desk(t.ctx(), form, link);
        form.Label1.text = c.caption;
        form.txtselect = {control{"英雄"}, control{"李四"}};
        form.txtinfo[0].text = c.number;
        desk.label1_click();
        EXPECT_EQ(t.msg.last(), c.message) << c.what;
        EXPECT_EQ(stocks(t), c.stocks) << c.what;
    }
}

TEST(scans, a_card_is_found_by_its_number_cleaned_as_a_disc_is_but_a_name_comes_first) {
    struct cardcase {
        const char* typed;
        const char* shown;  // the field afterwards
        bool checked;       // handed on to be checked as 判断是否为会员 does
    };
    const cardcase cases[] = {
        {"1002", "1002", true},  // a member's name before another member's number
        {"7", "李四", false},   {" 7\t", "李四", false}, {"７", "李四", false}, {"\xe3\x80\x80７\r", "李四", false},
        {"7 7", "7 7", true},
    };
    for (const auto& c : cases) {
        testdb t;
        t.exec(
            "insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('7', '李四', '', '', ''), "
            "('8', '1002', '', '', ''), ('1002', '王五', '', '', '')");
        counterform form;
        dblink link(t.db());
        counterdesk desk(t.ctx(), form, link);
        form.txtselect[1].text = c.typed;
        EXPECT_EQ(desk.txtselect1_enter(), c.checked) << c.typed;
        EXPECT_EQ(form.txtselect[1].text, c.shown) << c.typed;
        EXPECT_EQ(form.focus, 0) << c.typed;
        EXPECT_TRUE(t.msg.shown.empty()) << c.typed;
    }
}

bool cut_at_number(void*, const tapped& st) { return st.sql.find("客户号 = ") == std::string::npos; }

TEST(scans, a_card_whose_number_cannot_be_read_is_told_and_the_keyboard_stays_for_it) {
    testdb t;
    t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('1003', '王五', '', '', '')");
    counterform form;
    dblink link(t.db());
    counterdesk desk(t.ctx(), form, link);
    form.txtselect[1].text = "1003";
    bool checked = true;
    if (t.onserver()) {
        // The server goes away as the number is asked for, after the name.
        set_statement_tap(cut_at_number, nullptr);
        checked = desk.txtselect1_enter();
        set_statement_tap(nullptr, nullptr);
    } else {
        // The page of the numbers' index damaged: the names read, the numbers do not.
        const long long page = std::stoll(
            t.value("select rootpage from sqlite_master where name = (select name from sqlite_master where type = "
                    "'index' and tbl_name = '客户' and sql is null)"));
        {
            std::fstream file(t.folder() / "cd.mdb", std::ios::in | std::ios::out | std::ios::binary);
            file.seekp((page - 1) * 4096 + 512);
            file.write(std::string(64, '\x5a').data(), 64);
        }
        // Another tool's write moves the file's change counter on, as any real
        // change does, so a connection kept open reads the damaged page anew.
        t.exec_elsewhere({"create table 另一个工具的表 (x)", "drop table 另一个工具的表"});
        checked = desk.txtselect1_enter();
    }
    EXPECT_FALSE(checked) << "handed on to the member screen";
    ASSERT_EQ(t.msg.shown.size(), 1u);
    EXPECT_FALSE(t.msg.last().empty());
    EXPECT_EQ(form.txtselect[1].text, "1003");
    EXPECT_EQ(form.focus, 1);
    EXPECT_FALSE(link.isopen());
}

TEST(scans, the_code_is_cleaned_only_of_what_a_scanner_or_an_input_method_adds) {
    const std::pair<const char*, const char*> cases[] = {
        {"F1", "F1"},
        {"  F1 \t\r\n", "F1"},
        {"Ｆ１", "F1"},
        {"ａｂｃ－１２３！～", "abc-123!~"},
        {"\xe3\x80\x80"
         "F1\xe3\x80\x80",
         "F1"},
        {"F 1", "F 1"},
        {"英雄", "英雄"},
        {"英雄 ", "英雄"},
        {"Ｆ", "F"},
        {"\xef\xbc", "\xef\xbc"},          // a cut sequence stays as it is
        {"\xef\xbd\xa1", "\xef\xbd\xa1"},  // U+FF61, a half-width form, is no full-width ASCII
        {"", ""},
    };
    for (const auto& [typed, code] : cases) EXPECT_EQ(scannedcode(typed), code) << typed;
}

}  // namespace
