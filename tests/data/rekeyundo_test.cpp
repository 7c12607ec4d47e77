// A new database password that cannot be saved in rentora.ini is taken back:
// the file must still open with the password the next start reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/dberror.h"
#include "data/maintenance.h"
#include "data/settings.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// The first film's name through a store of its own, or the kind of failure.
std::string firstfilm(const std::filesystem::path& folder, const std::string& password) {
    store s(folder, password, pwcost::minimum());
    try {
        auto conn = s.connect();
        dbstmt q(conn->handle(), "select 影片名称 from 影片资料");
        return q.step() ? q.get(0).value_or("<null>") : "<none>";
    } catch (const dberror& e) {
        return e.what_kind() == dberror::kind::wrongkey ? "<wrong key>" : "<fails>";
    }
}

TEST(rekey, a_setting_that_cannot_be_written_leaves_the_file_on_its_old_password) {
    unsetenv("RENTORA_DB_PASSWORD");
    testdb t;
    t.addfilm("A1", "甲");
    // A folder where the setting file should be: it can be neither read nor replaced.
    std::filesystem::create_directory(t.folder() / "rentora.ini");
    EXPECT_ANY_THROW(rekey(t.db(), "zz"));
    EXPECT_EQ(t.db().password(), testdb::dbpassword);
    // The store that tried holds the old key again, not the new one.
    EXPECT_EQ(t.value("select 影片名称 from 影片资料"), "甲");
    EXPECT_EQ(firstfilm(t.folder(), read_db_password(t.folder())), "甲");
    EXPECT_EQ(firstfilm(t.folder(), "zz"), "<wrong key>");
}

}  // namespace
