/*
 * Tests qd_click, the commit of the catalogue screen, in its add, modify, delete and query modes.
 * The mode is the shared string curop, which open sets before it loads the desk, so the same call
 * inserts, rewrites, removes or does nothing. A test types the fields or fills them by a search,
 * commits, and then compares the film row, its actor rows, the message and what is left on the
 * screen. A refusal or a failure must leave both tables as they were and the input in place.
 */
#include "fixture.h"

using namespace rentora;
using rentora::testing::catalogue;
using rentora::testing::cols;
using rentora::testing::hero;

namespace {

using strings = std::vector<std::string>;

// 霸王别姬 typed into an add screen whose prices were preset to 30 and 5.
void typefilm(cdmdesk& s) {
    // The order is that of txtinfo: after the length 171 come the rental price 5, the purchase
    // price 30 and the stock 2, then the introduction.
    const strings texts = {"F9", "霸王别姬", "陈凯歌", "1993", "171", "5", "30", "2", "京剧"};
    for (int i = 0; i < 9; ++i) s.form.txtinfo[i].text = texts[i];
    s.form.Combo2.text = "剧情";
    s.form.Combo3.text = "DVD";
    s.form.Combo4.text = "国语";
    // The repeated name is deliberate: the list is stored as it stands, so it must give two rows.
    s.form.Combo1.items = {"张国荣", "巩俐", "张国荣"};
    s.form.Combo1.text = "葛优";  // left in the edit line: no actor
}

// The columns come in the order of cols, not in that of the screen: the length 171 stands before
// the director, and stock and rental price come last. The parameter is the film number.
const std::string filmrow = "select " + cols("影片资料") + " from 影片资料 where 影片编号 = ?";

TEST_F(catalogue, add_stores_the_film_and_its_actors_in_list_order_and_keeps_only_the_prices) {
    auto s = open("添加光盘");
    typefilm(*s);
    // With 8 in place of the preset 5, the checks below can tell that the price kept for the next
    // film is the one just stored and not the default.
    s->form.rent().text = "8";  // the user overwrote the proposal
    s->qd_click();
    EXPECT_EQ(t.msg.shown, (std::vector<std::pair<std::string, icon>>{{"添加成功！！！", icon::information}}));
    EXPECT_EQ(t.rows(filmrow, {dbvalue("F9")}), strings{"F9|霸王别姬|171|陈凯歌|1993|京剧|30|剧情|国语|DVD|2|8"});
    EXPECT_EQ(t.value("select " + t.storedas("总数") + " from 影片资料 where 影片编号 = 'F9'"), "integer");
    EXPECT_EQ(t.rows("select 演员 from 演员 where 影片编号 = 'F9'"), (strings{"张国荣", "巩俐", "张国荣"}));
    // Indexes 5 and 6, the rental and purchase price, survive the commit; the other seven text
    // fields and the three combo texts are emptied.
    EXPECT_EQ(fields(*s), (strings{"", "", "", "", "", "8", "30", "", "", "", "", ""}));
    EXPECT_TRUE(s->form.Combo1.items.empty());
    EXPECT_EQ(s->form.Combo1.text, "");
    EXPECT_EQ(s->form.Combo2.items.size(), 2u);  // the offered lists stay
    EXPECT_EQ(t.shared.curop, "添加光盘");

    // The next film starts with the prices of the last one; no actors is fine.
    s->form.number().text = "F10";
    s->form.title().text = "活着";
    // These must be filled or the film is refused. The prices carried over from the last film, 8
    // and 30, complete the set, while Combo2 to Combo4 may stay empty.
    for (control* c : {&s->form.director(), &s->form.year(), &s->form.length(), &s->form.stock(), &s->form.intro()})
        c->text = "1";
    s->qd_click();
    EXPECT_EQ(t.value("select 出租价格 from 影片资料 where 影片编号 = 'F10'"), "8");
    EXPECT_EQ(t.value("select count(*) from 演员 where 影片编号 = 'F10'"), "0");
    EXPECT_EQ(t.value("select 影片类型 from 影片资料 where 影片编号 = 'F10'"), "");
}

// Each case spoils one field of a film that would otherwise be accepted, so the message can only
// come from that field. Names and numbers are compared without regard to case: matrix meets the
// stored Matrix, and f1 meets F1. 2147483648 is one above the largest value allowed.
TEST_F(catalogue, add_refusals_write_nothing) {
    struct c {
        filmfield field;
        const char* text;
        const char* message;  // nothing shown when empty
    };
    const c cases[] = {
        {filmfield::number, "", ""},
        {filmfield::title, "", "对不起这里的每个选项你都要填写！！！"},
        {filmfield::length, "", "对不起这里的每个选项你都要填写！！！"},
        {filmfield::intro, "", "对不起这里的每个选项你都要填写！！！"},
        {filmfield::title, "matrix", "已经有这部影片了！！！"},
        {filmfield::number, "f1", "已经有这个影片编号了！！！"},
        {filmfield::stock, "2147483648", "影片总数的数字太大了，不能超过 2147483647！！！"},
        {filmfield::year, "19x3", "发行年度只能填写数字！！！"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        auto s = open("添加光盘");
        typefilm(*s);
        s->form.field(k.field).text = k.text;
        // Only messages of the commit itself should count, so anything recorded while the screen
        // was opened and filled is dropped.
        t.msg.clear();
        s->qd_click();
        if (k.message[0] == '\0') {
            EXPECT_TRUE(t.msg.shown.empty());
        } else {
            EXPECT_EQ(t.msg.shown, (std::vector<std::pair<std::string, icon>>{{k.message, icon::question}}));
        }
        EXPECT_EQ(t.count("影片资料"), 3);
        EXPECT_EQ(t.count("演员"), 3);
        EXPECT_EQ(s->form.director().text, "陈凯歌");  // the screen keeps the input
        // A refusal also has to release the database link, just as a finished commit does.
        EXPECT_FALSE(s->link().isopen());
    }
}

TEST_F(catalogue, modify_rewrites_the_film_and_its_actors_found_by_number) {
    auto s = open("修改光盘");
    search(*s, "影片编号", "F1");
    // The number F1 decides which row is rewritten, so the name of F2 can be given to it without
    // touching F2.
    s->form.title().text = "Matrix";  // another film's name is not refused
    s->form.year().text = "";         // an empty number is stored as no value
    s->form.Combo1.items = {"丙"};
    s->qd_click();
    EXPECT_EQ(t.msg.shown, (std::vector<std::pair<std::string, icon>>{{"修改成功！！！", icon::information}}));
    EXPECT_EQ(t.rows(filmrow, {dbvalue("F1")}), strings{"F1|Matrix|90|导演甲|<null>|介绍|30|动作|国语|DVD|5|5"});
    // The actors are replaced as a whole: 乙 and 甲 go, and 丙 is the only one left.
    EXPECT_EQ(t.rows("select 演员 from 演员 where 影片编号 = 'F1'"), strings{"丙"});
    EXPECT_EQ(s->form.title().text, "Matrix");  // the fields keep their values
    EXPECT_EQ(s->form.Combo1.items, strings{"丙"});

    search(*s, "影片编号", "F1");
    EXPECT_EQ(s->form.year().text, "");

    // An empty actor list deletes every actor of the film.
    s->form.Combo1.items.clear();
    s->qd_click();
    EXPECT_EQ(t.value("select count(*) from 演员 where 影片编号 = 'F1'"), "0");
    // The actor that remains in the table belongs to F2; emptying the list of F1 must not reach
    // it.
    EXPECT_EQ(t.value("select count(*) from 演员"), "1");
}

TEST_F(catalogue, a_stock_sold_below_zero_comes_back_in_and_is_written_back_with_its_sign) {
    t.exec("update 影片资料 set 总数 = -1 where 影片编号 = 'F1'");
    auto s = open("修改光盘");
    search(*s, "影片编号", "F1");
    EXPECT_EQ(s->form.stock().text, "-1");
    s->form.director().text = "张艺谋";
    s->qd_click();
    EXPECT_EQ(t.msg.last(), "修改成功！！！");
    EXPECT_EQ(t.rows("select 导演, 总数, " + t.storedas("总数") + " from 影片资料 where 影片编号 = 'F1'"),
              strings{"张艺谋|-1|integer"});

    struct c {
        const char* stock;
        const char* message;
        const char* stored;
    };
    // All cases run on one open screen and one film, so a refused case expects the value stored by
    // the case before it. -2147483648 is the smallest allowed and stays through three refusals
    // until -0 writes 0. A minus sign needs digits after it, and only the front is a place for it.
    const c cases[] = {
        {"-2147483648", "修改成功！！！", "-2147483648"},
        {"-2147483649", "影片总数的数字太小了，不能小于 -2147483648！！！", "-2147483648"},
        {"-", "影片总数只能填写数字！！！", "-2147483648"},
        {"1-", "影片总数只能填写数字！！！", "-2147483648"},
        {"-0", "修改成功！！！", "0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stock);
        s->form.stock().text = k.stock;
        s->qd_click();
        EXPECT_EQ(t.msg.last(), k.message);
        EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"), k.stored);
    }
}

// The commit goes by the number in the field, not by the film the search found. After a change to
// F7 there is no such film, and writing the actors regardless would leave them without one.
TEST_F(catalogue, modify_refusals_write_nothing) {
    struct c {
        filmfield field;
        const char* text;
        const char* message;
    };
    const c cases[] = {
        {filmfield::number, "", ""},
        {filmfield::number, "F7", "无此盘！！！"},  // would give actors to a film that does not exist
        {filmfield::price, "99999999999", "购买价格的数字太大了，不能超过 2147483647！！！"},
        {filmfield::rent, "５", "出租价格只能填写数字！！！"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        auto s = open("修改光盘");
        search(*s, "影片编号", "F1");
        // A changed actor list makes a partial write visible: if the actors were rewritten before
        // the field is refused, 新人 would replace 乙 and 甲.
        s->form.Combo1.items = {"新人"};
        s->form.field(k.field).text = k.text;
        t.msg.clear();
        s->qd_click();
        if (k.message[0] == '\0') {
            EXPECT_TRUE(t.msg.shown.empty());
        } else {
            EXPECT_EQ(t.msg.shown, (std::vector<std::pair<std::string, icon>>{{k.message, icon::question}}));
        }
        EXPECT_EQ(t.rows("select 演员 from 演员 where 影片编号 = 'F1'"), (strings{"乙", "甲"}));
        EXPECT_EQ(t.value("select count(*) from 演员 where 影片编号 = 'F7'"), "0");
        EXPECT_EQ(t.value("select 购买价格 from 影片资料 where 影片编号 = 'F1'"), "30");
    }
}

TEST_F(catalogue, delete_removes_the_film_and_its_actors_by_number_then_empties_the_screen) {
    // A second film of the same name, with actors of its own; the store lists it after F1.
    t.addfilm("F7", "英雄", 2, {"丙"});
    auto s = open("删除光盘");
    // F1 and F7 share the name 英雄, so a deletion that went by name would take the wrong film or
    // both.
    search(*s, "影片编号", "F7");
    s->form.Combo2.text = "x";
    s->qd_click();
    EXPECT_EQ(t.msg.shown, (std::vector<std::pair<std::string, icon>>{{"此光盘记录已删除！！！", icon::information}}));
    EXPECT_EQ(t.rows("select 影片编号 from 影片资料 where 影片名称 = '英雄'"), strings{"F1"});
    EXPECT_EQ(t.value("select count(*) from 演员 where 影片编号 = 'F7'"), "0");
    EXPECT_EQ(t.rows("select 演员 from 演员 where 影片编号 = 'F1'"), (strings{"乙", "甲"}));
    EXPECT_EQ(t.count("影片资料"), 3);
    // Twelve values: the nine text fields and the three combo texts, including the x typed above.
    EXPECT_EQ(fields(*s), strings(12, ""));
    EXPECT_EQ(s->form.comsel.text, "");
    EXPECT_EQ(s->form.txtselect.text, "");
    EXPECT_TRUE(s->form.lstinfo.items.empty());
    t.msg.clear();
    s->qd_click();  // the number is empty now
    EXPECT_TRUE(t.msg.shown.empty());

    // Found by its number although its name changed since the search.
    search(*s, "影片编号", "F1");
    t.exec("update 影片资料 set 影片名称 = 'Other' where 影片编号 = 'F1'");
    s->qd_click();
    EXPECT_EQ(t.msg.last(), "此光盘记录已删除！！！");
    EXPECT_EQ(t.value("select count(*) from 影片资料 where 影片编号 = 'F1'"), "0");
    // F1 took 乙 and 甲 with it and F7 had already lost 丙, so the actor of F2 is the last one.
    EXPECT_EQ(t.count("演员"), 1);

    // The film went away meanwhile: nothing is deleted, the actors included.
    search(*s, "影片编号", "F2");
    // Removing the film directly leaves its actor row behind. The commit finds no film F2 and must
    // not go on to the actors, hence the count of 1 below.
    t.exec("delete from 影片资料 where 影片编号 = 'F2'");
    s->qd_click();
    EXPECT_EQ(t.msg.last(), "无此盘！！！");
    EXPECT_EQ(t.value("select count(*) from 演员 where 影片编号 = 'F2'"), "1");
}

TEST_F(catalogue, the_commit_does_nothing_in_query_mode_and_tells_a_store_failure) {
    auto q = open("光盘查询");
    search(*q, "影片编号", "F1");
    q->qd_click();
    EXPECT_TRUE(t.msg.shown.empty());
    EXPECT_EQ(t.count("影片资料"), 3);

    auto s = open("添加光盘");
    typefilm(*s);
    // The film table stays usable and only the actors cannot be stored. The count of 3 further
    // down checks that no film is left behind without its actors.
    t.exec("drop table 演员");
    s->qd_click();
    EXPECT_EQ(t.msg.shown.size(), 1u);
    // Only the start of the message is fixed here; what follows it is printed if the check fails
    // but not compared.
    EXPECT_EQ(t.msg.last().rfind("添加失败，数据库没有任何改动。", 0), 0u) << t.msg.last();
    EXPECT_EQ(t.count("影片资料"), 3);
    EXPECT_EQ(s->form.number().text, "F9");
    EXPECT_FALSE(s->link().isopen());
}

}  // namespace
