// When the automatic copies are made, how many stay, and what each holds.
#include <chrono>
#include <thread>

#include "autobackup/autocopy.h"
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

// What autobackup.state says after each kind of end: a cancelled copy is no
// failure (nothing went wrong, and no start should say so), a failure is said
// at one start only, and an exit copy stops when the person will not wait.
TEST_F(autobackups, a_cancel_is_no_failure_and_a_failure_is_said_at_one_start_only) {
    RENTORA_FILE_ONLY(work);
    set(14, true, false);
    session("2026-12-20", "09:00:00");
    const backupstate good = read_backup_state(work.folder());
    ASSERT_EQ(good.lastgood, "2026-12-20T09:00:00");
    // A cancel at any step of the copy: nothing made, nothing noted but what was there.
    for (int steps = 0; steps < 4; ++steps) {
        SCOPED_TRACE(steps);
        int asked = 0;
        backupsettings s = *read_backup_settings(work.folder());
        const copyoutcome done = backup_and_record(work.db(), s, "20261220-100000", "2026-12-20T10:00:00",
                                                   diskio::system(), [&] { return asked++ < steps; });
        EXPECT_FALSE(done.made);
        EXPECT_EQ(done.reason, "已经取消");
        const backupstate after = read_backup_state(work.folder());
        EXPECT_EQ(after.failed, "");
        EXPECT_EQ(after.lastgood, good.lastgood);
        EXPECT_EQ(after.made, good.made);
        EXPECT_EQ(names(stick.path()), std::vector<std::string>{"cd.mdb.20261220-090000"});
    }
    // A failure, then two starts of the same day that make no copy (the day has one): said at the first alone.
    backupsettings gone;
    gone.folder = (stick.path() / "unplugged").string();
    ASSERT_FALSE(backup_and_record(work.db(), gone, "20261220-110000", "2026-12-20T11:00:00").made);
    const std::string why = "上次自动备份失败：备份文件夹 " + gone.folder + " 不存在（U 盘或移动硬盘没有接好？）";
    EXPECT_EQ(session("2026-12-20", "12:00:00"), why);
    EXPECT_EQ(session("2026-12-20", "13:00:00"), "");
    EXPECT_EQ(session("2026-12-20", "14:00:00"), "");
    EXPECT_EQ(copies().size(), 1u);
}

TEST_F(autobackups, an_exit_copy_the_person_will_not_wait_for_stops_and_leaves_nothing) {
    RENTORA_FILE_ONLY(work);
    set(14, false, true);
    session("2026-12-20", "09:00:00");
    ASSERT_EQ(copies().size(), 1u);
    const backupstate before = read_backup_state(work.folder());
    // The copy's first write waits a little, so that the exit is still waiting on it when the person gives up.
    class slow : public diskio {
    public:
        ssize_t write(int fd, const void* b, std::size_t n) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return diskio::write(fd, b, n);
        }
    } io;
    work.clock.now = "20261220-180000";
    autobackupdesk desk(work.db(), work.clock, io);
    desk.atstart();
    int spins = 0;
    desk.atexit([&] {
        ++spins;
        return false;
    });
    EXPECT_GT(spins, 0);
    EXPECT_FALSE(desk.running());
    EXPECT_EQ(copies().size(), 1u);
    EXPECT_EQ(names(stick.path()), std::vector<std::string>{"cd.mdb.20261220-090000"});
    for (const auto& n : names(work.folder())) EXPECT_NE(n.front(), '.') << n;
    const backupstate after = read_backup_state(work.folder());
    EXPECT_EQ(after.failed, "");
    EXPECT_EQ(after.lastgood, before.lastgood);
}

}  // namespace
}  // namespace rentora::testing
