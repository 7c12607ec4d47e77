/*
 * Checks the state of the catalogue screen in its query, add, modify and delete modes, reached by
 * opening it in a mode or by choosing a tab. Tables hold the expected state: a test opens the
 * screen through the fixture, may click a tab, and compares the form with the row. The mode's name
 * is kept in t.shared.curop, which a tab click must set. Further tests cover the focus order, a
 * second click on the selected tab, and opening with missing or incomplete data.
 */
#include <filesystem>

#include "fixture.h"

using namespace rentora;
using rentora::testing::catalogue;

namespace {

using strings = std::vector<std::string>;
const strings genres = {"动作", "喜剧"};  // the null row adds no entry
const strings formats = {"DVD"};
const strings languages = {"国语", "英语"};

// Leaves something in every control that a configuration may change.
void dirty(cdmdesk& s) {
    for (auto& c : s.form.txtinfo) c.text = "x";
    for (listcontrol* c : {&s.form.Combo1, &s.form.Combo2, &s.form.Combo3, &s.form.Combo4}) {
        c->text = "y";
        c->items = {"stale"};
    }
    s.form.lstinfo.items = {"乙"};
    s.form.comsel.text = "导演";
    s.form.txtselect.text = "Scott";
    s.form.Frame1.visible = false;
    s.form.MSHFlexGrid1.visible = true;
}

// The state expected after a click on tab. combo1 stands for a pair, because lstinfo must be
// visible exactly when Combo1 is not.
struct modecase {
    int tab;
    const char* curop;
    const char* from;  // the mode the screen opens in before the tab is chosen
    bool searchrow, combo1, locked, clearsearch, loadslists;
    std::uint32_t back;
    const char* buyprice;
    const char* rentprice;
};

// In each row from names another mode than curop, because a click on the tab already selected runs
// nothing and would leave the dirt in place. Add mode, tab 2, hides the search row and leaves its
// texts alone; the other three empty them.
const modecase modecases[] = {
    {1, "光盘查询", "添加光盘", true, false, true, true, false, colour::menu, "", ""},
    {2, "添加光盘", "光盘查询", false, true, false, false, true, colour::white, "30", "5"},
    {3, "修改光盘", "光盘查询", true, true, false, true, true, colour::white, "", ""},
    {4, "删除光盘", "光盘查询", true, false, true, true, false, colour::menu, "", ""},
};

TEST_F(catalogue, each_tab_applies_its_whole_mode_configuration) {
    for (const auto& m : modecases) {
        SCOPED_TRACE(m.curop);
        auto s = open(m.from);
        dirty(*s);
        s->tabclick(m.tab);
        const auto& f = s->form;
        EXPECT_EQ(t.shared.curop, m.curop);
        EXPECT_EQ(f.tab, m.tab);
        EXPECT_EQ(f.caption, std::string("   光盘管理---------") + m.curop);
        EXPECT_EQ(f.searchrow, m.searchrow);
        EXPECT_EQ(f.Combo1.visible, m.combo1);
        EXPECT_EQ(f.lstinfo.visible, !m.combo1);
        EXPECT_FALSE(f.MSHFlexGrid1.visible);
        EXPECT_TRUE(f.Frame1.visible);
        for (int i = 0; i < 9; ++i) {
            // Add mode fills in two defaults, 30 at index 6 and 5 at index 5. The other seven
            // fields must lose their x, and so must all nine in the other modes.
            const std::string expected = i == 6 ? m.buyprice : i == 5 ? m.rentprice : "";
            EXPECT_EQ(f.txtinfo[i].text, expected) << i;
            EXPECT_EQ(f.txtinfo[i].locked, m.locked) << i;
            EXPECT_EQ(f.txtinfo[i].back, m.back) << i;
        }
        for (const listcontrol* c : {&f.Combo1, &f.Combo2, &f.Combo3, &f.Combo4}) {
            EXPECT_EQ(c->text, "");
            EXPECT_EQ(c->back, m.back);
            EXPECT_FALSE(c->locked);
        }
        if (m.loadslists) {
            EXPECT_TRUE(f.Combo1.items.empty());
            EXPECT_EQ(f.Combo2.items, genres);
            EXPECT_EQ(f.Combo3.items, formats);
            EXPECT_EQ(f.Combo4.items, languages);
        } else {
            // Query and delete mode empty the texts of the combos but do not touch their items, so
            // the stale entry must still be there.
            for (const listcontrol* c : {&f.Combo1, &f.Combo2, &f.Combo3, &f.Combo4}) {
                EXPECT_EQ(c->items, strings{"stale"});
            }
        }
        EXPECT_EQ(f.comsel.text, m.clearsearch ? "" : "导演");
        EXPECT_EQ(f.txtselect.text, m.clearsearch ? "" : "Scott");
        EXPECT_TRUE(f.lstinfo.items.empty());
        EXPECT_EQ(f.lstinfo.back, colour::buttonface);
        EXPECT_FALSE(s->link().isopen());
    }
}

struct opencase {
    const char* curop;
    const char* caption;
    int tab;
    bool combo1;
    std::uint32_t back, language_back;
    bool locked;
    // A reference, so it must be bound to a vector that outlives the row; genres and none have
    // namespace scope.
    const strings& genre_list;
    const char* first_focus;
};

const strings none;

TEST_F(catalogue, opening_runs_the_configuration_of_curop_but_query_mode_keeps_the_designed_screen) {
    // The query row shows that its configuration does not run on opening: the caption has no
    // dashes and Combo4 has the scrollbar colour, while a click on tab 1 gives dashes and the menu
    // colour. The delete row has both of these, so its configuration did run.
    const opencase cases[] = {
        {"光盘查询", "光盘管理光盘查询", 1, false, colour::menu, colour::scrollbar, true, none, "txtselect(0)"},
        {"添加光盘", "   光盘管理---------添加光盘", 2, true, colour::white, colour::white, false, genres,
         "txtinfo(0)"},
        {"修改光盘", "   光盘管理---------修改光盘", 3, true, colour::white, colour::white, false, genres,
         "txtselect(0)"},
        {"删除光盘", "   光盘管理---------删除光盘", 4, false, colour::menu, colour::menu, true, none, "txtselect(0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curop);
        auto s = open(c.curop);
        const auto& f = s->form;
        EXPECT_EQ(f.caption, c.caption);
        EXPECT_EQ(f.tab, c.tab);
        EXPECT_EQ(t.shared.curop, c.curop);
        EXPECT_EQ(f.Combo1.visible, c.combo1);
        EXPECT_EQ(f.lstinfo.visible, !c.combo1);
        EXPECT_EQ(f.txtinfo[0].back, c.back);
        EXPECT_EQ(f.txtinfo[8].locked, c.locked);
        EXPECT_EQ(f.Combo4.back, c.language_back);
        EXPECT_EQ(f.Combo2.items, c.genre_list);
        EXPECT_EQ(f.searchrow, c.tab != 2);
        EXPECT_TRUE(f.Frame1.visible);
        EXPECT_FALSE(f.MSHFlexGrid1.visible);
        const auto order = s->focusorder();
        EXPECT_EQ(order.front(), c.first_focus);
        if (c.tab != 2) {
            EXPECT_EQ(order[1], "comsel(0)");
        }
        EXPECT_TRUE(t.msg.shown.empty());
    }
}

TEST_F(catalogue, the_focus_order_change_lasts_across_tabs_and_add_mode_keeps_the_designed_order) {
    auto query = open("光盘查询");
    query->tabclick(2);
    // The designed order with txtselect(0) and comsel(0) moved to the front; the other eighteen
    // controls keep their sequence. It still holds with the add tab selected, because the screen
    // was opened in query mode.
    const strings changed = {"txtselect(0)", "comsel(0)",    "txtinfo(0)", "txtinfo(1)", "txtinfo(2)",
                             "Combo1",       "txtinfo(3)",   "txtinfo(4)", "Combo4",     "txtinfo(5)",
                             "txtinfo(6)",   "txtinfo(7)",   "Combo2",     "Combo3",     "txtinfo(8)",
                             "TabStrip1",    "MSHFlexGrid1", "lstinfo",    "qd",         "qx"};
    EXPECT_EQ(query->focusorder(), changed);

    // The opposite way round: opened in add mode, the screen keeps the designed order even after
    // the change to query mode.
    auto add = open("添加光盘");
    add->tabclick(1);
    const strings designed = {"txtinfo(0)",   "txtinfo(1)", "txtinfo(2)", "Combo1",       "txtinfo(3)",
                              "txtinfo(4)",   "Combo4",     "txtinfo(5)", "txtinfo(6)",   "txtinfo(7)",
                              "Combo2",       "Combo3",     "txtinfo(8)", "txtselect(0)", "TabStrip1",
                              "MSHFlexGrid1", "lstinfo",    "comsel(0)",  "qd",           "qx"};
    EXPECT_EQ(add->focusorder(), designed);
}

TEST_F(catalogue, captions_follow_the_tabs_and_the_selected_tab_runs_nothing) {
    auto s = open("光盘查询");
    s->tabclick(2);
    // A run of the configuration would wipe this text, as the change to tab 1 does below, so its
    // survival shows that the second click did nothing.
    s->form.number().text = "typed";
    s->tabclick(2);
    EXPECT_EQ(s->form.number().text, "typed");
    EXPECT_EQ(s->form.Combo2.items, genres);  // loaded once, not twice
    s->tabclick(1);
    EXPECT_EQ(s->form.caption, "   光盘管理---------光盘查询");
    EXPECT_EQ(t.shared.curop, "光盘查询");
    EXPECT_EQ(s->form.number().text, "");
    EXPECT_TRUE(s->form.number().locked);
    // The lists loaded in add mode stay in query mode.
    EXPECT_EQ(s->form.Combo4.items, languages);
}

TEST_F(catalogue, without_the_database_file_the_screen_opens_with_empty_lists_and_no_message) {
    RENTORA_FILE_ONLY(t);
    std::filesystem::remove(t.db().file());
    for (const char* op : {"添加光盘", "修改光盘"}) {
        auto s = open(op);
        EXPECT_TRUE(s->form.Combo2.items.empty());
        EXPECT_EQ(s->form.price().text, "");
        EXPECT_FALSE(s->link().isopen());
        EXPECT_EQ(s->form.Combo1.visible, true);
    }
    EXPECT_TRUE(t.msg.shown.empty());
}

TEST_F(catalogue, an_empty_list_table_offers_nothing_and_null_prices_stay_empty) {
    t.exec("delete from 影片格式");
    // One of the two default prices is nulled: price() must stay empty while rent() still gets its
    // 5, and the emptied format table must not stop the genres from loading.
    t.exec("update 自定义 set 购买价格 = null");
    auto s = open("添加光盘");
    EXPECT_TRUE(s->form.Combo3.items.empty());
    EXPECT_EQ(s->form.Combo2.items, genres);
    EXPECT_EQ(s->form.price().text, "");
    EXPECT_EQ(s->form.rent().text, "5");
}

}  // namespace
