/*
 * Tests the two actions on a row of the result grid: modicd_click loads its film for editing and
 * delecd_click deletes it. Both need a search that filled the grid and then a grid_click that
 * picks the row. They switch the shared mode curop and overwrite the search fields comsel and
 * txtselect; after a deletion the grid is filled again with the films that still match. The tests
 * follow the tables together with the mode, the tab and whether grid or fields are visible.
 */
#include "fixture.h"

using namespace rentora;
using rentora::testing::catalogue;
using rentora::testing::hero;
using rentora::testing::testdb;

namespace {

using strings = std::vector<std::string>;

// grid.rows() and grid.cell leave the header out, while grid_click and gridcell count it as row 0.
// The film at r here is therefore row r + 1 in a click.
strings numbers(const cdmdesk& s) {
    strings out;
    for (std::size_t r = 0; r < s.form.grid.rows(); ++r) out.emplace_back(s.form.grid.cell(r, 0));
    return out;
}

TEST_F(catalogue, modicd_switches_to_modify_mode_and_loads_the_film_of_the_clicked_row) {
    t.exec("update 影片资料 set 影片名称 = '  Alien ' where 影片编号 = 'F3'");
    // Gives all three films one director, so that the search lists F3 with its blanks in row 3
    // beside 英雄 in row 1.
    t.exec("update 影片资料 set 导演 = '导演甲'");
    auto s = open("光盘查询");
    search(*s, "导演", "导演甲");
    s->grid_click(1, 4, 1);  // the selection ends on the row of 英雄
    s->modicd_click();
    EXPECT_EQ(t.shared.curop, "修改光盘");
    EXPECT_EQ(s->form.tab, 3);
    EXPECT_EQ(fields(*s), hero);
    EXPECT_EQ(s->form.Combo1.items, (strings{"乙", "甲"}));
    EXPECT_EQ(s->form.Combo2.items.size(), 2u);  // the modify configuration ran
    EXPECT_FALSE(s->form.number().locked);
    EXPECT_EQ(s->form.txtselect.text, "英雄");
    EXPECT_EQ(s->form.comsel.text, "");
    EXPECT_TRUE(s->form.Frame1.visible);
    EXPECT_FALSE(s->form.MSHFlexGrid1.visible);
    EXPECT_EQ(s->form.grid.rows(), 3u);  // hidden, not cleared
    EXPECT_TRUE(t.msg.shown.empty());

    // The name is trimmed before the lookup, so a stored name with blanks is not found.
    s->grid_click(3, 0, 3);
    s->modicd_click();
    EXPECT_EQ(s->form.txtselect.text, "  Alien ");
    // The lookup that finds nothing is silent and leaves the fields of the film loaded before.
    EXPECT_EQ(fields(*s), hero);
    EXPECT_TRUE(t.msg.shown.empty());
    EXPECT_FALSE(s->link().isopen());
}

// Row 0 holds the column names. Taking one of them for a value would search or delete by it, so
// both actions must return before they touch the mode, the search fields or the grid.
TEST_F(catalogue, a_click_on_the_header_row_chooses_no_film_for_either_grid_action) {
    for (const char* from : {"光盘查询", "修改光盘", "删除光盘"}) {
        SCOPED_TRACE(from);
        auto s = open(from);
        search(*s, "导演", "导演甲");
        const int tab = s->form.tab;
        for (int col : {0, 1, 3}) {
            s->grid_click(0, col, 0);
            s->modicd_click();
            s->delecd_click();
            EXPECT_EQ(t.shared.curop, from);
            EXPECT_EQ(s->form.tab, tab);
            EXPECT_EQ(s->form.comsel.text, "导演");
            EXPECT_EQ(s->form.txtselect.text, "导演甲");
            EXPECT_EQ(fields(*s), strings(12, ""));
            EXPECT_TRUE(s->form.MSHFlexGrid1.visible);
            EXPECT_EQ(s->form.grid.rows(), 2u);
        }
        EXPECT_TRUE(t.msg.shown.empty());
        EXPECT_EQ(t.count("影片资料"), 3);
        EXPECT_EQ(t.count("演员"), 3);
    }
}

// The clicked cell supplies the next search, but the deletion is for that row's film alone: 导演甲 is
// also the director of F1, which stays. The grid remains in view only if the screen was already in
// 删除光盘; from the other two modes the switch brings the fields forward.
TEST_F(catalogue, delecd_deletes_the_clicked_rows_film_with_its_actors_and_refreshes_the_grid) {
    struct c {
        const char* from;
        int col;         // the clicked column of the second row, Matrix
        bool gridshown;  // afterwards
    };
    const c cases[] = {
        {"光盘查询", 3, false},  // 导演, a value the first row shares
        {"删除光盘", 3, true},
        {"删除光盘", 1, true},    // 影片名称
        {"修改光盘", 10, false},  // 总数
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.from) + " column " + std::to_string(k.col));
        // Each case deletes F2, so each needs a stocked database of its own.
        testdb fresh;
        rentora::testing::stockshop(fresh);
        fresh.shared.curop = k.from;
        cdmdesk s(fresh.ctx());
        s.load();
        search(s, "导演", "导演甲");
        ASSERT_EQ(numbers(s), (strings{"F1", "F2"}));
        // Column name and value are read before the deletion, because the row is gone from the
        // grid afterwards.
        const std::string field = s.form.gridcell(0, k.col);
        const std::string value = s.form.gridcell(2, k.col);
        s.grid_click(2, k.col, 2);
        s.delecd_click();
        EXPECT_EQ(fresh.msg.shown,
                  (std::vector<std::pair<std::string, icon>>{{"此光盘记录已成功删除！！！", icon::information}}));
        EXPECT_EQ(fresh.rows("select 影片编号 from 影片资料"), (strings{"F1", "F3"}));
        EXPECT_EQ(fresh.value("select count(*) from 演员 where 影片编号 = 'F2'"), "0");
        EXPECT_EQ(fresh.rows("select 演员 from 演员"), (strings{"乙", "甲"}));
        EXPECT_EQ(fresh.shared.curop, "删除光盘");
        EXPECT_EQ(s.form.tab, 4);
        EXPECT_EQ(s.form.comsel.text, field);
        EXPECT_EQ(s.form.txtselect.text, value);
        EXPECT_EQ(s.form.MSHFlexGrid1.visible, k.gridshown);
        EXPECT_EQ(s.form.Frame1.visible, !k.gridshown);
        EXPECT_FALSE(s.link().isopen());
    }
}

TEST_F(catalogue, delecd_refreshes_the_grid_with_the_films_that_still_match) {
    auto s = open("删除光盘");
    search(*s, "导演", "导演甲");
    // Row 1 is F1. The search is repeated with the clicked 导演甲, which F2 still matches and so
    // moves up to row 1.
    s->grid_click(1, 3, 1);
    s->delecd_click();
    EXPECT_EQ(numbers(*s), strings{"F2"});
    // Deleting the only match leaves the header row alone.
    s->grid_click(1, 0, 1);
    s->delecd_click();
    EXPECT_EQ(s->form.grid.rows(), 0u);
    // An empty result keeps its 12 columns, so the header can still be drawn.
    EXPECT_EQ(s->form.grid.columns(), 12u);
    EXPECT_EQ(t.rows("select 影片编号 from 影片资料"), strings{"F3"});

    // A cell that makes no search of its own, text in a number column, leaves
    // the films of the search that filled the grid.
    t.addfilm("F4", "活着", 1);
    t.addfilm("F5", "红高粱", 1);
    search(*s, "导演", "导演甲");
    s->grid_click(1, 5, 1);  // 影片介绍 of 活着
    s->delecd_click();
    EXPECT_EQ(t.msg.last(), "此光盘记录已成功删除！！！");
    // The grid follows the earlier search for 导演甲, which now finds F5 alone, although comsel
    // already names the clicked column.
    EXPECT_EQ(numbers(*s), strings{"F5"});
    EXPECT_EQ(s->form.comsel.text, "影片介绍");
}

TEST_F(catalogue, delecd_on_a_film_gone_since_the_search_deletes_nothing_and_shows_the_fields) {
    auto s = open("删除光盘");
    search(*s, "导演", "导演甲");
    t.exec("delete from 影片资料 where 影片编号 = 'F1'");
    s->grid_click(1, 1, 1);
    t.msg.clear();
    s->delecd_click();
    EXPECT_TRUE(t.msg.shown.empty());
    EXPECT_EQ(t.count("影片资料"), 2);
    // The actors of F1 stay too, since nothing is removed once the film itself is not found: two
    // of F1 and one of F2 make 3.
    EXPECT_EQ(t.count("演员"), 3);
    EXPECT_FALSE(s->form.MSHFlexGrid1.visible);
    EXPECT_TRUE(s->form.Frame1.visible);
    EXPECT_EQ(s->form.comsel.text, "影片名称");
    EXPECT_EQ(s->form.txtselect.text, "");  // the grid reads its rows when they are looked at: the row is empty now
}

TEST_F(catalogue, delecd_by_a_number_column_compares_numbers) {
    auto s = open("光盘查询");
    search(*s, "时间长度", "117");
    // Only Alien has the length 117, so it is row 1. Its stock of 3 also differs from the 5 and 0
    // of the other films.
    s->grid_click(1, 10, 1);  // 总数 3 of Alien
    s->delecd_click();
    EXPECT_EQ(t.msg.last(), "此光盘记录已成功删除！！！");
    EXPECT_EQ(t.value("select count(*) from 影片资料 where 影片编号 = 'F3'"), "0");
    EXPECT_EQ(s->form.comsel.text, "总数");
    EXPECT_EQ(s->form.txtselect.text, "3");
}

}  // namespace
