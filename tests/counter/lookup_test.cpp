/*
 * Checks the lookup at the counter, where search_click() takes a film name and a customer and
 * fills the film fields, the actor list and the date of that customer's rental. The fixture builds
 * a small shop and a form, lookup() types and clicks, and filmfields() reads the result in a fixed
 * order. The tests cover a hit, a customer without a rental, a missing film and a step whose table
 * is gone.
 */
#include <gtest/gtest.h>

#include "counter/counter.h"
#include "store/dblink.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// A counter over a small shop: 英雄 (F1) with three actors and two open
// rentals by 张三, and Matrix (F2) rented by 李四.
struct counter : ::testing::Test {
    // Members are built in the order of declaration: link needs t, and desk needs t, form and
    // link, so this order must stay.
    testdb t;
    counterform form;
    dblink link{t.db()};
    counterdesk desk{t.ctx(), form, link};

    void SetUp() override {
        t.addfilm("F1", "英雄", 5, {"乙", "甲", "丙"});
        t.addfilm("F2", "Matrix", 2, {"Keanu"});
        t.exec(
            "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01'), ('张三', 'F1', "
            "'2026-12-09'), "
            "('李四', 'F2', '2026-12-05')");
    }

    void lookup(const std::string& film, const std::string& customer) {
        form.txtselect[0].text = film;
        form.txtselect[1].text = customer;
        desk.search_click();
    }

    // counterform::filmfields gives the indexes into txtinfo and their order, so hero and nothing
    // below must have one entry for each, ten in all.
    std::vector<std::string> filmfields() const {
        std::vector<std::string> out;
        for (int i : counterform::filmfields) out.push_back(form.txtinfo[i].text);
        return out;
    }
};

const std::vector<std::string> hero = {"F1", "英雄", "导演甲", "2001", "90", "国语", "动作", "DVD", "介绍", "5"};
const std::vector<std::string> nothing(10, "");

TEST_F(counter, lookup_fills_the_film_its_actors_in_query_order_and_the_first_rental_of_this_customer) {
    lookup("英雄", "张三");
    EXPECT_EQ(filmfields(), hero);
    EXPECT_EQ(form.lstinfo.items, (std::vector<std::string>{"乙", "甲", "丙"}));
    // 张三 has two open rentals of F1; the one of 2026-12-01 is shown, not that of 2026-12-09. The
    // stored date has dashes, the screen slashes.
    EXPECT_EQ(form.Text1.text, "2026/12/01");
    EXPECT_TRUE(t.msg.shown.empty());
    EXPECT_FALSE(link.isopen());
    // The input fields keep what was typed.
    EXPECT_EQ(form.txtselect[0].text, "英雄");
    EXPECT_EQ(form.txtselect[1].text, "张三");
}

TEST_F(counter, lookup_goes_by_the_case_rule_and_shows_no_date_for_another_customers_rental) {
    // A date is brought to the screen first; otherwise an empty Text1 below would not show that it
    // had been cleared.
    lookup("英雄", "张三");
    ASSERT_EQ(form.Text1.text, "2026/12/01");
    // 李四 rented Matrix, not 英雄; an empty name has no rental either.
    for (const char* customer : {"李四", ""}) {
        lookup("英雄", customer);
        EXPECT_EQ(filmfields(), hero) << customer;
        EXPECT_EQ(form.Text1.text, "") << customer;
    }
    lookup("MATRIX", "李四");
    EXPECT_EQ(form.txtinfo[0].text, "F2");
    EXPECT_EQ(form.lstinfo.items, std::vector<std::string>{"Keanu"});
    EXPECT_EQ(form.Text1.text, "2026/12/05");
}

TEST_F(counter, lookup_of_a_missing_film_empties_everything_and_says_so) {
    // The name with a trailing blank counts as missing too, so the typed text is not trimmed
    // before the search.
    for (const char* name : {"不存在", "", "英雄 "}) {
        lookup("英雄", "张三");
        t.msg.clear();
        lookup(name, "张三");
        EXPECT_EQ(filmfields(), nothing) << name;
        EXPECT_TRUE(form.lstinfo.items.empty());
        EXPECT_EQ(form.Text1.text, "");
        ASSERT_EQ(t.msg.shown.size(), 1u);
        EXPECT_EQ(t.msg.shown[0], std::make_pair(std::string("没有此影片！！！"), icon::information));
        EXPECT_FALSE(link.isopen());
    }
}

TEST_F(counter, a_failing_lookup_step_is_skipped_and_the_next_one_runs) {
    struct failcase {
        const char* drop;
        bool film, actors, date;
    } cases[] = {
        {"drop table 演员", true, false, true},
        {"drop table 客户日志", true, true, false},
        {"drop table 影片资料", false, false, false},
    };
    for (const auto& c : cases) {
        // Each case drops a table, so it needs a database of its own.
        testdb fresh;
        fresh.addfilm("F1", "英雄", 5, {"乙", "甲", "丙"});
        fresh.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', 'F1', '2026-12-01')");
        counterform f;
        dblink l(fresh.db());
        counterdesk d(fresh.ctx(), f, l);
        f.txtselect = {control{"英雄"}, control{"张三"}};
        // An earlier lookup's date must not survive a rental step that fails.
        f.Text1.text = "2026/01/01";
        fresh.exec(c.drop);
        d.search_click();
        EXPECT_EQ(f.txtinfo[1].text, c.film ? "英雄" : "") << c.drop;
        EXPECT_EQ(f.lstinfo.items.size(), c.actors ? 3u : 0u) << c.drop;
        EXPECT_EQ(f.Text1.text, c.date ? "2026/12/01" : "") << c.drop;
        // A failing step for the actors or the rental passes without a message; a film table that
        // cannot be read is reported like a missing film.
        EXPECT_EQ(fresh.msg.last(), c.film ? "" : "没有此影片！！！") << c.drop;
        EXPECT_FALSE(l.isopen()) << c.drop;
    }
}

}  // namespace
