// When the automatic copies are made, how many stay, and what each holds.
#include "autobackup/state.h"
#include "fixture.h"

namespace rentora::testing {
namespace {

TEST_F(autobackups, the_first_start_of_each_day_makes_one_copy_and_keep_limits_them) {
    RENTORA_FILE_ONLY(work);
    set(2, true, false);
    EXPECT_EQ(session("2026-12-20", "09:00:00"), "");
    EXPECT_EQ(copies(), std::vector<std::string>{"cd.mdb.20261220-090000"});
    EXPECT_EQ(last, "上次自动备份：2026-12-20 09:00（副本已逐页核对）");
    session("2026-12-20", "14:00:00");  // the same day: none
    work.addfilm("003", "影片丙");
    session("2026-12-21", "09:05:00");
    session("2026-12-22", "08:30:00");
    EXPECT_EQ(copies(), (std::vector<std::string>{"cd.mdb.20261222-083000", "cd.mdb.20261221-090500"}));
    for (const auto& c : dated_copies(stick.path())) {
        EXPECT_EQ(filmsof(c.file), (std::vector<std::string>{"影片甲", "影片乙", "影片丙"})) << c.file;
        EXPECT_EQ(fs::status(c.file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    // Nothing of a copy's making is left behind, here or beside cd.mdb.
    EXPECT_EQ(names(stick.path()), (std::vector<std::string>{"cd.mdb.20261221-090500", "cd.mdb.20261222-083000"}));
    for (const auto& n : names(work.folder())) EXPECT_NE(n.front(), '.') << n;
}

TEST_F(autobackups, the_exit_copy_is_made_at_every_end_and_only_when_set) {
    RENTORA_FILE_ONLY(work);
    set(14, false, true);
    session("2026-12-20", "09:00:00");
    session("2026-12-20", "18:00:00");
    EXPECT_EQ(copies(), (std::vector<std::string>{"cd.mdb.20261220-180000", "cd.mdb.20261220-090000"}));
    set(14, true, true);
    session("2026-12-21", "09:00:00");  // one at the start, one at the end of the same second
    EXPECT_EQ(copies().front(), "cd.mdb.20261221-090000-2");
    EXPECT_EQ(copies().size(), 4u);
    for (const auto& c : dated_copies(stick.path())) EXPECT_EQ(filmsof(c.file), films) << c.file;
    write_backup_settings(work.folder(), std::nullopt);
    session("2026-12-22", "09:00:00");
    EXPECT_EQ(copies().size(), 4u);
    EXPECT_EQ(last, "");
}

TEST_F(autobackups, a_failure_is_said_in_the_status_bar_then_once_at_the_next_start) {
    RENTORA_FILE_ONLY(work);
    const fs::path gone = stick.path() / "unplugged";
    set(14, true, false, gone);
    EXPECT_EQ(session("2026-12-20", "09:00:00"), "");
    const std::string why = "备份文件夹 " + gone.string() + " 不存在（U 盘或移动硬盘没有接好？）";
    EXPECT_EQ(last, "自动备份失败：" + why);
    EXPECT_FALSE(fs::exists(gone));  // never made on the program's disc
    // The next start says it once, and tries again: the day has no good copy yet.
    EXPECT_EQ(session("2026-12-20", "10:00:00"), "上次自动备份失败：" + why);
    EXPECT_EQ(session("2026-12-20", "11:00:00"), "上次自动备份失败：" + why);  // a new failure, said anew
    fs::create_directory(gone);
    EXPECT_EQ(session("2026-12-20", "12:00:00"), "上次自动备份失败：" + why);
    EXPECT_EQ(dated_copies(gone).size(), 1u);
    EXPECT_EQ(last, "上次自动备份：2026-12-20 12:00（副本已逐页核对）");
    EXPECT_EQ(read_backup_state(work.folder()).failed, "");
    EXPECT_EQ(session("2026-12-20", "13:00:00"), "");
    EXPECT_EQ(dated_copies(gone).size(), 1u);
}

}  // namespace
}  // namespace rentora::testing
