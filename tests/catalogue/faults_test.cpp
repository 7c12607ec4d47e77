/*
 * Puts the writing actions of the catalogue screen (add, modify, delete and the grid's delete)
 * through faultrun. expect_whole sets the mode, opens a new desk on the context it is handed and
 * passes that desk to the action, which fills the form and commits. The totals are checked after
 * the runs.
 */
#include "faultvfs.h"
#include "fixture.h"

using namespace rentora;
using rentora::testing::catalogue;
using rentora::testing::testdb;

namespace {

// Each write action of the screen, run under a failing write at every point:
// it leaves the file as before or as after, never in between.
void expect_whole(testdb& t, const std::string& op, const std::function<void(cdmdesk&)>& act) {
    const auto r = rentora::testing::faultrun(t, [&](context& ctx) {
        // The mode has to be set before load, in the same order as the fixture's open.
        ctx.shared.curop = op;
        cdmdesk s(ctx);
        s.load();
        act(s);
        EXPECT_FALSE(s.link().isopen());
    });
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_GT(r.before, 0);
    EXPECT_EQ(r.after, 1);
}

TEST_F(catalogue, every_write_is_all_or_nothing) {
    SCOPED_TRACE("add");
    expect_whole(t, "添加光盘", [](cdmdesk& s) {
        // The number and the name get values of their own; 1 is valid in the text fields and in
        // the number fields alike.
        for (int i = 0; i < 9; ++i) s.form.txtinfo[i].text = i == 0 ? "F9" : i == 1 ? "活着" : "1";
        s.form.Combo1.items = {"葛优", "巩俐"};
        s.qd_click();
    });
    SCOPED_TRACE("modify");
    expect_whole(t, "修改光盘", [](cdmdesk& s) {
        catalogue::search(s, "影片编号", "F1");
        s.form.director().text = "张艺谋";
        s.form.Combo1.items = {"李连杰", "梁朝伟", "张曼玉"};
        s.qd_click();
    });
    SCOPED_TRACE("delete");
    expect_whole(t, "删除光盘", [](cdmdesk& s) {
        catalogue::search(s, "影片编号", "F1");
        s.qd_click();
    });
    SCOPED_TRACE("grid delete");
    expect_whole(t, "光盘查询", [](cdmdesk& s) {
        catalogue::search(s, "导演", "导演甲");
        // Row 1 is the first film below the header, and delecd_click acts on the row chosen here.
        s.grid_click(1, 0, 1);
        s.delecd_click();
    });
}

}  // namespace
