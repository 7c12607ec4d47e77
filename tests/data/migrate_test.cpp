// A cd.mdb written by the first release (SQLCipher 3's settings): tests/data/fixtures/release-1.0.mdb,
// made by that release's rentora-db (init --admin 店长 with the password release1, then demo --films 12
// --members 5), with the default database password.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/dbconn.h"
#include "data/migrate.h"
#include "data/pageone.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/searchindex.h"
#include "data/store.h"
#include "testdb.h"

namespace rentora {
namespace {

namespace fs = std::filesystem;
using testing::tempfolder;

const fs::path release1 = fs::path(RENTORA_FIXTURES) / "release-1.0.mdb";

std::string bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The prefix ends in a dot, so cd.mdb itself is not counted.
std::vector<fs::path> dated(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().starts_with("cd.mdb.") && e.path().extension() == ".bak")
            out.push_back(e.path());
    }
    return out;
}

cipherformat formatof(store& s) {
    // The first page is tried with the key that the store derives for the salt and format asked
    // about, so the answer comes from the file's bytes and not from what the store remembers.
    const auto p = read_pageone(s.file(), [&](const std::string& salt, cipherformat f) { return s.rawkey(salt, f); });
    EXPECT_TRUE(p.has_value());
    // The fallback only gives the helper something to return; the expectation above has already
    // failed the test by then.
    return p ? p->format : cipherformat::legacy;
}

// Every row of every table, in row order: what a migration must keep.
std::vector<std::string> everything(store& s) {
    auto conn = s.connect();
    std::vector<std::string> out;
    for (const auto& t : schema_tables()) {
        // The heading keeps rows of neighbouring tables apart, so a row that moved from one to the
        // next would change the list.
        out.push_back("[" + t.name + "]");
        // A table added since the file was written is there, empty, only after the upgrade.
        if (t.added && !dbstmt(*conn, "select 1 from sqlite_master where name = ?", {dbvalue(t.name)}).step()) continue;
        dbstmt q(*conn, "select " + rentora::testing::cols(t.name) + " from " + quoteid(t.name) + " order by rowid");
        while (q.step()) {
            std::string row;
            // Null is written out, so a migration that turned Null into empty text would show as a
            // difference.
            for (int i = 0; i < q.columns(); ++i) row += (i ? "|" : "") + q.get(i).value_or("<null>");
            out.push_back(row);
        }
    }
    return out;
}

// What the engine's own shell prints for statements given after PRAGMA key.
std::string shell(const fs::path& file, const std::string& statements) {
    // The script stays in the database's folder, so a test that uses this helper cannot also check
    // that the folder holds nothing else.
    const std::string script = (file.parent_path() / "shell.sql").string();
    std::ofstream(script) << "PRAGMA key='jq';\n" << statements << "\n";
    // Error output is joined to the normal output, because a refused file is recognised by its
    // message.
    const std::string command = "sqlcipher -batch '" + file.string() + "' < '" + script + "' 2>&1";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

class legacyfile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(release1)) << release1;
        // Tests work on a copy, and the fixture is read again later as the reference for the old
        // bytes.
        fs::copy_file(release1, folder.path() / "cd.mdb");
    }
    tempfolder folder;
    // Declared after folder because it is built from its path. The store exists before SetUp
    // copies the file in, so making one must not need the file.
    store s{folder.path(), "jq", pwcost::minimum()};
};

TEST_F(legacyfile, is_read_as_it_is_until_it_is_migrated) {
    EXPECT_EQ(formatof(s), cipherformat::legacy);
    auto conn = s.connect();
    dbstmt films(*conn, "select count(*) from 影片资料");
    ASSERT_TRUE(films.step());
    EXPECT_EQ(films.integer(0), 12);
}

TEST_F(legacyfile, is_migrated_at_its_first_open_with_every_row_and_its_old_bytes_kept_under_a_dated_name) {
    // Read through the old format before the upgrade; the same function reads the new file
    // afterwards, so the two lists can be compared directly.
    const auto before = everything(s);
    upgrade_database(s);
    EXPECT_EQ(formatof(s), cipherformat::current);
    EXPECT_EQ(everything(s), before);
    const auto kept = dated(folder.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(bytes(kept[0]) == bytes(release1));
    // The new file must be readable and writable by its owner and nobody else.
    EXPECT_EQ(fs::status(s.file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    {
        auto conn = s.connect();
        EXPECT_EQ(integrity_problems(*conn), std::vector<std::string>{});
        dbstmt admin(*conn, "select 密码 from 管理员 where 名字 = '店长'");
        ASSERT_TRUE(admin.step());
        // The stored hash must still accept the administrator's password, so nobody needs a new
        // one after the migration.
        EXPECT_TRUE(verifyhash(admin.get(0).value_or(""), "release1"));
    }
    // The names are still found as they are typed.
    EXPECT_FALSE(pick_names(s, "影片名称", "片").empty());
    // Nothing else is left behind, and the next start migrates nothing.
    for (const auto& e : fs::directory_iterator(folder.path())) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
    // The file is already in the current format, so a second call must not make another dated
    // copy.
    upgrade_database(s);
    EXPECT_EQ(dated(folder.path()).size(), 1u);
}

TEST_F(legacyfile, opens_in_the_engines_own_shell_with_the_password_after_the_migration) {
    // With its default settings the shell cannot read a file in the old format, so this failure is
    // the starting point that the migration has to change.
    EXPECT_NE(shell(s.file(), "select count(*) from 影片资料;").find("file is not a database"), std::string::npos);
    upgrade_database(s);
    EXPECT_EQ(shell(s.file(), "select count(*) from 影片资料; select count(*) from 客户;"), "ok\n12\n5\n");
}

// Fails one kind of call of the file system with ENOSPC.
struct refusingio : diskio {
    // Holds the name of the call to refuse; other calls go on to the real disc.
    std::string which;
    int open(const std::string& path, int flags, mode_t mode) override {
        // The comma sets errno first and then returns -1, the way a failed system call reports
        // itself.
        if (which == "open") return errno = ENOSPC, -1;
        return diskio::open(path, flags, mode);
    }
    int link(const std::string& from, const std::string& to) override {
        if (which == "link") return errno = ENOSPC, -1;
        return diskio::link(from, to);
    }
    int rename(const std::string& from, const std::string& to) override {
        if (which == "rename") return errno = ENOSPC, -1;
        return diskio::rename(from, to);
    }
};

TEST_F(legacyfile, a_migration_stopped_by_the_disc_leaves_the_file_as_it_was_and_nothing_beside_it) {
    // The three calls fail at different points of the migration. A round starts from what the last
    // one left, so the checks on bytes and names also guard the start of the next.
    for (const char* call : {"open", "link", "rename"}) {
        SCOPED_TRACE(call);
        refusingio io;
        io.which = call;
        EXPECT_THROW(migrate_legacy(s, io), dberror);
        EXPECT_TRUE(bytes(s.file()) == bytes(release1));
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(folder.path())) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"cd.mdb"});
    }
    // The key comes from the same store, so this also shows that it can still read the old file
    // after three failed attempts.
    EXPECT_EQ(formatof(s), cipherformat::legacy);
}

}  // namespace
}  // namespace rentora
