/*
 * Runs stores against real encrypted files in temporary folders: how keys are derived and reused,
 * how a failed open is classified and worded, and how transactions, rekeying and password resets
 * leave the data. A store holds the folder, password and derived keys, and a dblink opens queries
 * through it. Several tests depend on order, since a key must already be in use, or a counter
 * already read, before the step under test.
 */
#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <fstream>

#include "data/dberror.h"
#include "data/settings.h"
#include "store/dblink.h"
#include "store/demo.h"
#include "store/maintenance.h"
#include "store/schema.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

// Turns a failed open into its kind, so callers can compare causes directly. The link must also be
// closed after the throw. If the open succeeds, the test is marked failed and the engine kind is
// returned just to have a value.
dberror::kind open_failure(store& s) {
    dblink link(s);
    try {
        link.opendb("select * from 管理员");
    } catch (const dberror& e) {
        EXPECT_FALSE(link.isopen());
        return e.what_kind();
    }
    ADD_FAILURE() << "the open should have failed";
    return dberror::kind::engine;
}

TEST(store, the_key_is_derived_once_per_file_salt_not_per_open) {
    tempfolder f;
    store s(f.path(), "jq", pwcost::minimum());
    init_database(s, "店长", "pw");
    // Read after init_database, so derivations made while creating the file do not count. Of the
    // twenty opens below, the first may derive a key for the file's salt and the rest must reuse
    // it.
    const auto before = s.derivations();
    dblink link(s);
    for (int i = 0; i < 20; ++i) {
        link.opendb("select * from 管理员");
        link.closedb();
    }
    EXPECT_LE(s.derivations() - before, 1u);
}

TEST(store, the_raw_key_opens_the_same_file_as_the_passphrase) {
    testdb t;
    t.addfilm("A1", "甲");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(t.db().file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // SQLCipher derives the key from this two-byte passphrase itself, independently of the store.
    // A wrong key is not reported here but at the first read of the file, so the prepare below is
    // the real check.
    sqlite3_key(db, "jq", 2);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select 影片名称 from 影片资料", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "甲");
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    // The column text belongs to the statement too, so it is compared before this.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(store, each_way_a_file_fails_to_open_is_told_apart) {
    tempfolder empty;
    store missing(empty.path(), "jq");
    EXPECT_EQ(open_failure(missing), dberror::kind::missing);
    EXPECT_FALSE(std::filesystem::exists(empty.path() / "cd.mdb")) << "opening must never create the file";

    testdb t;
    store wrong(t.folder(), "xx");
    EXPECT_EQ(open_failure(wrong), dberror::kind::wrongkey);

    tempfolder junk;
    std::ofstream(junk.path() / "cd.mdb") << "this is a letter, not a database";
    store text(junk.path(), "jq");
    EXPECT_EQ(open_failure(text), dberror::kind::notadb);

    tempfolder plain;
    {
        sqlite3* db = nullptr;
        sqlite3_open((plain.path() / "cd.mdb").c_str(), &db);
        // SQLite writes the file header only once something is stored. Without this statement the
        // file would hold no plain database to recognise.
        sqlite3_exec(db, "create table t (x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    store unencrypted(plain.path(), "jq");
    EXPECT_EQ(open_failure(unencrypted), dberror::kind::notadb);
}

TEST(store, the_messages_name_the_cause) {
    EXPECT_EQ(describe(dberror(dberror::kind::missing, "")), "找不到数据库文件 cd.mdb！！！");
    EXPECT_EQ(describe(dberror(dberror::kind::wrongkey, "")), "数据库密码错误，无法打开 cd.mdb！！！");
    EXPECT_EQ(describe(dberror(dberror::kind::notadb, "")), "cd.mdb 不是本系统的数据库文件！！！");
    // The program's own words pass through; the engine's English text never does.
    EXPECT_EQ(describe(dberror(dberror::kind::engine, "无法由数据库密码算出密钥")),
              "数据库操作失败：无法由数据库密码算出密钥");
    // The rows share one English text, so the wording can come only from the kind and code. An
    // engine error made without a code, as above, shows its own text; with SQLITE_SCHEMA the
    // number 17 is shown instead.
    const struct {
        dberror::kind kind;
        int code;
        const char* said;
    } engine[] = {
        {dberror::kind::diskio, SQLITE_IOERR_WRITE, "读写磁盘时出错，本次操作没有完成！！！"},
        {dberror::kind::full, SQLITE_FULL, "磁盘已满，本次操作没有完成！！！"},
        {dberror::kind::duplicate, SQLITE_CONSTRAINT_UNIQUE,
         "数据库操作失败：要写入的记录与已有的记录重复，没有写入任何内容！！！"},
        {dberror::kind::damaged, SQLITE_CORRUPT, "cd.mdb 已经损坏，请用“恢复数据库”换上备份！！！"},
        {dberror::kind::busy, SQLITE_BUSY, "cd.mdb 正在被其他程序使用，请稍后再试！！！"},
        // The server's: a clash of locks undone whole, and a row held past the wait.
        {dberror::kind::clash, 0, "其他柜台正在修改同一条记录，本次操作没有完成，请再试一次！！！"},
        {dberror::kind::held, 0, "要修改的记录正在被其他柜台使用，请稍后再试！！！"},
        {dberror::kind::untrusted, 0,
         "数据库服务器的证书不是由 rentora.ini 中 [server] 的 sslrootcert 所指的证书机构签发的，"
         "程序拒绝连接，请检查这项设置！！！"},
        {dberror::kind::wronghost, 0,
         "数据库服务器的证书不是为 rentora.ini 中 [server] 的 host 所写的主机名签发的，"
         "程序拒绝连接，请检查这项设置！！！"},
        {dberror::kind::norights, 0,
         "数据库服务器上的这个用户没有这项操作的权限（柜台用户不能修改或删除交易记录，也不能更改数据表），"
         "请用店主的用户操作！！！"},
        {dberror::kind::engine, SQLITE_SCHEMA, "数据库操作失败（数据库引擎代码 17），本次操作没有完成！！！"},
    };
    for (const auto& c : engine) {
        EXPECT_EQ(describe(dberror(c.kind, "disk I/O error", c.code)), c.said) << c.code;
    }
}

TEST(store, a_transaction_left_without_commit_is_undone) {
    testdb t;
    t.addfilm("A1", "甲", 5);
    {
        // The link is opened on the same store, so its update belongs to this transaction. Leaving
        // the block without commit takes the count from 4 back to 5; the second block differs only
        // in the commit and keeps 4.
        dbtxn txn(t.db());
        dblink link(t.db());
        link.opendb("select * from 影片资料");
        link.myrec.set("总数", 4LL);
        link.myrec.update();
        link.closedb();
    }
    EXPECT_EQ(t.value("select 总数 from 影片资料"), "5");
    {
        dbtxn txn(t.db());
        dblink link(t.db());
        link.opendb("select * from 影片资料");
        link.myrec.set("总数", 4LL);
        link.myrec.update();
        link.closedb();
        txn.commit();
    }
    EXPECT_EQ(t.value("select 总数 from 影片资料"), "4");
}

// The automatic backup's thread works on a store of its own: the same data,
// without deriving the key again.
TEST(store, a_twin_reads_the_same_data_with_the_keys_already_derived) {
    testdb t;
    t.addfilm("A1", "甲");
    const auto twin = t.db().twin();
    EXPECT_EQ(twin->folder(), t.db().folder());
    EXPECT_EQ(twin->onserver(), t.db().onserver());
    dblink link(*twin);
    link.opendb("select * from 影片资料");
    EXPECT_EQ(link.myrec.text("影片名称"), "甲");
    link.closedb();
    // Checked after the read, because a key could be derived as late as the first open. Zero means
    // the twin read the encrypted file with keys taken over from its source.
    EXPECT_EQ(twin->derivations(), 0u);
}

// Only a folder without cd.mdb still waits for rentora-db to make the data.
TEST(store, the_data_awaits_making_only_where_the_file_is_missing) {
    testdb t;
    EXPECT_FALSE(t.db().awaits_data());
    tempfolder empty;
    store bare(empty.path(), "jq", pwcost::minimum());
    EXPECT_TRUE(bare.awaits_data());
}

TEST(store, a_replaced_file_with_a_new_salt_opens_at_the_next_action) {
    testdb first;
    testdb second;
    second.addfilm("B1", "乙");
    dblink link(first.db());
    // This first open makes the store use a key for the old file's salt; without it the test could
    // not show that an outdated key is given up. The link is closed before the copy, so the file
    // is not overwritten under an open query.
    link.opendb("select * from 影片资料");
    EXPECT_TRUE(link.myrec.eof());
    link.closedb();
    // Another file of the same password, as a restore brings it: it has its own salt.
    std::filesystem::copy_file(second.db().file(), first.db().file(),
                               std::filesystem::copy_options::overwrite_existing);
    link.opendb("select * from 影片资料");
    EXPECT_EQ(link.myrec.text("影片名称"), "乙");
    link.closedb();
}

TEST(maintenance, rekey_changes_the_file_and_the_setting_together) {
    testdb t;
    t.addfilm("A1", "甲");
    rekey(t.db(), "zz");
    EXPECT_EQ(read_db_password(t.folder()), "zz");
    // The password is read back from the setting instead of written as zz, so this open succeeds
    // only if file and setting agree. The old password must then fail as a wrong key, which shows
    // the file itself was changed.
    store reopened(t.folder(), read_db_password(t.folder()));
    dblink link(reopened);
    link.opendb("select * from 影片资料");
    EXPECT_EQ(link.myrec.text("影片名称"), "甲");
    link.closedb();
    store old(t.folder(), "jq");
    EXPECT_EQ(open_failure(old), dberror::kind::wrongkey);
}

TEST(maintenance, resetting_passwords_hashes_both_and_names_a_missing_account) {
    testdb t;
    EXPECT_TRUE(resetpasswords(t.db(), "店长", "New2"));
    EXPECT_FALSE(resetpasswords(t.db(), "无人", "x"));
    // A count of 1 means one row has hashes in both columns, so the call for the unknown name
    // added no second one.
    EXPECT_EQ(t.value("select count(*) from 管理员 where 密码 like '$argon2id$%' and 解屏密码 like '$argon2id$%'"),
              "1");
}

}  // namespace
