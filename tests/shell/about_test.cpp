#include <gtest/gtest.h>

#include "shell/mainwindesk.h"
#include "shell/splash.h"
#include "testdb.h"

namespace rentora {
namespace {

using testing::testdb;

// Opens the About screen as the view does: the splash logic on a timer that
// ticks only when told, counting the ticks until it closes itself.
struct aboutopener : openerport {
    void open(screen s) override {
        opened.push_back(s);
        if (s != screen::about) return;
        bool closed = false;
        about.start([&] { closed = true; });
        EXPECT_EQ(about.counter(), 0);
        int ticks = 0;
        while (!closed && ticks < 10) {
            timer.fire();
            ++ticks;
        }
        EXPECT_FALSE(timer.running);
        closedafter.push_back(ticks);
    }
    void quit() override { ++quits; }
    bool relogin() override { return false; }

    testing::manualticker timer;
    loaddesk about{timer};
    std::vector<screen> opened;
    std::vector<int> closedafter;
    int quits = 0;
};

// Everything the About screen must leave as it was.
std::vector<std::string> state(mainwindesk& win, const session& shared) {
    const counterform& c = win.counter;
    std::vector<std::string> out = {shared.curop,  shared.curadmin,
                                    win.status,    std::to_string(win.tab()),
                                    c.Label1.text, c.Label2.visible ? "shown" : "hidden",
                                    c.Text1.text,  std::to_string(c.lstinfo.selected)};
    for (const auto& f : c.txtselect) out.push_back(f.text);
    for (const auto& f : c.txtinfo) out.push_back(f.text);
    out.insert(out.end(), c.lstinfo.items.begin(), c.lstinfo.items.end());
    return out;
}

TEST(about, it_shows_for_three_ticks_each_time_and_changes_nothing) {
    testdb t;
    t.logon(testdb::admin);
    aboutopener opener;
    mainwindesk win(t.ctx(), opener);
    win.loaded();
    win.tabclick(3);
    t.shared.curop = "光盘查询";  // as a catalogue opened from the toolbar leaves it
    auto& c = win.counter;
    c.txtselect = {control{"影片甲"}, control{"客户甲"}};
    c.txtinfo[0].text = "001";
    c.txtinfo[1].text = "影片甲";
    c.Text1.text = "2026/12/01";
    c.lstinfo.items = {"演员甲", "演员乙"};
    c.lstinfo.selected = 1;
    const auto before = state(win, t.shared);

    for (command cmd : {command::about, command::tbabout, command::about, command::tbabout}) win.run(cmd);

    EXPECT_EQ(opener.closedafter, (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(opener.opened, std::vector<screen>(4, screen::about));  // the login does not come back
    EXPECT_EQ(opener.timer.interval, 1000);
    EXPECT_EQ(state(win, t.shared), before);
    EXPECT_TRUE(t.msg.shown.empty());
}

}  // namespace
}  // namespace rentora
