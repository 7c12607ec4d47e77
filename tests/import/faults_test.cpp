// Every way the writing of the new file can fail leaves the folder as it was.
#include <cerrno>
#include <fstream>

#include "faultvfs.h"
#include "fixture.h"
#include "shell/diskio.h"

using namespace importtest;
using rentora::importoptions;

namespace {

// Proves that an import which cannot finish changes nothing in the shop's folder. An arranged shop
// records the folder's names and the old cd.mdb's bytes before any import runs, and unchanged
// compares both after each failure. The first test lets database writes fail one after another
// through faultvfs until an import gets through without meeting a fault. The second passes a
// failingio in the import options, so that one chosen file-system call fails instead.
std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One row in each table: every write of a whole import, and few of them.
std::vector<jetfixture::table> tinyshop() {
    auto tables = smallshop();
    // The min keeps an empty table empty, because a plain resize to 1 would add a row without
    // cells.
    for (auto& t : tables) t.rows.resize(std::min<std::size_t>(t.rows.size(), 1));
    return tables;
}

// A shop folder that holds a working cd.mdb already, or not.
struct arranged {
    shop s{tinyshop()};
    std::string original;
    std::set<std::string> before;
    explicit arranged(bool existing) {
        if (existing) {
            // The working database lives only for this block; the shop's folder keeps a copy of
            // its file, and original holds the bytes to compare with later.
            rentora::testing::testdb working;
            std::filesystem::copy_file(working.db().file(), s.db.db().file());
            original = read_bytes(s.db.db().file());
        }
        before = entries(s.db.folder());
    }
    void unchanged(const std::string& why) {
        EXPECT_EQ(entries(s.db.folder()), before) << why;
        // With no old file original stays empty, and the list of names alone shows that no cd.mdb
        // appeared.
        if (!original.empty()) {
            EXPECT_EQ(read_bytes(s.db.db().file()), original) << why;
        }
    }
};

TEST(import_faults, a_write_failing_at_any_point_leaves_no_new_file_and_the_old_cd_mdb_as_it_was) {
    // The third run adds a senior administrator to the rows written.
    const struct {
        bool existing;
        const char* admin;
    } runs[] = {{false, ""}, {true, ""}, {false, "店长"}};
    for (const auto& [existing, admin] : runs) {
        arranged a(existing);
        importoptions o;
        o.force = true;
        o.admin = admin;
        o.adminpassword = "新密码";
        rentora::testing::faultvfs vfs;
        int failures = 0;
        // Each round imports into the same folder with the fault one write later, so the count of
        // rounds follows the import and needs no fixed limit. Anything a failed round left behind
        // would show in unchanged.
        for (long n = 0;; ++n) {
            vfs.failafter(n);
            bool done = false;
            try {
                a.s.run(o);
                done = true;
            } catch (const std::exception&) {
            }
            // An untripped fault means n lies past the last write: this import ran undisturbed,
            // must have succeeded, and ends the loop.
            if (!vfs.tripped()) {
                ASSERT_TRUE(done) << "no fault, yet the import failed";
                break;
            }
            ++failures;
            EXPECT_FALSE(done) << "write " << n << " failed, yet the import reported success";
            a.unchanged("after write " + std::to_string(n) + " failed");
        }
        // The last count is still set, as the import never reached it, so it is replaced before
        // the checks below use the database.
        vfs.failafter(-1);
        EXPECT_GT(failures, 20);  // the schema, the rows and the commit all met a fault
        EXPECT_EQ(a.s.db.count("影片资料"), 1);
        EXPECT_EQ(a.s.db.count("管理员"), *admin ? 2 : 1);
        // Over an old file the folder holds the new cd.mdb and the kept one; otherwise the new
        // file alone.
        EXPECT_EQ(entries(a.s.db.folder()).size(), existing ? 2u : 1u);
    }
}

// Lets one kind of file-system call fail.
struct failingio : rentora::diskio {
    std::string failing;
    // Fails as a system call does, with -1 and the reason in errno.
    int fail() {
        errno = EIO;
        return -1;
    }
    int fsync(int fd) override { return failing == "fsync" ? fail() : diskio::fsync(fd); }
    int rename(const std::string& from, const std::string& to) override {
        // The size test comes first because compare throws when its start lies past the end, and
        // size() - 7 wraps round for a shorter name.
        const bool into_place = to.size() >= 7 && to.compare(to.size() - 7, 7, "/cd.mdb") == 0;
        return failing == "rename" || (failing == "rename-into-place" && into_place) ? fail()
                                                                                     : diskio::rename(from, to);
    }
    int link(const std::string& from, const std::string& to) override {
        return failing == "link" ? fail() : diskio::link(from, to);
    }
};

TEST(import_faults, a_file_system_call_that_fails_replaces_nothing_and_a_missing_hard_link_falls_back_to_a_copy) {
    const struct {
        const char* call;
        bool existing;
        bool succeeds;
    } cases[] = {
        {"fsync", false, false},
        {"fsync", true, false},
        {"rename", false, false},
        {"rename", true, false},
        {"rename-into-place", true, false},
        {"link", false, false},
        {"link", true, true},
    };
    for (const auto& c : cases) {
        arranged a(c.existing);
        std::ofstream(a.s.db.folder() / "cd.mdb-journal") << "unfinished";
        // The journal was added after arranged took its list, so the list is taken again;
        // otherwise unchanged would report the journal as new.
        a.before = entries(a.s.db.folder());
        failingio io;
        io.failing = c.call;
        importoptions o;
        o.force = true;
        o.io = &io;
        const std::string what = std::string(c.call) + (c.existing ? " over a file" : "");
        if (!c.succeeds) {
            const auto said = a.s.refused(o);
            ASSERT_FALSE(said.empty()) << what;
            EXPECT_NE(said[0].find("没有替换任何文件"), std::string::npos) << what << ": " << said[0];
            a.unchanged(what);
            EXPECT_EQ(read_bytes(a.s.db.folder() / "cd.mdb-journal"), "unfinished") << what;
            continue;
        }
        const auto report = a.s.run(o);
        // The link failed, yet the backup must hold the old file byte for byte.
        EXPECT_EQ(read_bytes(report.backup), a.original) << what;
        EXPECT_EQ(a.s.db.count("管理员"), 1) << what;
    }
}

}  // namespace
