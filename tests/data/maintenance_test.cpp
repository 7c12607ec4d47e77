// The tool's changes to a whole file: a new password, a new file, a level.
#include "store/maintenance.h"
#include "engine/file/fileengine.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "data/dberror.h"
#include "data/settings.h"
#include "faultvfs.h"
#include "store/demo.h"
#include "store/passwords.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::faultvfs;
using rentora::testing::testdb;

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return "<none>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True when the folder's file opens with what a fresh start reads from rentora.ini.
// Keys already derived for the same file may be handed in, to spare the derivation.
bool opens_as_started(const fs::path& folder, std::string* used = nullptr, store* keys = nullptr) {
    store s(folder, read_db_password(folder), pwcost::minimum());
    if (keys) s.adoptkeys(*keys);
    try {
        // Settling comes before connecting, because after a rekey that was cut off the file may
        // have the pending password and not the one in the setting. The password reported through
        // used is therefore read from the store after this call.
        settle_password(s);
        auto conn = s.connect();
        // SQLCipher accepts a wrong key silently and fails at the first read of a page, so a query
        // has to run before the file counts as open.
        dbstmt q(*conn, "select count(*) from 影片资料");
        q.step();
    } catch (const dberror&) {
        return false;
    }
    if (used) *used = s.password();
    return true;
}

class filechanges : public ::testing::Test {
protected:
    void SetUp() override {
        // A password in the environment of whoever runs the tests must not play a part; they are
        // about the password in rentora.ini.
        unsetenv("RENTORA_DB_PASSWORD");
        t.addfilm("001", "影片甲");
        // The setting is written here so that rentora.ini exists before a test takes its contents
        // for comparison.
        write_db_password(t.folder(), testdb::dbpassword);
    }
    testdb t;
};

TEST_F(filechanges, rekey_refuses_a_password_the_setting_cannot_hold_and_changes_nothing) {
    const std::string before = slurp(t.db().file());
    const std::string ini = slurp(t.folder() / "rentora.ini");
    // Refused are the empty password, a blank at either end, a password that is only a blank, and
    // a line break or tab even in the middle. File and setting are compared after each one, so a
    // refusal that came after a first write would show.
    for (const char* pw : {"", " kk", "kk ", " ", "k\nk", "k\tk"}) {
        EXPECT_THROW(rekey(t.db(), pw), dberror) << "[" << pw << "]";
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole encrypted file, as
        // EXPECT_EQ would.
        EXPECT_TRUE(slurp(t.db().file()) == before);
        EXPECT_EQ(slurp(t.folder() / "rentora.ini"), ini);
    }
    EXPECT_NO_THROW(rekey(t.db(), "k k"));  // a blank inside is kept as typed
    std::string used;
    EXPECT_TRUE(opens_as_started(t.folder(), &used));
    EXPECT_EQ(used, "k k");
}

TEST_F(filechanges, rekey_reports_success_with_the_setting_read_back_private_and_the_file_opening) {
    rekey(t.db(), "新密码1");
    EXPECT_EQ(file_db_password(t.folder()), "新密码1");
    // Success means that the steps in between are tidied up too: no pending entry and no temporary
    // file beside the setting.
    EXPECT_FALSE(read_pending_password(t.folder()));
    EXPECT_FALSE(fs::exists(t.folder() / "rentora.ini.tmp"));
    struct stat st {};
    ASSERT_EQ(::stat((t.folder() / "rentora.ini").c_str(), &st), 0);
    // The mask keeps only the permission bits of the mode. The setting holds the password in plain
    // text, so nobody but the owner may read it, also after it was replaced.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(opens_as_started(t.folder()));
    EXPECT_EQ(t.db().password(), "新密码1");
}

// The two halfway states are built by hand. In both the setting names the old password and the
// pending entry the new one; only the key of the file differs, and opening has to find out which
// of the two fits.
TEST_F(filechanges, a_rekey_stopped_at_either_side_of_the_file_change_is_settled_at_the_next_open) {
    // Stopped after the pending password was recorded: the file still has the old one.
    write_pending_password(t.folder(), "新的");
    EXPECT_EQ(file_db_password(t.folder()), testdb::dbpassword);
    std::string used;
    // The pending password does not fit the file, so the old one stays in use and the entry is
    // dropped.
    ASSERT_TRUE(opens_as_started(t.folder(), &used));
    EXPECT_EQ(used, testdb::dbpassword);
    EXPECT_FALSE(read_pending_password(t.folder()));

    // Stopped after the file took the new one, before the setting did.
    write_pending_password(t.folder(), "新的");
    {
        // The block closes this connection before the file is opened again below.
        auto conn = t.db().connect();
        // The engine is called directly, so the file changes while rentora.ini does not. The
        // length is in bytes, not characters: the two characters of this password take 6 bytes in
        // UTF-8.
        ASSERT_EQ(sqlite3_rekey(fileengine::of(*conn)->handle(), "新的", static_cast<int>(std::string("新的").size())),
                  SQLITE_OK);
    }
    // This time the pending password fits; it moves into the setting and its entry goes.
    ASSERT_TRUE(opens_as_started(t.folder(), &used));
    EXPECT_EQ(used, "新的");
    EXPECT_EQ(file_db_password(t.folder()), "新的");
    EXPECT_FALSE(read_pending_password(t.folder()));
}

// Each round repeats the rekey from the same start with the failure set one step later, until a
// round ends without having met it. After each round, setting and file must still fit together,
// whatever rekey reported.
TEST_F(filechanges, a_rekey_under_every_failing_write_leaves_a_pair_that_opens) {
    const auto pristine = t.folder() / "pristine";
    fs::copy_file(t.db().file(), pristine);
    // Every run starts from the same bytes, so the keys of both passwords are derived once.
    store oldkeys(t.folder(), testdb::dbpassword, pwcost::minimum());
    store newkeys(t.folder(), "新的", pwcost::minimum());
    oldkeys.adoptkeys(t.db());
    // The raw key depends on the salt in the file. Copies of pristine all carry the same salt, so
    // the key derived here holds for every round.
    newkeys.rawkey(filesalt(t.db().file()));
    faultvfs vfs;
    for (long n = 0;; ++n) {
        // A journal left by the round before belongs to other bytes. SQLite would take it for the
        // remains of a crash and roll it back into the fresh copy.
        fs::remove(t.folder() / "cd.mdb-journal");
        fs::copy_file(pristine, t.db().file(), fs::copy_options::overwrite_existing);
        write_db_password(t.folder(), testdb::dbpassword);
        store s(t.folder(), testdb::dbpassword, pwcost::minimum());
        s.adoptkeys(oldkeys);
        vfs.failafter(n);
        bool done = true;
        try {
            // The engine itself says nothing of a write that failed inside a re-encryption.
            rekey(s, "新的");
        } catch (const dberror&) {
            done = false;
        }
        // Asked before the failures are switched off, which has to happen before the checks below,
        // as they open and write the file themselves.
        const bool tripped = vfs.tripped();
        vfs.failafter(-1);
        std::string used;
        // This only picks which derived keys to hand over. Which password is right is still
        // decided by settling.
        const bool renamed = file_db_password(t.folder()) == "新的";
        ASSERT_TRUE(opens_as_started(t.folder(), &used, renamed ? &newkeys : &oldkeys)) << n;
        // After a reported success only the new password will do. After a failure either one is
        // accepted, as long as the file opens with it.
        if (done) {
            EXPECT_EQ(used, "新的") << n;
        }
        store check(t.folder(), used, pwcost::minimum());
        check.adoptkeys(used == "新的" ? newkeys : oldkeys);
        // Setting the column to its own value changes no data but makes the engine write, so the
        // file is shown to be writable as well as readable. The count is 1 because SetUp added one
        // film.
        EXPECT_EQ(check.connect()->execute("update 影片资料 set 总数 = 总数"), 1) << n;
        if (!tripped) break;
        // Ends the test if the failure is met in every round, which would otherwise loop forever.
        ASSERT_LT(n, 1000);
    }
}

// Nothing is restored between rounds: a failed round must leave the old bytes, which are the start
// of the next one. Old bytes with a reported success, or a new file with a reported failure, are
// both errors.
TEST_F(filechanges, a_replaced_file_is_whole_new_or_the_old_one_at_every_failing_write) {
    const std::string old = slurp(t.db().file());
    faultvfs vfs;
    int kept = 0, fresh = 0;
    for (long n = 0;; ++n) {
        vfs.failafter(n);
        bool done = true;
        try {
            replace_database(t.db(), "新店长", "pw");
        } catch (const dberror&) {
            done = false;
        }
        const bool tripped = vfs.tripped();
        vfs.failafter(-1);
        if (slurp(t.db().file()) == old) {
            ++kept;
            EXPECT_FALSE(done) << n;
        } else {
            ++fresh;
            EXPECT_TRUE(done) << n;
            EXPECT_TRUE(rentora::testing::integrity_ok(t));
            EXPECT_EQ(t.rows("select 名字, 级别 from 管理员"), std::vector<std::string>{"新店长|高级管理员"});
            EXPECT_EQ(t.count("影片资料"), 0);
        }
        // A name with a leading dot would be a half-made copy left behind, which must not happen
        // after a failure either.
        for (const auto& e : fs::directory_iterator(t.folder())) {
            EXPECT_NE(e.path().filename().string().front(), '.') << n << ": " << e.path();
        }
        if (!tripped) break;
        ASSERT_LT(n, 1000);
    }
    EXPECT_GT(kept, 0);
    // Once replaced, the file never equals the old bytes again, so a replacement in any round
    // before the last would be counted more than once.
    EXPECT_EQ(fresh, 1);
}

TEST(newfile, a_new_file_appears_complete_with_its_administrator_or_not_at_all_at_every_failing_write) {
    testdb t(testdb::contents::nothing);
    faultvfs vfs;
    int none = 0, whole = 0;
    for (long n = 0;; ++n) {
        // Every round starts without a database, including the one after a round that made it.
        fs::remove(t.db().file());
        vfs.failafter(n);
        bool done = true;
        try {
            init_database(t.db(), "店长", "pw");
        } catch (const dberror&) {
            done = false;
        }
        const bool tripped = vfs.tripped();
        vfs.failafter(-1);
        if (!fs::exists(t.db().file())) {
            ++none;
            EXPECT_FALSE(done) << n;
        } else {
            ++whole;
            EXPECT_TRUE(done) << n;
            EXPECT_EQ(t.rows("select 名字, 级别 from 管理员"), std::vector<std::string>{"店长|高级管理员"});
            EXPECT_TRUE(rentora::testing::integrity_ok(t));
        }
        // The folder began empty, so this check is stricter than the one for hidden names: a
        // leftover journal fails it too.
        for (const auto& e : fs::directory_iterator(t.folder())) {
            const auto name = e.path().filename().string();
            EXPECT_TRUE(name == "cd.mdb") << n << ": " << name;
        }
        if (!tripped) break;
        ASSERT_LT(n, 1000);
    }
    EXPECT_GT(none, 0);
    EXPECT_EQ(whole, 1);
}

TEST_F(filechanges, the_level_command_sets_one_account_and_keeps_a_senior) {
    const std::string pw = hashpw("x", t.db().cost());
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
           {dbvalue(pw), dbvalue(pw)});
    // These two names differ only in case, and the table takes both.
    t.exec(
        "insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('Twin', ?, '普通管理员', ?), ('twin', ?, "
        "'普通管理员', ?)",
        {dbvalue(pw), dbvalue(pw), dbvalue(pw), dbvalue(pw)});
    struct levelcase {
        const char* name;
        const char* level;
        levelchange outcome;
    };
    // The cases run in order on one file and build on each other. TWIN fits two accounts and is
    // refused as ambiguous. The administrator cannot be lowered while no other senior exists, but
    // can after 小王 is raised; then 小王 is the last senior and is refused in turn.
    const levelcase cases[] = {
        {"无人", "高级管理员", levelchange::noaccount},         {"TWIN", "高级管理员", levelchange::several},
        {testdb::admin, "普通管理员", levelchange::lastsenior}, {"小王", "高级管理员", levelchange::done},
        {testdb::admin, "普通管理员", levelchange::done},       {"小王", "普通管理员", levelchange::lastsenior},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.level);
        EXPECT_EQ(setlevel(t.db(), c.name, c.level), c.outcome);
    }
    EXPECT_EQ(t.rows("select 名字, 级别 from 管理员 order by rowid"),
              (std::vector<std::string>{"店长|普通管理员", "小王|高级管理员", "Twin|普通管理员", "twin|普通管理员"}));
}

TEST_F(filechanges, the_level_change_is_whole_or_not_at_all_under_every_failing_write) {
    const std::string pw = hashpw("x", t.db().cost());
    t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
           {dbvalue(pw), dbvalue(pw)});
    // A dberror is an expected result of a failing write and is caught here, so that it does not
    // end the run.
    const auto r = rentora::testing::faultrun(t, [](context& ctx) {
        try {
            setlevel(ctx.db, "小王", "高级管理员");
        } catch (const dberror&) {
        }
    });
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_GT(r.before, 0);
    EXPECT_EQ(r.after, 1);
}

TEST_F(filechanges, the_pending_entry_keeps_the_other_lines) {
    // The temporary stream is closed at the end of the statement, so the text is on file before
    // the next call reads it.
    std::ofstream(t.folder() / "rentora.ini") << "; shop\n[database]\npassword=ab\n[ui]\nx=1\n";
    write_pending_password(t.folder(), "cd");
    EXPECT_EQ(slurp(t.folder() / "rentora.ini"), "; shop\n[database]\npassword=ab\npending=cd\n[ui]\nx=1\n");
    // Writing the final password replaces ab with cd and removes the pending line in the same
    // call; the comment and the other section stay as they were.
    write_db_password(t.folder(), "cd");
    EXPECT_EQ(slurp(t.folder() / "rentora.ini"), "; shop\n[database]\npassword=cd\n[ui]\nx=1\n");
}

}  // namespace
