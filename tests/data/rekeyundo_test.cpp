// A new database password whose setting cannot be written: the file must still
// open with the password the next start takes, and the store that tried must
// hold the key the file really has.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/dberror.h"
#include "data/diskio.h"
#include "data/settings.h"
#include "store/maintenance.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// The first film's name through a store of its own, or the kind of failure.
std::string firstfilm(const std::filesystem::path& folder, const std::string& password) {
    store s(folder, password, pwcost::minimum());
    try {
        auto conn = s.connect();
        dbstmt q(*conn, "select 影片名称 from 影片资料");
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
    // The store that tried still opens the file: its keys are the old ones.
    EXPECT_EQ(t.value("select 影片名称 from 影片资料"), "甲");
    EXPECT_EQ(firstfilm(t.folder(), read_db_password(t.folder())), "甲");
    EXPECT_EQ(firstfilm(t.folder(), "zz"), "<wrong key>");
}

// Fails the renames of the setting file from the `n`th on (0 is the first).
class settingfails : public diskio {
public:
    explicit settingfails(int n) : from_(n) {}
    int rename(const std::string& from, const std::string& to) override {
        if (std::filesystem::path(to).filename() == "rentora.ini" && seen_++ >= from_) {
            errno = EIO;
            return -1;
        }
        return diskio::rename(from, to);
    }

private:
    int from_;
    int seen_ = 0;
};

TEST(rekey, a_setting_that_fails_before_or_after_the_file_changes_leaves_a_file_the_next_start_opens) {
    unsetenv("RENTORA_DB_PASSWORD");
    // 0: the pending password cannot be recorded; 1: the final setting cannot be written.
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        testdb t;
        t.addfilm("A1", "甲");
        write_db_password(t.folder(), testdb::dbpassword);
        settingfails io(n);
        EXPECT_ANY_THROW(rekey(t.db(), "zz", io));
        EXPECT_EQ(t.value("select 影片名称 from 影片资料"), "甲") << "the store that tried opens the file";
        store next(t.folder(), read_db_password(t.folder()), pwcost::minimum());
        settle_password(next);
        EXPECT_EQ(firstfilm(t.folder(), next.password()), "甲");
        EXPECT_EQ(next.password(), n == 0 ? testdb::dbpassword : "zz");
        EXPECT_EQ(t.db().password(), next.password());
    }
}

}  // namespace
