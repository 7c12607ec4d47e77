// What a backup leaves in its folder: the copy just made always, every copy
// the program made up to `keep`, and nothing else touched (files planted
// under dated names, another machine's copy in progress, folders); a setting
// the screen would refuse makes nothing at all.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "autobackup/autocopy.h"
#include "autobackup/state.h"
#include "fixture.h"

namespace rentora::testing {
namespace {

// The number of a process that has ended: a copy it left is a dead run's.
pid_t deadpid() {
    // Forks a child that ends at once, then reaps it with waitpid. Until it is reaped, an ended
    // child still holds its number as a zombie, and a check for a live process would find it.
    const pid_t pid = ::fork();
    // _exit rather than exit: the child is a copy of the test program, and exit would run its exit
    // handlers and flush its buffered output a second time.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// the next step looks at it. A file already there is emptied first.
void put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// One backup a case asks for. With `keep` left out, as in {"20261219-090000"}, the run keeps 2
// copies.
struct folderrun {
    std::string stamp;  // the clock's idea of now, as the copy is named
    int keep = 2;
};

// A row of the table below: `before` sets the scene, `last` is the run under test, and `after` is
// what the stick must then hold, dot files and folders included.
struct foldercase {
    const char* what;
    // Runs before the last backup, with the stick and the working folder; may make earlier backups.
    std::function<void(const fs::path& stick, const fs::path& work,
                       const std::function<void(const folderrun&)>& backup)>
        before;
    folderrun last;
    std::vector<std::string> after;  // the stick's names after the last run
    std::string refused = {};        // the last run's reason; empty when it makes its copy
};

TEST(backupfolder, holds_the_new_copy_and_the_newest_made_and_nothing_else_is_touched) {
    // Taken once for the whole table, since both the planted names and the expected names are
    // built from this number.
    const std::string dead = std::to_string(deadpid());
    const std::string mine = partialtag(), othermachine = ".cd.mdb.auto-elsewhere-";
    // Plants a true copy of the database that backup_and_record did not make. It has the right
    // name and content, so only the program's own record can tell it from a made copy.
    const auto real = [](const fs::path& work, const fs::path& to) { fs::copy_file(work / "cd.mdb", to); };
    const foldercase cases[] = {
        {"copies named for a later day by another machine stay, and so does the new one",
         [&](const fs::path& stick, const fs::path& work, const auto& backup) {
             // With keep 2 the made copies are 20261219 and 20261220, and both stay. Were the
             // planted ones counted by their dates, the two of 2027 would fill the count and push
             // out the copy just made.
             backup({"20261219-090000"});
             real(work, stick / "cd.mdb.20270104-020228");
             real(work, stick / "cd.mdb.20270105-020228");
         },
         {"20261220-090000"},
         {"cd.mdb.20261219-090000", "cd.mdb.20261220-090000", "cd.mdb.20270104-020228", "cd.mdb.20270105-020228"}},
        {"copies made while the clock was ahead are the oldest made, and go first",
         [&](const fs::path&, const fs::path&, const auto& backup) {
             // Three copies are made with keep 2, so the first made, 20270104, goes, although its
             // name is later than 20261220. Age is the order of making, not the date in the name.
             backup({"20270104-020228"});
             backup({"20270105-020228"});
         },
         {"20261220-090000"},
         {"cd.mdb.20261220-090000", "cd.mdb.20270105-020228"}},
        {"keep 1 keeps the copy just made",
         [&](const fs::path&, const fs::path&, const auto& backup) {
             // By name the new 20261220 is older than 20270104. Going by names would delete the
             // very copy this run made.
             backup({"20270104-020228", 1});
         },
         {"20261220-090000", 1},
         {"cd.mdb.20261220-090000"}},
        {"empty and text files under dated names, a month 00 among them, stay",
         [&](const fs::path& stick, const fs::path&, const auto& backup) {
             // Three planted files and three made copies: with keep 2 only 20261218, the oldest
             // made, goes. The planted files neither count towards `keep` nor are deleted.
             put(stick / "cd.mdb.20261201-000000", "");
             put(stick / "cd.mdb.20261202-000000", "not a copy");
             put(stick / "cd.mdb.20260001-120000", "month 00");
             backup({"20261218-090000"});
             backup({"20261219-090000"});
         },
         {"20261220-090000"},
         {"cd.mdb.20260001-120000", "cd.mdb.20261201-000000", "cd.mdb.20261202-000000", "cd.mdb.20261219-090000",
          "cd.mdb.20261220-090000"}},
        {"a copy the program made but replaced since by another file stays",
         [&](const fs::path& stick, const fs::path&, const auto& backup) {
             backup({"20261218-090000"});
             // Same name, other content: a name in the record is not enough to delete by. 20261218
             // would be the third made copy and due to go, but it now holds someone's own file.
             fs::remove(stick / "cd.mdb.20261218-090000");
             put(stick / "cd.mdb.20261218-090000", "someone's own file");
             backup({"20261219-090000"});
         },
         {"20261220-090000"},
         {"cd.mdb.20261218-090000", "cd.mdb.20261219-090000", "cd.mdb.20261220-090000"}},
        {"a dead run's part on this machine goes; a folder, another machine's part and a live run's stay",
         [&](const fs::path& stick, const fs::path&, const auto&) {
             // A folder stays even with something in it, and the one named below with the dead
             // run's number stays too: the cleaning takes files, not folders.
             fs::create_directories(stick / ".cd.mdb.auto-keepme" / "sub");
             put(stick / ".cd.mdb.auto-keepme" / "sub" / "file", "x");
             put(stick / (mine + dead + "-0"), "a dead run's part");
             // SQLite names a rollback journal after its database with "-journal" added, so a part
             // and its journal have to go together.
             put(stick / (mine + dead + "-0-journal"), "its journal");
             fs::create_directory(stick / (mine + dead + "-1"));
             // The same dead number under another machine's tag. A process number means something
             // on its own machine alone, so this part may still be in use there.
             put(stick / (othermachine + dead + "-0"), "another machine's copy in progress");
             // The parent of the test is a process that is running, so its number stands for a
             // live run.
             put(stick / (mine + std::to_string(::getppid()) + "-0"), "a live run's part");
         },
         {"20261220-090000"},
         {".cd.mdb.auto-elsewhere-" + dead + "-0", ".cd.mdb.auto-keepme", mine + dead + "-1",
          mine + std::to_string(::getppid()) + "-0", "cd.mdb.20261220-090000"}},
        {"autobackup.state as a folder: nothing is made",
         [&](const fs::path&, const fs::path& work, const auto&) { fs::create_directory(work / "autobackup.state"); },
         {"20261220-090000"},
         {},
         "程序文件夹中的 autobackup.state 是文件夹，自动备份的记录无法写入"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testdb work;
        RENTORA_FILE_ONLY(work);
        work.addfilm("001", "影片甲");
        tempfolder stick;
        // Turns the stamp into the moment to record: "20261220-090000" gives
        // "2026-12-20T09:00:00". Position 8 is the dash, hence the jump from 6 to 9.
        const auto backup = [&](const folderrun& r) {
            backupsettings s;
            s.folder = stick.path().string();
            s.keep = r.keep;
            const std::string moment = r.stamp.substr(0, 4) + "-" + r.stamp.substr(4, 2) + "-" + r.stamp.substr(6, 2) +
                                       "T" + r.stamp.substr(9, 2) + ":" + r.stamp.substr(11, 2) + ":" +
                                       r.stamp.substr(13, 2);
            return backup_and_record(work.db(), s, r.stamp, moment);
        };
        // The lambda returns void because ASSERT_TRUE needs that. A failure there leaves the
        // lambda, not the test, so the case still runs on and reports.
        c.before(stick.path(), work.folder(), [&](const folderrun& r) { ASSERT_TRUE(backup(r).made); });
        const copyoutcome done = backup(c.last);
        EXPECT_EQ(done.reason, c.refused);
        EXPECT_EQ(done.made, c.refused.empty());
        std::vector<std::string> after = c.after;
        // Some names hold process numbers and this machine's tag, so their order is known only at
        // run time and the lists cannot be written sorted.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(names(stick.path()), after);
        if (done.made) {
            // The outcome, the copy's content and the record must agree: the path returned is the
            // stamped name, the file opens with its one film, and lastcopy names the same file.
            EXPECT_EQ(done.copy, stick.path() / ("cd.mdb." + c.last.stamp));
            EXPECT_EQ(filmsof(done.copy), std::vector<std::string>{"影片甲"});
            EXPECT_EQ(read_backup_state(work.folder()).lastcopy, done.copy.string());
        }
    }
}

// The rules of the screen, for a setting written into rentora.ini by hand or
// given to the tool: each is said, and nothing is made or noted.
TEST(backupfolder, a_setting_the_screen_refuses_makes_nothing_and_says_why) {
    // One database and one stick serve the whole table, so anything a refused case leaves behind
    // also fails the cases after it.
    testdb work;
    RENTORA_FILE_ONLY(work);
    tempfolder stick;
    const std::string keepwords = "保留的份数应是 1 到 1000 之间的整数";
    struct setting {
        std::string folder;
        // Text, not a number, so that "abc" and an empty value can be put into the file.
        std::string keep;  // as rentora.ini has it
        std::string refused;
    };
    const std::string s = stick.path().string();
    const setting cases[] = {
        {s, "0", "rentora.ini 的 [backup] 中 keep=0 不对：" + keepwords},
        {s, "-1", "rentora.ini 的 [backup] 中 keep=-1 不对：" + keepwords},
        {s, "abc", "rentora.ini 的 [backup] 中 keep=abc 不对：" + keepwords},
        {s, "", "rentora.ini 的 [backup] 中 keep= 不对：" + keepwords},
        {s, "1001", "rentora.ini 的 [backup] 中 keep=1001 不对：" + keepwords},
        {"stick", "2", "请选择备份文件夹的完整路径（stick）"},
        {s + "/../" + stick.path().filename().string(), "2",
         "备份文件夹的路径中不能有“.”或“..”（" + s + "/../" + stick.path().filename().string() + "）"},
        {work.folder().string(), "2", "备份文件夹不能是程序本身的文件夹（" + work.folder().string() + "）"},
        {work.folder().string() + "/", "2", "备份文件夹不能是程序本身的文件夹（" + work.folder().string() + "/）"},
        {s + "/a\tb", "2", "备份文件夹的名字中不能有控制字符（" + s + "/a\tb）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " keep=" + c.keep);
        std::ofstream(settings_file(work.folder())) << "[backup]\nfolder=" << c.folder << "\nkeep=" << c.keep << "\n";
        const auto read = read_backup_settings(work.folder());
        // Reading still yields a setting when the count is wrong; it is backup_and_record that
        // refuses and gives the reason.
        ASSERT_TRUE(read.has_value());
        const copyoutcome done = backup_and_record(work.db(), *read, "20261220-090000", "2026-12-20T09:00:00");
        EXPECT_FALSE(done.made);
        EXPECT_EQ(done.reason, c.refused);
        EXPECT_TRUE(fs::is_empty(stick.path()));
        // No good copy may be noted for a refused run, or the record would claim a backup that
        // does not exist.
        EXPECT_EQ(read_backup_state(work.folder()).lastgood, "");
    }
    // The same folder with a count the screen takes makes its copy.
    std::ofstream(settings_file(work.folder())) << "[backup]\nfolder=" << s << "\nkeep=1000\n";
    // Shows that the refusals came from the settings, not from the database or the stick. 1000 is
    // the highest count taken, next to the 1001 refused above.
    EXPECT_TRUE(
        backup_and_record(work.db(), *read_backup_settings(work.folder()), "20261220-090000", "2026-12-20T09:00:00")
            .made);
}

}  // namespace
}  // namespace rentora::testing
