// Restore sources made by hand: journal amounts the counter never writes, a
// name index damaged in the engine's own tables, and files the engine
// cannot tell from a wrong password.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "copyfixture.h"
#include "crafted.h"
#include "shell/restorecheck.h"
#include "store/schema.h"
#include "store/searchindex.h"

namespace rentora {
namespace {

using testing::exec_raw;

struct toolrun {
    int status = -1;
    std::string out;
};

// rentora-db check FILE, as a shop owner would run it.
toolrun checktool(const fs::path& folder, const fs::path& file) {
    const std::string command = "'" + checker_beside_program().string() + "' --dir '" + folder.string() + "' check '" +
                                file.string() + "' 2>&1";
    toolrun r;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        // Each line begins with the tool's name, which the program leaves out
        // when it shows the reason.
        for (std::string line; std::fgets(buffer, sizeof buffer, p);) {
            line = buffer;
            if (line.starts_with("rentora-db: ")) line.erase(0, 12);
            r.out += line;
        }
        const int status = ::pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

void stocked(testdb& t) {
    t.addfilm("C1", "英雄", 3, {"李连杰", "梁朝伟"});
    t.addfilm("C2", "卧虎藏龙", 2, {"章子怡"});
    t.exec("update 影片资料 set 导演 = '张艺谋' where 影片编号 = 'C1'");
}

TEST(restored, a_journal_amount_the_counter_never_writes_is_refused_by_the_check) {
    // A price is a 32-bit number; its undo the price negated, so 2^31 at most.
    const struct {
        const char* amount;
        bool refused;
    } cases[] = {
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {"1e308", true},
        {"'1e999'", true},
        {"'十元'", true},
        {"2147483649", true},
        {"-2147483649", true},
        {"2.5", true},
        {"2147483648", false},
        {"-2147483648", false},
        {"null", false},
        {"30", false},
    };
    const std::string refusal = "所选的 cd.mdb 的交易记录中有本系统不会写下的金额";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        testdb other;
        stocked(other);
        exec_raw(other.db().file(), testdb::dbpassword,
                 {std::string("insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员) "
                              "values ('2026-12-01T10:00:00', '销售', 'C1', '英雄', '甲', ") +
                  c.amount + ", '店长')"});
        tempfolder program;
        const toolrun r = checktool(program.path(), other.db().file());
        EXPECT_EQ(r.status, c.refused ? 1 : 0) << r.out;
        if (c.refused) {
            EXPECT_EQ(r.out, refusal + "\n");
        }
    }
    // The restore itself asks the same check.
    testdb work;
    testdb other;
    stocked(other);
    exec_raw(other.db().file(), testdb::dbpassword,
             {"insert into 交易记录 (交易时间, 交易类型, 金额) values ('2026-12-01T10:00:00', '销售', 1e308)"});
    const std::string before = slurp(work.db().file());
    work.folders.answers = {other.folder().string()};
    EXPECT_FALSE(dbcopy(work.ctx()).restore());
    EXPECT_EQ(work.msg.last(), "恢复数据库失败：" + refusal + "，当前的数据库没有改变！！！");
    EXPECT_TRUE(slurp(work.db().file()) == before);
}

// Damage in the full-text index's own tables alone: the tables are whole.
struct damage {
    const char* what;
    const char* sql;
};
const damage damages[] = {
    {"no structure record", "delete from 演员检索_data where id = 10"},
    {"a structure record of junk", "update 影片检索_data set block = x'ffffffff' where id = 10"},
    {"no settings", "delete from 客户检索_config"},
    {"a version from elsewhere", "update 导演检索_config set v = 99 where k = 'version'"},
    {"no table of segments", "drop table 演员检索_data"},
    {"no table of settings", "drop table 影片检索_config"},
    {"no table of terms", "drop table 导演检索_idx"},
    {"segments of random bytes", "update 演员检索_data set block = randomblob(length(block)) where id > 10"},
    {"every record of the index gone", "delete from 客户检索_data"},
    {"terms of junk", "update 影片检索_idx set term = randomblob(9), pgno = 77"},
    {"settings of junk", "insert or replace into 演员检索_config values ('pgsz', 'x'), ('automerge', -5)"},
};

// The names the pick lists find in a file, each kind of name once.
void finds(store& s) {
    EXPECT_FALSE(pick_names(s, "演员", "李连").empty());
    EXPECT_FALSE(pick_names(s, "影片名称", "卧虎").empty());
    EXPECT_FALSE(pick_names(s, "导演", "zy").empty());
    EXPECT_FALSE(pick_names(s, "客户姓名", "王").empty());
}

void damaged(testdb& other, const damage& d) {
    stocked(other);
    other.exec("insert into 客户 (客户号, 客户姓名) values ('1', '王五')");
    exec_raw(other.db().file(), testdb::dbpassword, {d.sql});
}

TEST(restored, a_file_whose_only_damage_is_in_its_name_index_is_checked_by_its_tables_and_restored) {
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        testdb other;
        damaged(other, d);
        tempfolder program;
        const toolrun r = checktool(program.path(), other.db().file());
        EXPECT_EQ(r.status, 0) << r.out;
        testdb work;
        work.folders.answers = {other.folder().string()};
        ASSERT_TRUE(dbcopy(work.ctx()).restore()) << work.msg.last();
        EXPECT_EQ(work.count("影片资料"), 2);
        finds(work.db());
    }
}

TEST(restored, reindex_and_the_rebuild_at_start_drop_a_damaged_index_whatever_its_state) {
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        for (const bool atstart : {false, true}) {
            testdb other;
            damaged(other, d);
            tempfolder folder;
            fs::copy_file(other.db().file(), folder.path() / "cd.mdb");
            store s(folder.path(), testdb::dbpassword, pwcost::minimum());
            if (atstart) {
                // The start rebuilds an index a pick list found broken.
                dbtxn txn(s);
                s.transaction_connection()->names().mark_broken();
                txn.commit();
                EXPECT_TRUE(refresh_search_index(s));
            } else {
                EXPECT_NO_THROW(reindex(s));
                EXPECT_NO_THROW(reindex(s));  // and again on the index it made
            }
            finds(s);
            auto conn = s.connect();
            EXPECT_EQ(integrity_problems(*conn), std::vector<std::string>{});
        }
    }
}

TEST(restored, the_check_says_what_is_true_of_a_file_it_cannot_read_or_that_holds_only_zeros) {
    tempfolder program, chosen;
    const fs::path zeros = chosen.path() / "cd.mdb";
    put(zeros, std::string(8192, '\0'));
    toolrun r = checktool(program.path(), zeros);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "所选的 cd.mdb 不是本系统的数据库文件\n");
    // A file whose reading fails, for any user: the tool's own memory from its start.
    r = checktool(program.path(), "/proc/self/mem");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "无法读取所选的 cd.mdb\n");
    if (::geteuid() != 0) {
        const fs::path locked = chosen.path() / "locked.mdb";
        testdb other;
        fs::copy_file(other.db().file(), locked);
        ::chmod(locked.c_str(), 0);
        r = checktool(program.path(), locked);
        EXPECT_EQ(r.out.rfind("无法读取文件 " + locked.string(), 0), 0u) << r.out;
    }
    r = checktool(program.path(), chosen.path() / "none.mdb");
    EXPECT_EQ(r.out, "找不到文件 " + (chosen.path() / "none.mdb").string() + "\n");
    // The restore's own check, on its private copy, says the same of zeros.
    testdb keys;
    const fs::path copy = program.path() / "zeros";
    put(copy, std::string(4096, '\0'));
    EXPECT_EQ(vet_restore_copy(keys.db(), copy), "所选的 cd.mdb 不是本系统的数据库文件");
}

}  // namespace
}  // namespace rentora
