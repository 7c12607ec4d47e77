#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <thread>

#include "copyfixture.h"
#include "faultvfs.h"
#include "shell/backup.h"
#include "store/dblink.h"
#include "store/demo.h"
#include "store/schema.h"
#include "testdb.h"

namespace rentora {
namespace {

TEST(separator, the_chosen_path_ends_with_one_separator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"}, {"/media/usb", "/media/usb/"}, {"/media/usb/", "/media/usb/"}, {"", ""}};
    for (const auto& [picked, used] : cases) EXPECT_EQ(withseparator(picked), used) << picked;
}

TEST_F(backups, a_backup_and_a_restore_bring_the_rows_back) {
    ASSERT_TRUE(backup(target.path().string()));  // picked without its separator
    EXPECT_TRUE(work.msg.shown.empty());
    EXPECT_EQ(work.folders.titles, std::vector<std::string>{"请选择文件夹........"});
    EXPECT_EQ(slurp(target.path() / "cd.mdb"), slurp(work.db().file()));
    EXPECT_TRUE(hidden(target.path()).empty());

    work.exec("delete from 影片资料 where 影片编号 = '001'");
    work.addfilm("003", "影片丙");
    const std::string changed = slurp(work.db().file());

    ASSERT_TRUE(restore(target.path().string() + "/"));
    EXPECT_TRUE(work.msg.shown.empty());
    EXPECT_EQ(work.rows("select 影片名称 from 影片资料 order by 影片编号"),
              (std::vector<std::string>{"影片甲", "影片乙"}));
    EXPECT_TRUE(slurp(bak()) == changed);  // the replaced file, for undoing by hand
    EXPECT_TRUE(hidden(work.folder()).empty());

    // A later backup replaces the older one of the same name.
    work.addfilm("004", "影片丁");
    ASSERT_TRUE(backup(target.path().string()));
    EXPECT_EQ(rowsof(target.path() / "cd.mdb"), (std::vector<std::string>{"影片甲", "影片乙", "影片丁"}));
}

TEST_F(backups, a_senior_demoted_after_the_menu_neither_backs_up_nor_restores) {
    ASSERT_TRUE(backup(target.path().string()));
    const std::string kept = slurp(target.path() / "cd.mdb");
    work.addfilm("003", "影片丙");
    work.exec("update 管理员 set 级别 = '普通管理员' where rowid = ?", {dbvalue(work.shared.adminrow)});
    const std::string working = slurp(work.db().file());
    EXPECT_FALSE(backup(target.path().string()));
    EXPECT_EQ(work.msg.texts(), std::vector<std::string>{"对不起，您没有此权限！！！"});
    EXPECT_TRUE(slurp(target.path() / "cd.mdb") == kept);
    EXPECT_TRUE(hidden(target.path()).empty());
    work.msg.clear();
    EXPECT_FALSE(restore(target.path().string()));
    EXPECT_EQ(work.msg.texts(), std::vector<std::string>{"对不起，您没有此权限！！！"});
    EXPECT_TRUE(slurp(work.db().file()) == working);
    EXPECT_FALSE(fs::exists(bak()));
    EXPECT_TRUE(hidden(work.folder()).empty());
}

TEST_F(backups, the_next_action_after_a_restore_uses_the_restored_file_and_its_key) {
    testdb other(testdb::contents::nothing);
    init_database(other.db(), "别人", "pw");  // a file of its own, with a salt of its own
    other.addfilm("900", "别处的影片");
    dblink link(work.db());
    link.opendb("select * from 影片资料");  // the working file's key is known now
    link.closedb();
    const auto derived = work.db().derivations();

    ASSERT_TRUE(restore(other.folder().string()));
    link.opendb("select * from 影片资料");
    ASSERT_FALSE(link.myrec.eof());
    EXPECT_EQ(link.myrec.text("影片名称"), "别处的影片");
    link.closedb();
    EXPECT_EQ(work.db().derivations(), derived + 1);
}

TEST_F(backups, no_path_from_the_picker_does_nothing_and_says_nothing) {
    put(target.path() / "cd.mdb", "older backup");
    const std::string working = slurp(work.db().file());
    for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("")}) {
        for (bool isbackup : {true, false}) {
            work.folders.answers.push_back(answer);
            dbcopy copy(work.ctx());
            EXPECT_FALSE(isbackup ? copy.backup() : copy.restore());
        }
    }
    EXPECT_TRUE(work.msg.shown.empty());
    EXPECT_EQ(slurp(work.db().file()), working);
    EXPECT_EQ(slurp(target.path() / "cd.mdb"), "older backup");
    EXPECT_FALSE(fs::exists(bak()));
}

// Writes a cd.mdb with the given password that holds one table of its own.
void foreigndb(const fs::path& file, const char* password) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    if (password != nullptr) sqlite3_key(db, password, static_cast<int>(std::string_view(password).size()));
    EXPECT_EQ(sqlite3_exec(db, "create table 其他 (x); insert into 其他 values (1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(backups, a_restore_refuses_anything_but_a_database_of_ours_and_changes_nothing) {
    struct refusal {
        const char* what;
        std::function<void(const fs::path&)> make;  // makes the folder's content
        const char* told;
    };
    const refusal cases[] = {
        {"no cd.mdb", [](const fs::path&) {}, "所选文件夹中没有 cd.mdb 文件"},
        {"a folder named cd.mdb", [](const fs::path& d) { fs::create_directory(d / "cd.mdb"); },
         "所选文件夹中没有 cd.mdb 文件"},
        {"a text file", [](const fs::path& d) { put(d / "cd.mdb", "not a database"); },
         "所选的 cd.mdb 不是本系统的数据库文件"},
        {"another password",
         [](const fs::path& d) {
             store s(d, "zz", pwcost::minimum());
             create_database(s);
         },
         "所选的 cd.mdb 与本系统的数据库密码不符"},
        {"a plain SQLite file", [](const fs::path& d) { foreigndb(d / "cd.mdb", nullptr); },
         "所选的 cd.mdb 不是本系统的数据库文件"},
        {"our password, other tables", [](const fs::path& d) { foreigndb(d / "cd.mdb", testdb::dbpassword); },
         "所选的 cd.mdb 缺少本系统的数据表"},
        {"one of our tables missing",
         [](const fs::path& d) {
             store s(d, testdb::dbpassword, pwcost::minimum());
             create_database(s);
             s.connect()->execute("drop table 演员");
         },
         "所选的 cd.mdb 缺少本系统的数据表"},
        // Read by its name once, never waiting, never through a link, and never past its pages.
        {"a FIFO", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "cd.mdb").c_str(), 0600), 0); },
         "所选的 cd.mdb 不是普通的文件"},
        {"a link to /dev/zero", [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "cd.mdb"); },
         "所选的 cd.mdb 不是普通的文件"},
        {"a link swapped in for a sound file",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             store s(d / "real", testdb::dbpassword, pwcost::minimum());
             create_database(s);
             fs::create_symlink(d / "real" / "cd.mdb", d / "cd.mdb");
         },
         "所选的 cd.mdb 不是普通的文件"},
        {"a sound file with a sparse tail of 1 GB",
         [](const fs::path& d) {
             store s(d, testdb::dbpassword, pwcost::minimum());
             create_database(s);
             fs::resize_file(d / "cd.mdb", fs::file_size(d / "cd.mdb") + (1ULL << 30));
         },
         "所选的 cd.mdb 已经损坏（文件比数据库长）"},
    };
    const std::string working = slurp(work.db().file());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tempfolder from;
        c.make(from.path());
        work.msg.clear();
        EXPECT_FALSE(restore(from.path().string()));
        ASSERT_EQ(work.msg.shown.size(), 1u);
        EXPECT_EQ(work.msg.last(), std::string("恢复数据库失败：") + c.told + "，当前的数据库没有改变！！！");
        EXPECT_EQ(work.msg.shown[0].second, icon::information);
        EXPECT_EQ(slurp(work.db().file()), working);
        EXPECT_FALSE(fs::exists(bak()));
        EXPECT_TRUE(hidden(work.folder()).empty());
    }
}

TEST_F(backups, a_backup_into_a_folder_that_cannot_be_written_says_so) {
    // Permission bits do not stop root, so there a folder below a plain file serves.
    fs::path folder = target.path() / "locked";
    std::string told = "备份数据库失败：所选文件夹不可写入！！！";
    if (geteuid() == 0) {
        put(target.path() / "plain", "a file");
        folder = target.path() / "plain" / "below";
        told = "备份数据库失败：所选文件夹不存在或不是文件夹！！！";
    } else {
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(backup(folder.string()));
    EXPECT_EQ(work.msg.last(), told);
    EXPECT_FALSE(fs::exists(folder / "cd.mdb"));
}

TEST_F(backups, a_failed_write_keeps_the_older_backup_and_says_why) {
    struct failure {
        const char* op;
        int err;
        const char* told;
    };
    const failure cases[] = {
        {"create", EACCES, "所选文件夹不可写入"},
        {"create", EROFS, "所选文件夹不可写入（只读的磁盘）"},
        {"write", ENOSPC, "磁盘空间不足"},
        {"fsync", EIO, "磁盘读写错误"},
        {"rename", EISDIR, "所选文件夹中已有名为 cd.mdb 的文件夹"},
        {"open", EACCES, "所选文件夹不可写入"},  // the copy, to be read back
        {"read", EIO, "磁盘读写错误"},
        {"write", EFBIG, "写入文件时出错（错误代码 27）"},
    };
    put(target.path() / "cd.mdb", "older backup");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.told);
        faultyio io;
        io.err = c.err;
        io.failing = [&](std::string_view op) { return op == c.op; };
        work.msg.clear();
        EXPECT_FALSE(backup(target.path().string(), io));
        EXPECT_GT(io.tripped, 0);
        EXPECT_EQ(work.msg.last(), std::string("备份数据库失败：") + c.told + "！！！");
        EXPECT_EQ(slurp(target.path() / "cd.mdb"), "older backup");
        EXPECT_TRUE(hidden(target.path()).empty());
    }
}

// Fails the nth file call of one run, for every n until a run meets no fault.
template <typename run>
void everycall(run&& once) {
    for (long n = 0;; ++n) {
        faultyio io;
        long calls = 0;
        io.failing = [&](std::string_view) { return calls++ == n; };
        once(io, n);
        if (io.tripped == 0) break;
        ASSERT_LT(n, 1000);
    }
}

TEST_F(backups, a_backup_failing_at_any_call_leaves_the_old_backup_or_the_whole_new_one) {
    const std::string working = slurp(work.db().file());
    int old = 0, fresh = 0;
    everycall([&](faultyio& io, long n) {
        SCOPED_TRACE("call " + std::to_string(n));
        put(target.path() / "cd.mdb", "older backup");
        work.msg.clear();
        backup(target.path().string(), io);
        const std::string now = slurp(target.path() / "cd.mdb");
        EXPECT_EQ(slurp(work.db().file()), working);
        EXPECT_TRUE(now == "older backup" || now == working);
        EXPECT_EQ(now == "older backup", !work.msg.shown.empty()) << work.msg.last();
        EXPECT_TRUE(hidden(target.path()).empty());
        (now == working ? fresh : old)++;
    });
    EXPECT_GT(old, 0);
    EXPECT_GT(fresh, 0);
}

TEST_F(backups, a_restore_failing_at_any_call_leaves_the_working_file_whole) {
    testdb other;
    other.addfilm("900", "别处的影片");
    const std::string before = slurp(work.db().file());
    // What goes in place is the chosen file with its index built anew: its rows, not its bytes.
    const auto restored = rowsof(other.db().file(), "select 影片编号 || 影片名称 from 影片资料 order by 1");
    int kept = 0, swapped = 0;
    everycall([&](faultyio& io, long n) {
        SCOPED_TRACE("call " + std::to_string(n));
        put(work.db().file(), before);
        fs::remove(bak());
        put(work.folder() / "cd.mdb.bak", "older bak");
        work.msg.clear();
        restore(other.folder().string(), io);
        const std::string now = slurp(work.db().file());
        if (now == before) {
            ++kept;
            EXPECT_FALSE(work.msg.shown.empty());
            EXPECT_FALSE(fs::exists(bak()));
            EXPECT_TRUE(hidden(work.folder()).empty());
        } else {
            ++swapped;
            EXPECT_EQ(rowsof(work.db().file(), "select 影片编号 || 影片名称 from 影片资料 order by 1"), restored);
            const auto left = hidden(work.folder());
            EXPECT_EQ(slurp(work.folder() / "cd.mdb.bak"), "older bak");
            if (work.msg.shown.empty()) {
                EXPECT_TRUE(slurp(bak()) == before);
                EXPECT_TRUE(left.empty());
            } else {
                // The old file could not take its .bak name: it is kept, and the message names it.
                ASSERT_EQ(left.size(), 1u);
                EXPECT_EQ(slurp(work.folder() / left[0]), before);
                EXPECT_NE(work.msg.last().find(left[0]), std::string::npos);
                fs::remove(work.folder() / left[0]);
            }
        }
    });
    EXPECT_GT(kept, 0);
    EXPECT_GT(swapped, 0);
}

TEST_F(backups, a_journal_left_by_a_crash_never_meets_another_file) {
    // The file and its journal as a crash in the middle of a large transaction leaves them.
    testdb crashed(testdb::contents::nothing);
    {
        auto conn = work.db().connect();
        conn->execute("begin");
        for (int i = 0; i < 200; ++i) {
            conn->execute("insert into 演员 (演员, 影片编号) values (?, '001')",
                          {dbvalue(std::string(400, 'x') + std::to_string(i))});
        }
        conn->execute("commit");
        // A small cache makes the engine write changed pages into the file before the commit.
        conn->execute("pragma cache_size = 2");
        conn->execute("begin");
        conn->execute("delete from 演员");
        conn->execute("delete from 影片资料");
        ASSERT_TRUE(fs::exists(work.folder() / "cd.mdb-journal"));
        fs::copy_file(work.db().file(), crashed.db().file());
        fs::copy_file(work.folder() / "cd.mdb-journal", crashed.folder() / "cd.mdb-journal");
        conn->execute("rollback");
    }
    const std::vector<std::string> actors = {"200"}, ok = {"ok"};

    // Opening the file first rolls the journal back, so that the copies are whole.
    crashed.folders.answers = {target.path().string(), work.folder().string()};
    crashed.db().adoptkeys(work.db());
    crashed.shared.adminrow = work.shared.adminrow;  // the copied file's senior
    dbcopy copy(crashed.ctx());
    ASSERT_TRUE(copy.backup());
    EXPECT_EQ(rowsof(target.path() / "cd.mdb"), (std::vector<std::string>{"影片甲", "影片乙"}));
    EXPECT_EQ(rowsof(target.path() / "cd.mdb", "select count(*) from 演员"), actors);
    EXPECT_EQ(rowsof(target.path() / "cd.mdb", "pragma integrity_check"), ok);
    work.exec("delete from 影片资料 where 影片编号 = '002'");
    ASSERT_TRUE(copy.restore());
    EXPECT_TRUE(crashed.msg.shown.empty()) << crashed.msg.last();
    EXPECT_FALSE(fs::exists(crashed.folder() / "cd.mdb-journal"));
    EXPECT_TRUE(testing::integrity_ok(crashed));
    EXPECT_EQ(crashed.rows("select 影片名称 from 影片资料"), std::vector<std::string>{"影片甲"});
    EXPECT_EQ(rowsof(crashed.folder() / "cd.mdb.20261222-101500.bak", "select count(*) from 演员"), actors);

    // A journal that no opening rolls back goes along with its file to cd.mdb.bak.
    testdb broken(testdb::contents::nothing);
    put(broken.db().file(), "a torn file");
    put(broken.folder() / "cd.mdb-journal", "its journal");
    broken.folders.answers = {target.path().string()};
    broken.db().adoptkeys(work.db());
    broken.shared.adminrow = 1;  // the senior who logged in before the file was torn
    ASSERT_TRUE(dbcopy(broken.ctx()).restore());
    EXPECT_TRUE(broken.msg.shown.empty()) << broken.msg.last();
    EXPECT_FALSE(fs::exists(broken.folder() / "cd.mdb-journal"));
    EXPECT_EQ(slurp(broken.folder() / "cd.mdb.20261222-101500.bak-journal"), "its journal");
    EXPECT_EQ(slurp(broken.folder() / "cd.mdb.20261222-101500.bak"), "a torn file");
    EXPECT_TRUE(testing::integrity_ok(broken));
    EXPECT_EQ(broken.count("演员"), 200);
}

}  // namespace
}  // namespace rentora

namespace rentora {
namespace {

// A working file of a few megabytes, so that a copy takes several steps.
void bulk(testdb& t) {
    t.exec(
        "with recursive k(i) as (select 1 union all select i + 1 from k where i < 3000) "
        "insert into 影片资料 (影片编号, 影片介绍) select 'B' || i, printf('%.1000c', 'x') from k");
}

// The copy runs beside the thread that is told of its progress. This one
// makes its `at`-th write wait until the caller has been told twice more: the
// answer to the first of them has been passed on by the second, so that it is
// seen before the copy goes on. With `at` 0, every write waits, and so does
// every read of the copy's reading back.
struct lockstep : faultyio {
    std::atomic<int> told{0};
    std::atomic<int> writes{0};
    int at = 0;  // 0: every write waits
    bool created = false, back = false;
    int opened = 0;
    lockstep() {
        failing = [this](std::string_view op) {
            if (op == "create") created = true;
            // After the new file, the copy opened to be read back: the working
            // file is read through the engine's own file.
            if (op == "open" && created && ++opened == 1) back = true;
            const bool waits = op == "write" ? (++writes, at == 0 || writes == at) : op == "read" && back && at == 0;
            if (waits) {
                const int now = told;
                while (told < now + 2) std::this_thread::yield();
            }
            return false;
        };
    }
};

// The bar runs over the copy and then over reading the copy back, up to
// twice the file, and stays full while the copy is opened and renamed.
TEST_F(backups, progress_runs_up_to_the_whole_file_and_a_stop_at_any_step_keeps_the_older_backup) {
    bulk(work);
    const std::string working = slurp(work.db().file());
    const int steps = static_cast<int>((working.size() + (1 << 20) - 1) >> 20);
    ASSERT_GT(steps, 2);
    std::vector<std::uint64_t> seen;
    {
        lockstep io;
        work.folders.answers.push_back(target.path().string());
        ASSERT_TRUE(dbcopy(work.ctx(), io).backup([&](std::uint64_t done, std::uint64_t total) {
            EXPECT_EQ(total, 2 * working.size());
            seen.push_back(done);
            ++io.told;
            return true;
        }));
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    const auto reading_back = std::count_if(
        seen.begin(), seen.end(), [&](std::uint64_t d) { return d > working.size() && d < 2 * working.size(); });
    EXPECT_GT(reading_back, 0);  // the bar moves while the copy is read back too
    EXPECT_EQ(seen.back(), 2 * working.size());
    EXPECT_EQ(slurp(target.path() / "cd.mdb"), working);
    for (int stop = 1; stop <= steps; ++stop) {
        SCOPED_TRACE("stopped at write " + std::to_string(stop));
        put(target.path() / "cd.mdb", "older backup");
        work.msg.clear();
        lockstep io;
        io.at = stop;
        work.folders.answers.push_back(target.path().string());
        EXPECT_FALSE(dbcopy(work.ctx(), io).backup([&](std::uint64_t, std::uint64_t) {
            ++io.told;
            return io.writes < stop;
        }));
        EXPECT_EQ(slurp(target.path() / "cd.mdb"), "older backup");
        EXPECT_TRUE(hidden(target.path()).empty());
        EXPECT_EQ(work.msg.last(), "备份数据库失败：已经取消！！！");
        EXPECT_EQ(slurp(work.db().file()), working);
    }
}

// Holds the reading back at its second piece of the copy until the caller has been told
// twice more, so that a stop given after the first piece is seen before the
// reading ends.
struct readbackstep : faultyio {
    std::atomic<int> told{0};
    bool created = false, back = false;
    int opened = 0, reads = 0;
    readbackstep() {
        failing = [this](std::string_view op) {
            if (op == "create") created = true;
            // After the new file, the copy opened to be read back.
            if (op == "open" && created && ++opened == 1) back = true;
            if (op == "read" && back && ++reads == 2) {
                const int now = told;
                while (told < now + 2) std::this_thread::yield();
            }
            return false;
        };
    }
};

TEST_F(backups, a_stop_while_the_copy_is_read_back_keeps_the_older_backup) {
    bulk(work);
    const std::uint64_t size = fs::file_size(work.db().file());
    put(target.path() / "cd.mdb", "older backup");
    readbackstep io;
    work.folders.answers.push_back(target.path().string());
    EXPECT_FALSE(dbcopy(work.ctx(), io).backup([&](std::uint64_t done, std::uint64_t) {
        ++io.told;
        return done <= size;
    }));
    EXPECT_TRUE(io.back);
    EXPECT_EQ(work.msg.last(), "备份数据库失败：已经取消！！！");
    EXPECT_EQ(slurp(target.path() / "cd.mdb"), "older backup");
    EXPECT_TRUE(hidden(target.path()).empty());
}

TEST_F(backups, a_restore_stopped_at_any_step_leaves_the_working_file_and_its_older_copy) {
    testdb other;
    bulk(other);
    const std::string before = slurp(work.db().file());
    for (int stop = 1; stop <= 3; ++stop) {
        SCOPED_TRACE("stopped at write " + std::to_string(stop));
        lockstep io;
        io.at = stop;
        work.folders.answers.push_back(other.folder().string());
        work.msg.clear();
        EXPECT_FALSE(dbcopy(work.ctx(), io).restore([&](std::uint64_t, std::uint64_t) {
            ++io.told;
            return io.writes < stop;
        }));
        EXPECT_EQ(slurp(work.db().file()), before);
        EXPECT_FALSE(fs::exists(bak()));
        EXPECT_TRUE(hidden(work.folder()).empty());
        EXPECT_EQ(work.msg.last(), "恢复数据库失败：已经取消，当前的数据库没有改变！！！");
    }
    // Let through, the same restore takes place.
    work.folders.answers.push_back(other.folder().string());
    EXPECT_TRUE(dbcopy(work.ctx()).restore([](std::uint64_t, std::uint64_t) { return true; }));
    EXPECT_EQ(rowsof(work.db().file(), "select count(*) from 影片资料"),
              rowsof(other.db().file(), "select count(*) from 影片资料"));
    EXPECT_TRUE(slurp(bak()) == before);
}

}  // namespace
}  // namespace rentora
