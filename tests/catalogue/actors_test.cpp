#include "fixture.h"

using namespace rentora;
using rentora::testing::catalogue;

namespace {

using strings = std::vector<std::string>;

TEST_F(catalogue, enter_appends_the_edit_line_as_it_is_and_selects_it) {
    auto s = open("添加光盘");
    auto& c = s->form.Combo1;
    c.text = "张曼玉";
    s->combo1_keydown(13);
    s->combo1_keydown(13);  // a repeated name is appended again
    EXPECT_TRUE(s->form.selectline);
    EXPECT_EQ(c.text, "张曼玉");  // the edit line is not emptied
    c.text = "";
    s->combo1_keydown(13);  // an empty line gives an empty entry
    c.text = "梁朝伟";
    s->combo1_keydown(65);  // any other key appends nothing
    EXPECT_EQ(c.items, (strings{"张曼玉", "张曼玉", ""}));
    EXPECT_TRUE(t.msg.shown.empty());
}

TEST_F(catalogue, a_chosen_entry_opens_the_removal_menu_and_dele_removes_only_it) {
    auto s = open("修改光盘");
    auto& c = s->form.Combo1;
    c.items = {"甲", "乙", "丙"};
    s->dele_click();  // nothing chosen: nothing removed
    EXPECT_EQ(c.items.size(), 3u);

    s->combo1_click(1);
    EXPECT_EQ(s->form.popup, cdmform::menu::list);
    s->form.popup = cdmform::menu::none;  // dismissed without a choice
    EXPECT_EQ(c.items, (strings{"甲", "乙", "丙"}));

    s->combo1_click(1);
    s->dele_click();
    EXPECT_EQ(c.items, (strings{"甲", "丙"}));
    s->dele_click();  // the choice went with the entry
    EXPECT_EQ(c.items, (strings{"甲", "丙"}));
    // Removal is kept in the list only; the database is written by the commit.
    EXPECT_EQ(t.count("演员"), 3);
}

TEST_F(catalogue, the_number_fields_take_only_the_digits_0_to_9_and_say_so_for_every_other_character) {
    struct keycase {
        char32_t key;
        bool digit;
    };
    const keycase keys[] = {
        {U'0', true}, {U'7', true}, {U'9', true}, {U'a', false}, {U'.', false},  {U'-', false},
        {8, false},   {13, false},  {27, false},  {22, false},   {U'年', false}, {U'５', false},
    };
    for (const char* op : {"添加光盘", "光盘查询"}) {  // read-only fields say it too
        auto s = open(op);
        for (int i = 0; i < 9; ++i) {
            for (const auto& k : keys) {
                t.msg.clear();
                const bool numberfield = i >= 3 && i <= 7;
                const bool taken = s->txtinfo_keypress(i, k.key);
                EXPECT_EQ(taken, !numberfield || k.digit) << op << " field " << i << " key " << int(k.key);
                if (taken) {
                    EXPECT_TRUE(t.msg.shown.empty());
                } else {
                    ASSERT_EQ(t.msg.shown.size(), 1u);
                    EXPECT_EQ(t.msg.shown[0], std::make_pair(std::string("请输入数字！！！"), icon::information));
                }
            }
        }
    }
}

TEST_F(catalogue, a_click_anywhere_on_the_grid_the_header_included_opens_the_grid_menu_on_that_cell) {
    auto s = open("光盘查询");
    s->grid_click(0, 3, 0);
    EXPECT_EQ(s->form.popup, cdmform::menu::modimsf);
    EXPECT_EQ(s->form.gridcol, 3);
    s->grid_click(2, 1, 4);
    EXPECT_EQ(s->form.gridrow, 2);
    EXPECT_EQ(s->form.gridend, 4);
}

}  // namespace
