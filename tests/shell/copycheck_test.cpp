// A backup is taken only of a sound file of ours and checked before it
// replaces the older one; a restore asks first and keeps dated copies.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

#include "copyfixture.h"
#include "faultvfs.h"
#include "store/schema.h"

namespace rentora {
namespace {

// These tests drive dbcopy through the backups fixture, which queues a folder as the user's answer
// and then runs a backup or a restore. Each one sets up the files, makes the call, and compares
// what is left on disk with the message shown. The older backup is mostly the plain text "older
// backup", so a byte comparison shows whether it was replaced. A look for hidden names shows
// whether a half-made copy stayed behind. This helper gives the permission bits alone, or 0 when
// the file cannot be examined.
mode_t modeof(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Writes every byte as given except for one spoilt byte in the middle of the
// copy: a disc that loses what it is handed.
class spoilingio : public diskio {
public:
    // The caller's buffer is const, so the change is made in a copy. Writes of 5000 bytes or fewer
    // pass unchanged. The XOR with a nonzero value always alters the byte, and the full count is
    // still returned, so only reading the copy back can reveal the damage.
    ssize_t write(int fd, const void* b, std::size_t n) override {
        std::string bytes(static_cast<const char*>(b), n);
        if (bytes.size() > 5000) bytes[5000] = static_cast<char>(bytes[5000] ^ 0x55);
        return diskio::write(fd, bytes.data(), bytes.size());
    }
};

TEST_F(backups, a_working_file_that_is_not_a_sound_database_of_ours_is_not_backed_up) {
    struct unfit {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        const char* told;
    };
    const unfit cases[] = {
        {"empty", [](const fs::path& f) { put(f, ""); }, "数据库文件 cd.mdb 不是本系统的数据库文件"},
        {"truncated", [](const fs::path& f) { fs::resize_file(f, 1000); }, "数据库文件 cd.mdb 不是本系统的数据库文件"},
        {"random bytes", [](const fs::path& f) { put(f, std::string(8192, '\x5a')); },
         "数据库文件 cd.mdb 与本系统的数据库密码不符"},
        {"the old Access file",
         [](const fs::path& f) { put(f, std::string("\0\x01\0\0Standard Jet DB\0", 20) + std::string(4076, '\0')); },
         "数据库文件 cd.mdb 是 Access 格式的数据库文件，请先用“rentora-db import”转换它"},
        {"a trigger of its own",
         [](const fs::path& f) {
             // The trigger is added with the right password through a normal store, so the file
             // still opens and only its schema differs from ours.
             store s(f.parent_path(), testdb::dbpassword, pwcost::minimum());
             s.connect()->execute("create trigger t after insert on 客户日志 begin delete from 影片资料; end");
         },
         "数据库文件 cd.mdb 不是本系统的数据库文件"},
    };
    put(target.path() / "cd.mdb", "older backup");
    const std::string good = slurp(work.db().file());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases all damage the same working file, so each starts from the good bytes again;
        // otherwise the truncated case would work on the file emptied before it.
        put(work.db().file(), good);
        c.spoil(work.db().file());
        work.msg.clear();
        EXPECT_FALSE(backup(target.path().string()));
        EXPECT_EQ(work.msg.last(), std::string("备份数据库失败：") + c.told + "，原来的备份没有改变！！！");
        EXPECT_EQ(slurp(target.path() / "cd.mdb"), "older backup");
        EXPECT_TRUE(hidden(target.path()).empty());
    }
}

TEST_F(backups, a_file_another_program_is_writing_is_refused_after_one_wait) {
    work.db().setbusy({20, 600000});
    put(target.path() / "cd.mdb", "older backup");
    store writer(work.folder(), testdb::dbpassword, pwcost::minimum());
    writer.adoptkeys(work.db());
    auto conn = writer.connect();
    // 200 names of just over 400 bytes come to more than 80,000 bytes, far more than the two-page
    // cache set below can hold.
    for (int i = 0; i < 200; ++i) {
        conn->execute("insert into 演员 (演员, 影片编号) values (?, '001')",
                      {dbvalue(std::string(400, 'x') + std::to_string(i))});
    }
    // A small cache makes the writer put its changed pages into the file
    // itself, under its exclusive lock, before it commits.
    conn->execute("pragma cache_size = 2");
    // The open transaction keeps the writer's lock held while the backup runs on the other
    // connection.
    conn->execute("begin");
    conn->execute("delete from 演员");
    EXPECT_FALSE(backup(target.path().string()));
    EXPECT_EQ(work.msg.last(),
              "备份数据库失败：数据库文件 cd.mdb 正在被其他程序写入，请稍后再备份，原来的备份没有改变！！！");
    EXPECT_EQ(work.db().busywaits(), 1u);
    EXPECT_EQ(slurp(target.path() / "cd.mdb"), "older backup");
    // The rollback brings the rows back and frees the lock, so the same backup must now succeed.
    conn->execute("rollback");
    work.msg.clear();
    EXPECT_TRUE(backup(target.path().string())) << work.msg.last();
    EXPECT_EQ(rowsof(target.path() / "cd.mdb", "pragma integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(backups, a_copy_that_the_disc_spoilt_fails_its_check_and_the_older_backup_stays) {
    put(target.path() / "cd.mdb", "older backup");
    spoilingio io;
    EXPECT_FALSE(backup(target.path().string(), io));
    // Only the start of the message is compared, because rfind from position 0 matches nothing but
    // a prefix.
    EXPECT_EQ(work.msg.last().rfind("备份数据库失败：备份的副本没有通过检查", 0), 0u) << work.msg.last();
    EXPECT_EQ(slurp(target.path() / "cd.mdb"), "older backup");
    EXPECT_TRUE(hidden(target.path()).empty());
}

TEST_F(backups, a_cancelled_copy_changes_nothing) {
    put(target.path() / "cd.mdb", "older backup");
    std::uint64_t total = 0;
    // The folder is queued by hand because the fixture's backup() has no parameter for a progress
    // callback.
    work.folders.answers.push_back(target.path().string());
    EXPECT_FALSE(dbcopy(work.ctx()).backup([&](std::uint64_t, std::uint64_t all) {
        total = all;
        return false;
    }));
    EXPECT_EQ(total, 2 * fs::file_size(work.db().file()));  // the copy, then reading it back
    EXPECT_EQ(slurp(target.path() / "cd.mdb"), "older backup");
    EXPECT_TRUE(hidden(target.path()).empty());
    const std::string before = slurp(work.db().file());
    testdb other;
    work.folders.answers.push_back(other.folder().string());
    EXPECT_FALSE(dbcopy(work.ctx()).restore([](std::uint64_t, std::uint64_t) { return false; }));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole databases.
    EXPECT_TRUE(slurp(work.db().file()) == before);
    EXPECT_FALSE(fs::exists(bak()));
}

TEST_F(backups, backups_and_the_copies_a_restore_keeps_are_readable_by_their_owner_only) {
    // With this mask a file created as 0666 would come out as 0644, so the 0600 expected below
    // cannot come from the mask.
    const mode_t old = ::umask(022);
    fs::permissions(work.db().file(), fs::perms(0644));
    put(target.path() / "cd.mdb", "older backup");
    fs::permissions(target.path() / "cd.mdb", fs::perms(0644));
    // Both results are kept until the umask is put back: it belongs to the whole process, and a
    // failing ASSERT leaves the test at once.
    const bool backedup = backup(target.path().string());
    const bool restored = restore(target.path().string());
    ::umask(old);
    ASSERT_TRUE(backedup && restored) << work.msg.last();
    EXPECT_EQ(modeof(target.path() / "cd.mdb"), 0600u);
    EXPECT_EQ(modeof(work.db().file()), 0600u);
    EXPECT_EQ(modeof(bak()), 0600u);
}

TEST_F(backups, a_restore_asks_once_and_a_no_changes_nothing) {
    testdb other;
    other.addfilm("900", "别处的影片");
    const std::string before = slurp(work.db().file());
    work.msg.answers = {false};
    EXPECT_FALSE(restore(other.folder().string()));
    ASSERT_EQ(work.msg.asked.size(), 1u);
    EXPECT_EQ(work.msg.asked[0],
              "恢复数据库会用所选文件夹中的 cd.mdb 替换当前的全部数据，当前的数据库将保存为 "
              "cd.mdb.20261222-101500.bak。确定要恢复吗？");
    // A refusal by the user is not reported as a failure.
    EXPECT_TRUE(work.msg.shown.empty());
    EXPECT_TRUE(slurp(work.db().file()) == before);
    EXPECT_FALSE(fs::exists(bak()));
    // A file that is refused is refused before any question.
    tempfolder empty;
    EXPECT_FALSE(restore(empty.path().string()));
    EXPECT_EQ(work.msg.asked.size(), 1u);
}

TEST_F(backups, each_restore_keeps_the_replaced_file_under_its_time_and_only_the_newest_few_stay) {
    testdb other;
    other.addfilm("900", "别处的影片");
    std::vector<std::string> stamps;
    for (int i = 0; i < 7; ++i) stamps.push_back("2026122" + std::to_string(i) + "-101500");
    for (const auto& stamp : stamps) {
        work.clock.now = stamp;
        ASSERT_TRUE(restore(other.folder().string())) << work.msg.last();
    }
    // The same second once more takes the next number.
    ASSERT_TRUE(restore(other.folder().string()));
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(work.folder())) {
        const auto name = e.path().filename().string();
        // The dot at the end of the prefix leaves out cd.mdb itself.
        if (name.rfind("cd.mdb.", 0) == 0) kept.push_back(name);
    }
    // Directory order is unspecified, hence the sort. '-' sorts before '.', so the "-2.bak" name
    // comes ahead of the plain one of the same second.
    std::sort(kept.begin(), kept.end());
    // Eight restores ran, seven with stamps from 20 to 26 and one repeating 26. Five copies
    // remain, and those of 20, 21 and 22 are gone.
    EXPECT_EQ(kept, (std::vector<std::string>{"cd.mdb.20261223-101500.bak", "cd.mdb.20261224-101500.bak",
                                              "cd.mdb.20261225-101500.bak", "cd.mdb.20261226-101500-2.bak",
                                              "cd.mdb.20261226-101500.bak"}));
}

TEST_F(backups, a_restore_refuses_a_file_with_a_trigger_and_the_next_rental_keeps_the_films) {
    testdb other;
    other.exec("create trigger wipe after insert on 客户日志 begin delete from 影片资料; end");
    EXPECT_FALSE(restore(other.folder().string()));
    EXPECT_EQ(work.msg.last(),
              "恢复数据库失败：所选的 cd.mdb 含有本系统之外的内容（触发器、视图或别的表），当前的数据库没有改变！！！");
    work.exec("insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('张三', '001', '2026-12-22')");
    // Had the trigger come in with the restore, the insert above would have emptied this table;
    // the fixture's two films must still be there.
    EXPECT_EQ(work.count("影片资料"), 2);
}

TEST_F(backups, a_backup_under_failing_engine_writes_leaves_the_older_backup_or_a_sound_new_one) {
    testing::faultvfs vfs;
    // Each round moves the failure one step further on, starting again from the older backup,
    // until a round ends without reaching it.
    for (long n = 0;; ++n) {
        put(target.path() / "cd.mdb", "older backup");
        work.msg.clear();
        vfs.failafter(n);
        const bool done = backup(target.path().string());
        const bool tripped = vfs.tripped();
        // The fault is switched off before the result is read, since rowsof opens a database of
        // its own.
        vfs.failafter(-1);
        const std::string now = slurp(target.path() / "cd.mdb");
        if (done) {
            EXPECT_EQ(rowsof(target.path() / "cd.mdb", "pragma integrity_check"), std::vector<std::string>{"ok"});
        } else {
            EXPECT_EQ(now, "older backup") << n;
        }
        // Nothing failed in this round, so a larger n would only repeat it.
        if (!tripped) break;
        // This bound keeps the loop from running forever if the fault trips every time.
        ASSERT_LT(n, 100);
    }
}

}  // namespace
}  // namespace rentora
