// What a file must be for the program to take it, and what the user is told
// when it is not.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "data/dberror.h"
#include "engine/file/fileengine.h"
#include "store/schema.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

// Masks off the file type and keeps the permission bits. If stat fails, the zeroed struct makes
// the result 0, so a caller comparing with 0600 fails too, besides the failure reported here with
// the path.
mode_t modeof(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

TEST(schemacheck, only_the_program_own_tables_and_indexes_pass) {
    struct filecase {
        const char* what;
        const char* change;
        bool accepted;
    };
    // A null change leaves the database as testdb made it. Names alone do not decide: an index
    // that is absent passes, but an index or table that keeps its name over other columns is
    // refused, and so is a missing table.
    const filecase cases[] = {
        {"our own file", nullptr, true},
        {"an older file without an index added since", "drop index 影片资料_格式", true},
        {"a trigger that empties the films at the next rental",
         "create trigger wipe after insert on 客户日志 begin delete from 影片资料; end", false},
        {"a view", "create view v as select * from 影片资料", false},
        {"an extra table", "create table 别的 (x)", false},
        {"an extra index", "create index 别的索引 on 客户 (电话)", false},
        {"an index of ours over other columns", "drop index 客户_姓名; create index 客户_姓名 on 客户 (电话)", false},
        {"a table of ours with other columns", "drop table 影片类型; create table 影片类型 (影片类型 TEXT, x)", false},
        {"a missing table", "drop table 演员", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testdb t;
        if (c.change != nullptr) {
            // The connection is scoped to this block, so it is released before check_database
            // opens the same file by its path. sqlite3_exec runs every statement in the string,
            // which the cases that drop and then create again depend on.
            auto conn = t.db().connect();
            ASSERT_EQ(sqlite3_exec(fileengine::of(*conn)->handle(), c.change, nullptr, nullptr, nullptr), 0);
        }
        std::string why;
        EXPECT_EQ(check_database(t.db().file(), testdb::dbpassword, &why), c.accepted) << why;
        if (!c.accepted) {
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(schemacheck, a_wrong_password_or_a_foreign_file_is_named_for_what_it_is) {
    testdb ours;
    std::string why;
    // The file here is a real database of the program, so only the password is at fault and the
    // message must say so; the files written below get other messages even though none of them
    // opens either.
    EXPECT_FALSE(check_database(ours.db().file(), "xx", &why));
    EXPECT_EQ(why, "数据库密码错误，无法打开 cd.mdb！！！");

    tempfolder junk;
    const auto file = junk.path() / "cd.mdb";
    // The lengths are given because the bytes contain zeros, at which a plain literal would end.
    // Both headers are padded to 4096 bytes (20 + 4076 and 16 + 4080). The run of 4095 is no
    // multiple of 512, SQLite's smallest page, so it cannot be a file of whole pages. The last
    // case shows that even a plain SQLite header is not enough.
    const std::pair<std::string, std::string> files[] = {
        {std::string("\0\x01\0\0Standard Jet DB\0", 20) + std::string(4076, '\0'),
         "cd.mdb 是 Access 格式的数据库文件，请先用“rentora-db import”把它转换为本系统的数据库！！！"},
        {std::string(4095, 'x'), "cd.mdb 不是本系统的数据库文件！！！"},
        {"", "cd.mdb 不是本系统的数据库文件！！！"},
        {std::string("SQLite format 3\0", 16) + std::string(4080, '\0'), "cd.mdb 不是本系统的数据库文件！！！"},
    };
    for (const auto& [bytes, message] : files) {
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the check reads them. Truncation matters for the empty case, which would
        // otherwise keep the bytes of the case before it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(check_database(file, "jq", &why));
        EXPECT_EQ(why, message) << bytes.size();
    }
}

TEST(enginecodes, each_failure_is_told_by_its_own_cause) {
    // The same result code can mean different things depending on whether the file exists, so both
    // go into engine_kind. A null message means that only the kind is compared.
    struct codecase {
        int rc;
        bool exists;
        dberror::kind kind;
        const char* message;
    };
    // SQLITE_CANTOPEN appears twice: without a file it is missing, with one it is notwritable.
    // SQLITE_IOERR_WRITE and SQLITE_CONSTRAINT_UNIQUE are extended codes, with the primary code in
    // the low byte: 2067 is 19 + 8 * 256. They must be sorted correctly in that form too.
    // SQLITE_NOTADB counts as a wrong key because a file decrypted with the wrong key does not
    // look like a database.
    const codecase cases[] = {
        {SQLITE_CANTOPEN, false, dberror::kind::missing, "找不到数据库文件 cd.mdb！！！"},
        {SQLITE_CANTOPEN, true, dberror::kind::notwritable, "程序文件夹不可写入，不能保存对 cd.mdb 的修改！！！"},
        {SQLITE_READONLY, true, dberror::kind::readonly, "cd.mdb 是只读文件，不能保存修改！！！"},
        {SQLITE_PERM, true, dberror::kind::notwritable, "程序文件夹不可写入，不能保存对 cd.mdb 的修改！！！"},
        {SQLITE_BUSY, true, dberror::kind::busy, "cd.mdb 正在被其他程序使用，请稍后再试！！！"},
        {SQLITE_NOTADB, true, dberror::kind::wrongkey, "数据库密码错误，无法打开 cd.mdb！！！"},
        {SQLITE_IOERR_WRITE, true, dberror::kind::diskio, nullptr},
        {SQLITE_FULL, true, dberror::kind::full, nullptr},
        {SQLITE_CONSTRAINT_UNIQUE, true, dberror::kind::duplicate, nullptr},
        {SQLITE_CORRUPT, true, dberror::kind::damaged, "cd.mdb 已经损坏，请用“恢复数据库”换上备份！！！"},
        {SQLITE_ERROR, true, dberror::kind::engine, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine_kind(c.rc, c.exists), c.kind) << c.rc;
        // The error is built with the text "x", which none of the expected messages contains, so
        // for these kinds the user's wording comes from the kind alone.
        if (c.message) {
            EXPECT_EQ(describe(dberror(c.kind, "x")), c.message) << c.rc;
        }
    }
}

TEST(busyfile, one_wait_per_action_then_the_message) {
    testdb t;
    t.db().setbusy({20, 600000});
    // A second store on the same folder has connections of its own, so its lock stands in the way
    // just as another program's would.
    store other(t.folder(), testdb::dbpassword, pwcost::minimum());
    other.adoptkeys(t.db());
    auto holder = other.connect();
    holder->execute("begin exclusive");
    int refused = 0;
    // Each round asks the store for a connection again. All three are refused, yet busywaits()
    // ends at 1, so the store has to remember across connections that a wait has already run out.
    for (int i = 0; i < 3; ++i) {
        try {
            t.db().connect()->execute("update 自定义 set 购买价格 = 1");
        } catch (const dberror& e) {
            EXPECT_EQ(e.what_kind(), dberror::kind::busy);
            ++refused;
        }
    }
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(t.db().busywaits(), 1u) << "only the first of the action's steps waited";
    holder->execute("rollback");
    // Once the lock is gone the same update must pass: the earlier refusals may shorten waiting
    // but must not keep the store refusing.
    EXPECT_NO_THROW(t.db().connect()->execute("update 自定义 set 购买价格 = 1"));
}

// A backup's copy makes its engine calls beside the thread the windows are
// on, both through the one opener: every wait that runs out is counted, from
// whichever thread.
TEST(busyfile, waits_run_out_on_two_threads_at_once_are_each_counted) {
    testdb t;
    t.db().setbusy({0, 0});  // every wait runs out at once, none is cut short
    store other(t.folder(), testdb::dbpassword, pwcost::minimum());
    other.adoptkeys(t.db());
    // Each thread gets its own connection, taken before the lock is held. What the threads share
    // is the store and its count of waits.
    std::shared_ptr<dbconn> conns[] = {t.db().connect(t.db().file()), t.db().connect(t.db().file())};
    for (auto& c : conns) c->execute("select count(*) from 自定义");  // the schema read before the lock
    auto holder = other.connect();
    holder->execute("begin exclusive");
    constexpr int tries = 20000;
    // Each thread writes only its own slot, and the slots are read after the join, so they need no
    // lock or atomic.
    int refused[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            for (int n = 0; n < tries; ++n) {
                try {
                    conns[i]->execute("select count(*) from 自定义");
                } catch (const dberror& e) {
                    // Another kind of dberror is not counted, which leaves the slot below the
                    // number of tries and fails the test.
                    if (e.what_kind() == dberror::kind::busy) ++refused[i];
                }
            }
        });
    }
    // The lock is released only after both threads have finished, so every one of the tries meets
    // it.
    for (auto& th : threads) th.join();
    holder->execute("rollback");
    EXPECT_EQ(refused[0], tries);
    EXPECT_EQ(refused[1], tries);
    // Two threads with 20000 tries each must give 40000. An increment lost between the threads
    // would leave the total lower, and the many tries give such a loss a chance to show.
    EXPECT_EQ(t.db().busywaits(), 2u * tries);
}

TEST(privatefiles, a_new_database_and_its_journal_are_readable_by_their_owner_only) {
    // Under this mask an ordinary new file would be readable by everyone, so 0600 can only come
    // from the program itself. The mask belongs to the whole process and is put back once the file
    // is made.
    const mode_t old = ::umask(022);
    tempfolder folder;
    store s(folder.path(), "jq", pwcost::minimum());
    create_database(s);
    ::umask(old);
    EXPECT_EQ(modeof(s.file()), 0600u);
    auto conn = s.connect();
    conn->execute("begin");
    // The journal exists only while a change is pending: begin alone creates none, and the
    // rollback removes it. Its mode therefore has to be read between this insert and the rollback.
    conn->execute("insert into 影片类型 (影片类型) values ('x')");
    EXPECT_EQ(modeof(s.file().string() + "-journal"), 0600u);
    conn->execute("rollback");
}

TEST(privatefiles, a_build_that_fails_leaves_no_file) {
    tempfolder folder;
    const auto path = folder.path() / "new.mdb";
    // The callback fails after the build has started, because its table does not exist. The error
    // must reach the caller, and the path must be left free for another attempt.
    EXPECT_THROW(build_database(path, "jq", [](dbconn& c) { c.execute("insert into 没有的表 values (1)"); }), dberror);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
