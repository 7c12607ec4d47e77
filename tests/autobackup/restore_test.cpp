// A folder of dated copies offered for restore, and the [backup] setting itself.
#include "autobackup/autocopy.h"
#include "autobackup/restorepick.h"
#include "fixture.h"
#include "shell/backup.h"
#include "shell/restorecheck.h"

namespace rentora::testing {
namespace {

// Takes the entry the test names, after noting what was offered.
struct scriptedchoice : choiceport {
    // Position in the offered list, counted from 0; empty stands for a person who closes the list
    // without choosing.
    std::optional<std::size_t> answer;
    std::vector<std::string> offered;
    // Gives the scripted answer whatever is offered; the list is kept so that the test can compare
    // its wording and order afterwards.
    std::optional<std::size_t> choose(const std::string&, const std::vector<std::string>& items) override {
        offered = items;
        return answer;
    }
};

// The database grows between the copies, so the number of films tells which state was restored: 2
// in the first copy, 3 in the second, 4 in cd.mdb by the time of the restore.
TEST_F(autobackups, a_folder_of_dated_copies_lists_them_newest_first_and_restores_the_one_chosen) {
    RENTORA_FILE_ONLY(work);
    backupsettings s;
    s.folder = stick.path().string();
    ASSERT_TRUE(make_dated_copy(work.db(), s, "20261220-090000").made);
    work.addfilm("003", "影片丙");
    ASSERT_TRUE(make_dated_copy(work.db(), s, "20261221-090000").made);
    // The latest date on a file that is no database: it must still be listed, in first place and
    // with the reason, rather than be left out or spoil the list.
    std::ofstream(stick.path() / "cd.mdb.20261222-090000") << "not a database at all, but long enough for a salt";
    // In none of the copies, so a restore that changed nothing would leave 4 films and fail the
    // count below.
    work.addfilm("004", "影片丁");
    scriptedchoice choices;
    // The third entry, the oldest copy. Picking neither the first nor the newest usable one shows
    // that the choice itself is followed.
    choices.answer = 2;
    work.folders.answers = {stick.path().string()};
    auto source = choose_restore_source(work.ctx(), choices, checker_beside_program());
    EXPECT_EQ(choices.offered,
              (std::vector<std::string>{"2026-12-22 09:00:00　不能使用（所选的 cd.mdb 不是本系统的数据库文件）",
                                        "2026-12-21 09:00:00　3 部影片（未检查）",
                                        "2026-12-20 09:00:00　2 部影片（未检查）"}));
    ASSERT_TRUE(source.has_value());
    scriptedfolders chosen;
    // The restore asks for a folder as it would ask a person, so the chosen source is handed over
    // as the answer to that question, through a context that shares the same database and
    // messages.
    chosen.answers = {source->where().string()};
    context c{work.db(), work.shared, work.msg, work.clock, chosen};
    ASSERT_TRUE(dbcopy(c).restore()) << work.msg.last();
    EXPECT_EQ(work.count("影片资料"), 2);
    // The copies are as they were, and nothing private is left beside cd.mdb once the source is gone.
    EXPECT_EQ(filmsof(stick.path() / "cd.mdb.20261220-090000"), films);
    // Released only after the restore has read from where(); letting go of the source is what
    // clears its private files from the program's folder.
    source.reset();
    for (const auto& n : names(work.folder())) EXPECT_NE(n.front(), '.') << n;
}

TEST_F(autobackups, an_unusable_copy_chosen_or_a_declined_list_restores_nothing) {
    RENTORA_FILE_ONLY(work);
    std::ofstream(stick.path() / "cd.mdb.20261222-090000") << "not a database at all, but long enough for a salt";
    scriptedchoice choices;
    // The single entry offered, which is the unusable one: it can be picked, but the pick ends in
    // a message and no source.
    choices.answer = 0;
    // Two answers for the two calls that follow, one taken by each.
    work.folders.answers = {stick.path().string(), stick.path().string()};
    EXPECT_FALSE(choose_restore_source(work.ctx(), choices, checker_beside_program()).has_value());
    EXPECT_EQ(work.msg.last(),
              "恢复数据库失败：这份副本不能使用（所选的 cd.mdb 不是本系统的数据库文件），当前的数据库没有改变！！！");
    choices.answer.reset();
    // Without this the message of the first call would still be there, and the check that
    // declining is silent would fail.
    work.msg.clear();
    EXPECT_FALSE(choose_restore_source(work.ctx(), choices, checker_beside_program()).has_value());
    EXPECT_TRUE(work.msg.shown.empty());
    // A folder with a cd.mdb goes to the restore as it is, with no list.
    std::ofstream(stick.path() / "cd.mdb") << "x";
    // The list from the calls above is still held here; it must be emptied to prove that this call
    // offers none.
    choices.offered.clear();
    work.folders.answers = {stick.path().string()};
    const auto plain = choose_restore_source(work.ctx(), choices, checker_beside_program());
    ASSERT_TRUE(plain.has_value());
    // The folder itself, not a private one. One byte "x" is enough to get here, so the content of
    // a plain cd.mdb is not judged at this step.
    EXPECT_EQ(plain->where(), stick.path());
    EXPECT_TRUE(choices.offered.empty());
}

TEST(backupsetting, is_read_as_written_and_leaves_the_rest_of_rentora_ini_alone) {
    tempfolder f;
    // The password lives in the same rentora.ini, so it shows whether writing or removing the
    // [backup] section harms the other settings.
    write_db_password(f.path(), "pw1");
    EXPECT_FALSE(read_backup_settings(f.path()).has_value());
    backupsettings s;
    s.folder = "/media/usb/rentora";
    s.keep = 7;
    s.atstart = false;
    s.atexit = true;
    write_backup_settings(f.path(), s);
    EXPECT_EQ(read_backup_settings(f.path()), s);
    EXPECT_EQ(file_db_password(f.path()), "pw1");
    write_backup_settings(f.path(), std::nullopt);
    EXPECT_FALSE(read_backup_settings(f.path()).has_value());
    EXPECT_EQ(file_db_password(f.path()), "pw1");
    // As a person may write it by hand.
    const auto bad = [](const std::string& keep) {
        return "rentora.ini 的 [backup] 中 keep=" + keep + " 不对：保留的份数应是 1 到 1000 之间的整数";
    };
    // Expected values in order: folder, keep, at start, at exit, fault. A refused count leaves
    // keep at 14 with the reason in the fault, and a missing `when` means at start. An empty
    // `when` or no folder means no automatic backup at all.
    const std::pair<const char*, std::optional<backupsettings>> cases[] = {
        {"[backup]\nfolder=/m\nkeep=3\n", backupsettings{"/m", 3, true, false, ""}},
        {"[backup]\nfolder=/m\nkeep=1000\n", backupsettings{"/m", 1000, true, false, ""}},
        // A count that is none is said, never read as another count.
        {"[backup]\nfolder=/m\nkeep=none\n", backupsettings{"/m", 14, true, false, bad("none")}},
        {"[backup]\nfolder=/m\nkeep=0\n", backupsettings{"/m", 14, true, false, bad("0")}},
        {"[backup]\nfolder=/m\nkeep=-1\n", backupsettings{"/m", 14, true, false, bad("-1")}},
        {"[backup]\nfolder=/m\nkeep=\n", backupsettings{"/m", 14, true, false, bad("")}},
        {"[backup]\nfolder=/m\nkeep=1001\n", backupsettings{"/m", 14, true, false, bad("1001")}},
        {"[backup]\nfolder=/m\nkeep=99999\nwhen=exit\n", backupsettings{"/m", 14, false, true, bad("99999")}},
        {"[backup]\nfolder=/m\nwhen=start, exit\n", backupsettings{"/m", 14, true, true, ""}},
        {"[backup]\nfolder=/m\nwhen=\n", std::nullopt},
        {"[backup]\nkeep=3\n", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Replaces the whole file, so nothing of the case before, such as its `when`, can leak
        // into this one.
        std::ofstream(settings_file(f.path())) << text;
        EXPECT_EQ(read_backup_settings(f.path()), expected) << text;
    }
}

}  // namespace
}  // namespace rentora::testing
