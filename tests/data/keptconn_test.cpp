// The connections a store keeps open between actions: each action still sees
// what is committed when it starts, leaves nothing pending when it ends, and
// works on the file that is cd.mdb at that moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/dberror.h"
#include "engine/file/fileengine.h"
#include "engine/server/serverengine.h"
#include "store/dblink.h"
#include "store/searchindex.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// The films as an action of the program reads them, one link opened and closed.
long long films(store& s) {
    dblink link(s);
    dbclose closer(link);
    link.opendb("select * from 影片资料");
    long long n = 0;
    for (; !link.myrec.eof(); link.myrec.movenext()) ++n;
    return n;
}

// What the next action's connection carries over from the last one: true
// when it is inside a transaction or has a statement still running.
bool pending(store& s) {
    auto conn = s.connect();
    if (auto* file = fileengine::of(*conn)) {
        sqlite3* db = file->handle();
        for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st != nullptr; st = sqlite3_next_stmt(db, st)) {
            if (sqlite3_stmt_busy(st)) return true;
        }
        return sqlite3_get_autocommit(db) == 0;
    }
    return PQtransactionStatus(static_cast<serverengine&>(*conn).session().handle()) != PQTRANS_IDLE;
}

// Another copy of the program on the same data, which waits for nobody.
struct secondcopy {
    store s;
    explicit secondcopy(testdb& t) : s(t.folder(), testdb::dbpassword, pwcost::minimum()) {
        s.adoptkeys(t.db());
        s.setbusy({0, 0});
        if (!t.db().server()) return;
        s.useserver(*t.db().server());
        // A lock left held fails the test instead of hanging it.
        s.connect()->execute("set statement_timeout = 5000");
    }
    // A write of the whole shop, committed.
    void write(const std::string& number) {
        dbtxn txn(s);
        s.transaction_connection()->execute("update 影片资料 set 总数 = 总数 + 1 where 影片编号 = ?",
                                            {dbvalue(number)});
        txn.commit();
    }
};

}  // namespace

// Each way an action can end with something left open on its connection,
// each followed by the next action and by another copy of the program writing.
TEST(keptconnections, every_action_leaves_nothing_pending_and_blocks_no_other_writer) {
    testdb t;
    for (int i = 1; i <= 5; ++i) t.addfilm("A" + std::to_string(i), "片" + std::to_string(i), 5);
    secondcopy other(t);
    const std::vector<std::pair<const char*, std::function<void(store&)>>> endings = {
        {"a link closed before its last row",
         [](store& s) {
             dblink link(s);
             link.opendb("select * from 影片资料");
             link.myrec.movenext();
             link.closedb();
         }},
        {"a link left open when it goes",
         [](store& s) {
             dblink link(s);
             link.opendb("select * from 影片资料");
         }},
        {"a read begun and never ended", [](store& s) { s.connect()->beginread(); }},
        {"a transaction begun by hand",
         [](store& s) {
             auto conn = s.connect();
             conn->execute("BEGIN");
             conn->execute("update 影片资料 set 总数 = 0 where 影片编号 = 'A1'");
         }},
        {"an action that fails in its transaction",
         [](store& s) {
             try {
                 dbtxn txn(s);
                 s.transaction_connection()->execute("update 影片资料 set 总数 = 0 where 影片编号 = 'A2'");
                 throw dberror(dberror::kind::engine, "the action's own failure");
             } catch (const dberror&) {
             }
         }},
    };
    for (const auto& [what, ending] : endings) {
        SCOPED_TRACE(what);
        ending(t.db());
        EXPECT_FALSE(pending(t.db()));
        EXPECT_NO_THROW(other.write("A3"));
        EXPECT_EQ(films(t.db()), 5);
    }
    // What was begun by hand and never committed is undone, not kept.
    EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = 'A1'"), "5");
    EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = 'A2'"), "5");
    EXPECT_EQ(t.value("select 总数 from 影片资料 where 影片编号 = 'A3'"), std::to_string(5 + endings.size()));
}

TEST(keptconnections, another_programs_writes_and_schema_changes_are_seen_at_the_next_action) {
    testdb t;
    t.addfilm("A1", "甲", 5);
    EXPECT_EQ(films(t.db()), 1);
    secondcopy other(t);
    other.s.connect()->execute("insert into 影片资料 (影片编号, 影片名称, 总数) values ('B1', '乙', 2)");
    EXPECT_EQ(films(t.db()), 2);
    other.s.connect()->execute("create table 另一个工具的表 (甲 integer)");
    other.s.connect()->execute("insert into 另一个工具的表 values (7)");
    EXPECT_EQ(t.value("select 甲 from 另一个工具的表"), "7");
    other.s.connect()->execute("drop table 另一个工具的表");
    EXPECT_FALSE(t.db().connect()->hastable("另一个工具的表"));
    if (t.onserver()) return;
    // And a plain connection of the engine, as the sqlcipher shell writes.
    t.exec_elsewhere({"insert into 影片资料 (影片编号, 影片名称, 总数) values ('C1', '丙', 1)",
                      "alter table 影片资料 add column 另一个工具的列 text"});
    EXPECT_EQ(films(t.db()), 3);
    dblink link(t.db());
    dbclose closer(link);
    link.opendb("select * from 影片资料 where 影片编号 = 'C1'");
    EXPECT_EQ(link.myrec.text("影片名称"), "丙");
    EXPECT_EQ(link.myrec.fields().back(), "另一个工具的列");
}

TEST(keptconnections, the_file_stays_open_between_actions_and_is_opened_once) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    t.addfilm("A1", "甲", 5);
    const std::size_t before = t.db().fileopens();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(films(t.db()), 1);
    EXPECT_LE(t.db().fileopens(), before + 1);
    // The pick lists and the writes of names work through the full-text
    // tables, which keep statements of their own on the connection.
    const std::size_t reads = t.db().fileopens();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pick_names(t.db(), "影片名称", "甲").size(), 1u);
        t.db().connect()->execute("update 影片资料 set 影片名称 = ? where 影片编号 = 'A1'",
                                  {dbvalue(std::string(i % 2 ? "甲" : "甲乙"))});
    }
    EXPECT_EQ(t.db().fileopens(), reads);
    // Two at once are two connections, and both are kept.
    {
        auto a = t.db().connect();
        auto b = t.db().connect();
        EXPECT_NE(a.get(), b.get());
    }
    const std::size_t both = t.db().fileopens();
    for (int i = 0; i < 5; ++i) {
        auto a = t.db().connect();
        auto b = t.db().connect();
    }
    EXPECT_EQ(t.db().fileopens(), both);
}

TEST(keptconnections, a_file_put_in_place_of_cd_mdb_is_read_at_once) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    t.addfilm("A1", "甲", 5);
    const auto copy = t.folder() / "restored.mdb";
    std::filesystem::copy_file(t.db().file(), copy);
    t.addfilm("A2", "乙", 5);
    EXPECT_EQ(films(t.db()), 2);
    // As a restore, a migration or an import puts its file in place.
    std::filesystem::rename(copy, t.db().file());
    EXPECT_EQ(films(t.db()), 1);
    EXPECT_EQ(t.value("select count(*) from 影片资料 where 影片编号 = 'A2'"), "0");
    // The file is taken away: the next action says so instead of reading the old one.
    std::filesystem::rename(t.db().file(), t.folder() / "aside.mdb");
    EXPECT_THROW(films(t.db()), dberror);
    std::filesystem::rename(t.folder() / "aside.mdb", t.db().file());
    EXPECT_EQ(films(t.db()), 1);
    // Another tool writes something else over cd.mdb in place, the same inode:
    // it is checked as any file is at its open, and refused as a fresh start
    // of the program would refuse it.
    const auto saved = t.folder() / "saved.mdb";
    std::filesystem::copy_file(t.db().file(), saved);
    {
        std::ofstream junk(t.db().file(), std::ios::binary | std::ios::trunc);
        junk << std::string(8192, 'x');
    }
    const auto refusal = [](store& s) {
        try {
            films(s);
        } catch (const dberror& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    store fresh(t.folder(), testdb::dbpassword, pwcost::minimum());
    fresh.adoptkeys(t.db());
    EXPECT_EQ(refusal(t.db()), refusal(fresh));
    EXPECT_NE(refusal(fresh), "read");
    std::filesystem::copy_file(saved, t.db().file(), std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(films(t.db()), 1);
}

// Closing any descriptor of cd.mdb drops every lock this process holds on it.
// A connection taken while another one holds the write lock must not open the
// file again: another process still finds the lock held.
TEST(keptconnections, taking_a_kept_connection_keeps_the_locks_of_the_others) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    t.addfilm("A1", "甲", 5);
    {
        auto a = t.db().connect();
        auto b = t.db().connect();
    }
    const auto reserved_held = [&] {
        // SQLite's reserved lock is one byte past its pending byte at 1 GiB.
        const pid_t child = fork();
        if (child == 0) {
            const int fd = ::open(t.db().file().c_str(), O_RDWR);
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            probe.l_start = 0x40000000 + 1;
            probe.l_len = 1;
            const bool held = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
            _exit(held ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    dbtxn txn(t.db());
    ASSERT_TRUE(reserved_held());
    for (int i = 0; i < 3; ++i) t.db().connect()->touch();
    EXPECT_TRUE(reserved_held());
}

// A connection opened while the file's index of names was out of date takes
// up indexing once the index is built again, on whichever connection.
TEST(keptconnections, a_connection_kept_from_before_a_rebuild_indexes_what_it_writes) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    t.exec("update 检索状态 set 版本 = 0");
    {
        auto before = t.db().connect();  // kept from when the index was current
        auto stale = t.db().connect();   // opened while it is not, and kept
        dbtxn txn(t.db());
        t.db().transaction_connection()->names().rebuild();
        txn.commit();
    }
    for (int i = 0; i < 2; ++i) {
        auto a = t.db().connect();
        auto b = t.db().connect();
        a->execute("insert into 影片资料 (影片编号, 影片名称, 总数) values (?, ?, 1)",
                   {dbvalue("N" + std::to_string(i)), dbvalue(std::string(i ? "新片乙" : "新片甲"))});
        b->execute("insert into 影片资料 (影片编号, 影片名称, 总数) values (?, ?, 1)",
                   {dbvalue("M" + std::to_string(i)), dbvalue(std::string(i ? "新片丁" : "新片丙"))});
    }
    EXPECT_FALSE(fileengine::of(*t.db().connect())->index_stale());
    EXPECT_EQ(t.value("select count(*) from 检索待办"), "0");
}

// A tool's long operation asks for temporary files after its first steps
// (the upgrade's check) have opened the connection it then takes: that one
// follows too, and still writes every name indexed at once.
TEST(keptconnections, temporary_files_reach_a_connection_kept_from_before) {
    testdb t;
    RENTORA_FILE_ONLY(t);
    const auto temp_store = [](dbconn& conn) {
        dbstmt q(conn, "pragma temp_store");
        return q.step() ? q.integer(0) : -1;
    };
    {
        auto before = t.db().connect();
        EXPECT_EQ(temp_store(*before), 0);
    }
    const std::size_t opens = t.db().fileopens();
    t.db().usetempfiles();
    auto conn = t.db().connect();
    EXPECT_EQ(t.db().fileopens(), opens);
    EXPECT_EQ(temp_store(*conn), 1);
    conn->execute("insert into 影片资料 (影片编号, 影片名称, 总数) values ('N1', '新片甲', 1)");
    EXPECT_FALSE(fileengine::of(*conn)->index_stale());
    EXPECT_EQ(t.value("select count(*) from 检索待办"), "0");
    EXPECT_EQ(pick_names(t.db(), "影片名称", "新片").size(), 1u);
}
