// A cd.mdb written by the first release (SQLCipher 3's settings): tests/data/fixtures/release-1.0.mdb,
// made by that release's rentora-db (init --admin 店长 with the password release1, then demo --films 12
// --members 5), with the default database password.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/dbconn.h"
#include "engine/file/pageone.h"
#include "shimvfs.h"
#include "store/migrate.h"
#include "store/passwords.h"
#include "store/schema.h"
#include "store/searchindex.h"
#include "store/store.h"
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

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// What runs cut off left beside the file: the hidden copy of a run whose
// process is gone is swept, one still running keeps its own; a run cut off
// after it kept the old bytes under a dated name gives them no second one.
TEST_F(legacyfile, the_next_run_sweeps_what_runs_cut_off_left_and_keeps_one_dated_copy) {
    const std::string dead = ".cd.mdb.migrating-999999999", alive = ".cd.mdb.migrating-" + std::to_string(::getppid());
    const struct {
        const char* what;
        bool linked;       // the old file already has a dated name, by a link
        bool olderbak;     // a dated copy of other bytes, kept by an earlier action
        std::size_t baks;  // the dated copies after the migration
    } cases[] = {
        {"cut off while exporting", false, false, 1},
        {"cut off between the link and the rename", true, false, 1},
        {"a dated copy of another time beside it", false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tempfolder f;
        fs::copy_file(release1, f.path() / "cd.mdb");
        for (const auto& n : {dead, dead + "-journal", alive}) std::ofstream(f.path() / n) << "half a copy";
        if (c.linked) fs::create_hard_link(f.path() / "cd.mdb", f.path() / "cd.mdb.20261201-101010.bak");
        if (c.olderbak) std::ofstream(f.path() / "cd.mdb.20261130-090000.bak") << "an older file";
        store m{f.path(), "jq", pwcost::minimum()};
        const fs::path kept = migrate_legacy(m);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(formatof(m), cipherformat::current);
        EXPECT_TRUE(bytes(kept) == bytes(release1));
        if (c.linked) {
            EXPECT_EQ(kept.filename(), "cd.mdb.20261201-101010.bak");
        }
        EXPECT_EQ(dated(f.path()).size(), c.baks);
        const auto left = names(f.path());
        EXPECT_EQ(std::count(left.begin(), left.end(), alive), 1);
        EXPECT_EQ(std::count_if(left.begin(), left.end(), [&](const std::string& n) { return n.starts_with(dead); }),
                  0);
    }
}

// A disc that loses the writes it said it made: when the engine lets go of
// the hidden copy of a migration, the second half of it never reached the
// disc. Only the rows counted again from the disc can tell.
struct losingfile {
    sqlite3_file base;
    sqlite3_file* real;
    bool losing;
};
sqlite3_file* below(sqlite3_file* f) { return reinterpret_cast<losingfile*>(f)->real; }
int l_close(sqlite3_file* f) {
    if (below(f)->pMethods == nullptr) return SQLITE_OK;
    sqlite3_int64 size = 0;
    if (reinterpret_cast<losingfile*>(f)->losing && below(f)->pMethods->xFileSize(below(f), &size) == SQLITE_OK)
        below(f)->pMethods->xTruncate(below(f), size / 2 / 4096 * 4096);
    return below(f)->pMethods->xClose(below(f));
}
int l_read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return below(f)->pMethods->xRead(below(f), b, n, o); }
int l_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return below(f)->pMethods->xWrite(below(f), b, n, o);
}
int l_truncate(sqlite3_file* f, sqlite3_int64 n) { return below(f)->pMethods->xTruncate(below(f), n); }
int l_sync(sqlite3_file* f, int flags) { return below(f)->pMethods->xSync(below(f), flags); }
int l_size(sqlite3_file* f, sqlite3_int64* n) { return below(f)->pMethods->xFileSize(below(f), n); }
int l_lock(sqlite3_file* f, int l) { return below(f)->pMethods->xLock(below(f), l); }
int l_unlock(sqlite3_file* f, int l) { return below(f)->pMethods->xUnlock(below(f), l); }
int l_check(sqlite3_file* f, int* out) { return below(f)->pMethods->xCheckReservedLock(below(f), out); }
int l_control(sqlite3_file* f, int op, void* arg) { return below(f)->pMethods->xFileControl(below(f), op, arg); }
int l_sector(sqlite3_file* f) { return below(f)->pMethods->xSectorSize(below(f)); }
int l_device(sqlite3_file* f) { return below(f)->pMethods->xDeviceCharacteristics(below(f)); }
const sqlite3_io_methods losing_methods = {
    1,         l_close,  l_read,   l_write, l_truncate, l_sync,  l_size,  l_lock,  l_unlock, l_check,
    l_control, l_sector, l_device, nullptr, nullptr,    nullptr, nullptr, nullptr, nullptr,
};

int l_open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outflags) {
    sqlite3_vfs* real = testing::shimvfs::real(v);
    auto* lf = reinterpret_cast<losingfile*>(f);
    lf->real = reinterpret_cast<sqlite3_file*>(lf + 1);
    lf->losing =
        (flags & SQLITE_OPEN_MAIN_DB) && name != nullptr && std::string(name).find(".migrating-") != std::string::npos;
    std::memset(lf->real, 0, static_cast<std::size_t>(real->szOsFile));
    const int rc = real->xOpen(real, name, lf->real, flags, outflags);
    lf->base.pMethods = lf->real->pMethods != nullptr ? &losing_methods : nullptr;
    return rc;
}

TEST_F(legacyfile, a_copy_that_silently_lost_writes_is_refused_by_the_row_count_and_the_old_file_stays_alone) {
    const auto before = everything(s);
    {
        testing::shimvfs losing("losing", nullptr, {static_cast<int>(sizeof(losingfile)), l_open});
        EXPECT_THROW(migrate_legacy(s), dberror);
    }
    EXPECT_TRUE(bytes(s.file()) == bytes(release1));
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"cd.mdb"});
    EXPECT_EQ(everything(s), before);
}

}  // namespace
}  // namespace rentora
