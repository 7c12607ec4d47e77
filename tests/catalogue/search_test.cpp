/*
 * Drives the search row of the catalogue screen and checks where the result lands. A search by
 * number or name puts the first match into the film fields and its actors into the list of the
 * mode; a search by another column fills the grid, which is then shown in place of the fields.
 * Refused or fruitless searches give one message and keep the fields and the grid as they were.
 * The last test measures the memory held by a grid of 100000 films.
 */
#include <filesystem>

#include "fixture.h"

using namespace rentora;
using rentora::testing::catalogue;
using rentora::testing::hero;

namespace {

using strings = std::vector<std::string>;
const strings columns = {"影片编号", "影片名称", "时间长度", "导演",     "发行年度", "影片介绍",
                         "购买价格", "影片类型", "影片语言", "影片格式", "总数",     "出租价格"};

// Row 0 is the first film here, since the header is held apart in grid.header().
strings gridcolumn(const cdmdesk& s, int col) {
    strings out;
    for (std::size_t r = 0; r < s.form.grid.rows(); ++r) out.emplace_back(s.form.grid.cell(r, col));
    return out;
}

TEST_F(catalogue, number_and_name_load_the_first_film_and_its_actors_into_the_list_of_the_mode) {
    struct c {
        const char* op;
        const char* field;
        const char* value;
    };
    for (const auto& k :
         {c{"光盘查询", "影片编号", "f1"}, c{"删除光盘", "影片名称", "英雄"}, c{"修改光盘", "影片编号", "F1"}}) {
        SCOPED_TRACE(k.op);
        auto s = open(k.op);
        // Both lists are filled so that the test can tell which one the search wrote to: Combo1 in
        // modify mode, lstinfo in query and delete mode. The other must keep its old entry.
        s->form.lstinfo.items = {"old"};
        s->form.Combo1.items = {"old"};
        search(*s, k.field, k.value);
        EXPECT_EQ(fields(*s), hero);
        const bool modify = std::string(k.op) == "修改光盘";
        EXPECT_EQ((modify ? s->form.Combo1 : s->form.lstinfo).items, (strings{"乙", "甲"}));
        EXPECT_EQ((modify ? s->form.lstinfo : s->form.Combo1).items, strings{"old"});
        EXPECT_TRUE(s->form.Frame1.visible);
        EXPECT_FALSE(s->form.MSHFlexGrid1.visible);
        EXPECT_TRUE(t.msg.shown.empty());
        EXPECT_FALSE(s->link().isopen());
    }
    // The case of Latin letters is ignored, in names as in numbers.
    auto s = open("光盘查询");
    search(*s, "影片名称", "mATRIX");
    EXPECT_EQ(s->form.number().text, "F2");
    EXPECT_EQ(s->form.lstinfo.items, strings{"Keanu"});
}

TEST_F(catalogue, list_and_numeric_searches_fill_the_grid_with_every_column_in_table_order) {
    struct c {
        const char* field;
        const char* value;
        strings numbers;
    };
    const c cases[] = {
        {"导演", "导演甲", {"F1", "F2"}},
        {"影片语言", "英语", {"F3"}},  // typed, not offered, and still a list column
        {"总数", "0", {"F2"}},
        {"时间长度", "117.0", {"F3"}},  // numbers compare as numbers
        {"时间长度", " +90 ", {"F1", "F2"}},
        {"演员", "甲", {"F1"}},  // every film with the actor, as the actor pick list offers it
        {"演员", "keanu", {"F2"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.field);
        auto s = open("光盘查询");
        search(*s, k.field, k.value);
        EXPECT_EQ(s->form.grid.header(), columns);
        EXPECT_EQ(gridcolumn(*s, 0), k.numbers);
        EXPECT_TRUE(s->form.MSHFlexGrid1.visible);
        EXPECT_FALSE(s->form.Frame1.visible);
        EXPECT_TRUE(t.msg.shown.empty());
        // The grid holds a copy: the link is closed, and a tab change only hides it.
        EXPECT_FALSE(s->link().isopen());
        s->tabclick(4);
        EXPECT_FALSE(s->form.MSHFlexGrid1.visible);
        EXPECT_EQ(gridcolumn(*s, 0), k.numbers);
    }
    auto s = open("光盘查询");
    search(*s, "导演", "导演甲");
    // gridcell counts the header as row 0, so the first film is row 1 and Matrix is row 2. Columns
    // start at 0, which makes 5 影片介绍 and 10 总数.
    EXPECT_EQ(s->form.gridcell(1, 5), "介绍");
    EXPECT_EQ(s->form.gridcell(2, 1), "Matrix");
    EXPECT_EQ(s->form.gridcell(0, 10), "总数");
}

TEST_F(catalogue, refused_and_fruitless_searches_and_their_messages) {
    struct c {
        const char* field;
        const char* value;
        const char* message;
        icon kind;
    };
    // For the numeric column 总数, abc and 1e3 are refused as input, whereas 5 against the text
    // column 影片介绍 is accepted as a search and finds nothing. The icon differs accordingly.
    const c cases[] = {
        {"", "F1", "请输入查询条件！！！", icon::information},
        {"影片编号", "", "请输入查询条件！！！", icon::information},
        {"影片名称", "  ", "无此盘！！！", icon::question},  // blanks are searched for as they are
        {"影片名称", " 英雄", "无此盘！！！", icon::question},
        {"导演", "nobody", "无此盘！！！", icon::question},
        {"总数", "abc", "请输入数字！！！", icon::information},
        {"总数", "1e3", "请输入数字！！！", icon::information},
        {"片名", "5", "无此盘！！！", icon::question},           // no column of 影片资料
        {"影片介绍", "5", "无此盘！！！", icon::question},       // a number against text
        {"总数 = 5 or 1", "1", "无此盘！！！", icon::question},  // never becomes SQL
        {"影片编号\" = \"影片编号", "1", "无此盘！！！", icon::question},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.field) + "/" + k.value);
        auto s = open("光盘查询");
        search(*s, "影片编号", "F1");  // something to keep
        search(*s, "导演", "导演甲");  // and the grid in front
        // The two searches above are preparation; clearing here makes the single message counted
        // below belong to the search under test.
        t.msg.clear();
        search(*s, k.field, k.value);
        ASSERT_EQ(t.msg.shown.size(), 1u);
        EXPECT_EQ(t.msg.shown[0], std::make_pair(std::string(k.message), k.kind));
        EXPECT_EQ(fields(*s), hero);
        EXPECT_EQ(s->form.grid.rows(), 2u);
        // Only a number or name search brings the fields back to the front.
        const bool single = classify(k.field) == searchclass::single && k.value[0] != '\0';
        EXPECT_EQ(s->form.Frame1.visible, single);
        EXPECT_EQ(s->form.MSHFlexGrid1.visible, !single);
        EXPECT_FALSE(s->link().isopen());
    }
    EXPECT_EQ(t.count("影片资料"), 3);
}

TEST_F(catalogue, a_search_empties_the_actor_list_of_the_mode_and_does_nothing_in_add_mode) {
    auto s = open("光盘查询");
    s->form.lstinfo.items = {"old"};
    // The value is refused as not a number, yet the list is emptied all the same.
    search(*s, "总数", "abc");
    EXPECT_TRUE(s->form.lstinfo.items.empty());

    t.msg.clear();
    auto add = open("添加光盘");
    search(*add, "影片编号", "F1");
    EXPECT_EQ(add->form.number().text, "");
    EXPECT_TRUE(t.msg.shown.empty());
    // Add mode ignores a complete condition without a word, but an empty value still gets its
    // message, so that check comes before the one for the mode.
    search(*add, "影片编号", "");
    EXPECT_EQ(t.msg.last(), "请输入查询条件！！！");
}

TEST_F(catalogue, a_store_failure_is_told_and_the_screen_stays_usable) {
    RENTORA_FILE_ONLY(t);
    auto s = open("光盘查询");
    const auto file = t.db().file();
    // Renamed instead of removed, because the same data must come back to show that this screen
    // can search again without being reopened.
    std::filesystem::rename(file, file.string() + ".away");
    search(*s, "影片编号", "F1");
    EXPECT_EQ(t.msg.last(), "找不到数据库文件 cd.mdb！！！");
    EXPECT_FALSE(s->link().isopen());
    std::filesystem::rename(file.string() + ".away", file);
    search(*s, "影片编号", "F1");
    EXPECT_EQ(fields(*s), hero);
}

}  // namespace

namespace {

TEST(catalogue_grid, a_result_of_100k_films_is_read_on_demand_and_held_far_below_its_text) {
    rentora::testing::testdb t;
    // One counting query makes the films F1 to F100000, all with the format DVD, so that a single
    // search finds every one of them.
    t.exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
        "insert into 影片资料 (影片编号, 影片名称, 时间长度, 导演, 发行年度, 影片介绍, 购买价格, 影片类型, 影片语言, "
        "影片格式, 总数, 出租价格) select 'F' || i, '影片' || i, 90, '导演甲', 2001, '第' || i || '部影片的介绍', "
        "30, '动作', '国语', 'DVD', 5, 5 from n");
    t.shared.curop = "光盘查询";
    cdmdesk s(t.ctx());
    s.load();
    s.form.comsel.text = "影片格式";
    s.form.txtselect.text = "dvd";
    s.search_click();
    auto& g = s.form.grid;
    // Before findall() the count may still be partial, so more than zero is enough here; the exact
    // number is asked for afterwards.
    EXPECT_GT(g.rows(), 0u);
    g.findall();
    ASSERT_EQ(g.rows(), 100000u);
    // The sum of all cell sizes is the least that a plain copy of the texts would take; the grid
    // must report less than a quarter of it.
    std::size_t text = 0;
    for (std::size_t r = 0; r < g.rows(); ++r) {
        for (std::size_t c = 0; c < g.columns(); ++c) text += g.cell(r, c).size();
    }
    EXPECT_LT(g.bytes(), text / 4);
    // Any row, however far down, is the film found there, also for the grid's actions.
    EXPECT_EQ(s.form.gridcell(99999, 0), "F99999");
    // With the header as row 0, row 100000 is the last film, and each film checked here has the
    // number of its row.
    EXPECT_EQ(s.form.gridcell(100000, 1), "影片100000");
    EXPECT_EQ(s.form.gridcell(1, 5), "第1部影片的介绍");
}

}  // namespace
