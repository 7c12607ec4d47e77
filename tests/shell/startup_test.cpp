// What the program does with its file while the splash shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/dberror.h"
#include "data/schema.h"
#include "data/store.h"
#include "fakes.h"
#include "faultvfs.h"
#include "shell/splash.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

const char* const hasindex = "select count(*) from sqlite_master where name = '客户_号码'";

// A file as an earlier version made it: the member-number index is missing.
void older(testdb& t) {
    t.exec("drop index 客户_号码");
    for (const char* n : {"6", "10", "5"}) t.exec("insert into 客户 (客户号) values (?)", {dbvalue(std::string(n))});
}

TEST(startup, the_key_is_derived_during_the_splash_so_the_first_action_derives_none) {
    testdb t;
    store fresh(t.folder(), testdb::dbpassword, pwcost::minimum());
    rentora::testing::manualticker timer;
    load splash(timer);
    int prepared = 0;
    splash.start([] {},
                 [&] {
                     ++prepared;
                     prepare_store(fresh);
                 });
    EXPECT_EQ(prepared, 0);  // not before the screen is up
    timer.fire();
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(fresh.derivations(), 1u);
    timer.fire();
    timer.fire();
    EXPECT_EQ(prepared, 1);
    fresh.connect();
    EXPECT_EQ(fresh.derivations(), 1u);
}

TEST(startup, an_older_file_gets_the_member_number_index_and_a_file_that_cannot_open_is_left_to_the_login) {
    testdb t;
    older(t);
    const std::string before = t.value("select count(*) from sqlite_master");
    prepare_store(t.db());
    EXPECT_EQ(t.value("select count(*) from sqlite_master"), before);  // the splash writes nothing
    upgrade_database(t.db());
    EXPECT_EQ(t.value(hasindex), "1");
    EXPECT_EQ(t.value("pragma integrity_check"), "ok");
    // The added index is the one a new file has: backup and restore accept the file.
    std::string why;
    auto conn = t.db().connect();
    EXPECT_TRUE(check_schema(*conn, &why)) << why;
    upgrade_database(t.db());  // nothing more to add
    EXPECT_EQ(t.value(hasindex), "1");

    testdb gone;
    std::filesystem::remove(gone.db().file());
    EXPECT_NO_THROW(prepare_store(gone.db()));
    EXPECT_FALSE(std::filesystem::exists(gone.db().file()));
}

// A file that cannot be written (n = 0) stays as it is, without the index.
TEST(startup, the_member_number_index_is_added_whole_or_not_at_all_at_every_failing_write) {
    rentora::testing::faultvfs vfs;
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        vfs.failafter(-1);
        testdb t;
        older(t);
        vfs.failafter(n);
        try {
            upgrade_database(t.db());
        } catch (const dberror&) {
        }
        const bool tripped = vfs.tripped();
        vfs.failafter(-1);
        EXPECT_EQ(t.value("pragma integrity_check"), "ok");
        EXPECT_EQ(t.value(hasindex), tripped ? "0" : "1");
        EXPECT_EQ(t.count("客户"), 3);
        if (!tripped) break;
        ASSERT_LT(n, 200);
    }
}

}  // namespace
