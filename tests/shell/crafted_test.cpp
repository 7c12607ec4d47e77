// Files made to attack the engine, offered for restore: each is refused, or
// put in place harmless because its search index is never used.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "copyfixture.h"
#include "crafted.h"
#include "engine/file/pageone.h"
#include "shell/restorecheck.h"
#include "store/demo.h"
#include "store/schema.h"
#include "store/searchindex.h"

namespace rentora {
namespace {

using testing::craft;
using testing::craftcases;
using testing::craftfile;

// A shop's file to be crafted: films with several actors each, so that the
// actors' index has segments to spoil.
void stocked(testdb& t) {
    // The count of 30 is what later tests look for: a working file that held one film before a
    // restore and holds 30 after it can only have taken the chosen file's data.
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        // The number is part of each name, so no two films share an actor and 30 films give 120
        // different names.
        t.addfilm("C" + n, "影片" + n, 3, {"演员甲" + n, "演员乙" + n, "演员丙" + n, "演员丁" + n});
    }
}

// What one run of the tool gave back. The status stays -1 when the command could not be started or
// did not end by itself, which matches neither of the expected codes, 0 and 1.
struct toolrun {
    int status = -1;
    std::string out;
};

// rentora-db check FILE, as a shop owner would run it.
toolrun checktool(const fs::path& folder, const fs::path& file) {
    // Single quotes make the shell take each path as one word even when it holds blanks. Standard
    // error is dropped, so the text collected is what the tool writes to standard output, and that
    // is where the refusal is looked for.
    const std::string command = "'" + checker_beside_program().string() + "' --dir '" + folder.string() + "' check '" +
                                file.string() + "' 2>/dev/null";
    toolrun r;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        // A line longer than 511 bytes arrives in pieces and is joined again by the appending.
        // Reading to the end before pclose matters, because a child still writing to a full pipe
        // would never finish.
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
        const int status = ::pclose(p);
        // pclose returns a wait status and not the exit code, so the code has to be unpacked; on
        // Linux an exit code of 1 arrives as 256.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

// What a multi-row write leaves in a restored file: the index must take it
// and find it, and the file must not grow beyond reason.
void writes_and_finds(testdb& work) {
    work.addfilm("N1", "新到的影片", 5, {"新演员一", "新演员二", "新演员三", "新演员四"});
    auto conn = work.db().connect();
    EXPECT_EQ(integrity_problems(*conn), std::vector<std::string>{});
    // The third of the four new actors is searched for, so an index that took only the first row
    // of the write would fail here.
    EXPECT_FALSE(pick_names(work.db(), "演员", "新演员三").empty());
    EXPECT_FALSE(pick_names(work.db(), "影片名称", "新到").empty());
    // The bound is 4 times 2 to the 20th, which is 4194304 bytes or 4 MiB.
    EXPECT_LT(fs::file_size(work.db().file()), 4u << 20);
}

TEST(craftedfixtures, a_header_written_again_unchanged_leaves_a_file_the_engine_reads) {
    testdb t;
    stocked(t);
    // The callback changes nothing, so this proves the rewriting itself keeps a file readable.
    // Without it, a refusal of a crafted file could come from the rewriting and not from what was
    // altered.
    testing::rewrite_header(t.db().file(), testdb::dbpassword, [](std::string&, std::size_t) {});
    auto conn = t.db().connect();
    EXPECT_EQ(integrity_problems(*conn), std::vector<std::string>{});
    EXPECT_EQ(t.count("影片资料"), 30);
}

TEST(crafted, each_crafted_file_is_refused_or_put_in_place_with_an_index_of_its_own) {
    for (const auto& c : craftcases()) {
        SCOPED_TRACE(c.name);
        // Both databases are made anew for each case, so a file restored in one round cannot
        // influence the next.
        testdb work;
        work.addfilm("W1", "店里的影片");
        testdb other;
        stocked(other);
        craftfile(other.db().file(), c.kind);
        // Both snapshots are taken after the crafting and before the restore; taken earlier, the
        // first would differ from the file for a reason that has nothing to do with the restore.
        const std::string chosen = slurp(other.db().file());
        const std::string before = slurp(work.db().file());
        work.folders.answers = {other.folder().string()};
        const bool restored = dbcopy(work.ctx()).restore();
        // Comparing inside EXPECT_TRUE keeps the bytes of a whole database out of the failure
        // message, which EXPECT_EQ would print.
        EXPECT_TRUE(slurp(other.db().file()) == chosen);  // the chosen file is only ever read
        EXPECT_TRUE(hidden(work.folder()).empty());
        if (c.refused) {
            EXPECT_FALSE(restored);
            // Searching backwards from position 0 can only match at the very start, so a result of
            // 0 means the message begins with this text. The reason that follows differs from case
            // to case and is left open.
            EXPECT_EQ(work.msg.last().rfind("恢复数据库失败：所选的 cd.mdb ", 0), 0u) << work.msg.last();
            EXPECT_TRUE(slurp(work.db().file()) == before);
            // The one film is W1, read through the store again, so the working file is not only
            // unchanged in its bytes but still opens.
            EXPECT_EQ(work.count("影片资料"), 1);
        } else {
            ASSERT_TRUE(restored) << work.msg.last();
            EXPECT_EQ(work.count("影片资料"), 30);
            writes_and_finds(work);
        }
    }
}

TEST(crafted, the_tools_check_answers_as_the_restore_does_and_leaves_the_file_as_it_is) {
    for (const auto& c : craftcases()) {
        SCOPED_TRACE(c.name);
        testdb other;
        stocked(other);
        craftfile(other.db().file(), c.kind);
        const std::string chosen = slurp(other.db().file());
        // The tool gets an empty folder as its own, so whatever it leaves behind there would be
        // its doing.
        tempfolder program;
        const toolrun r = checktool(program.path(), other.db().file());
        // The exit code carries the verdict: 1 for a refused file and 0 for one a restore would
        // take.
        EXPECT_EQ(r.status, c.refused ? 1 : 0) << r.out;
        if (c.refused) {
            EXPECT_EQ(r.out.rfind("rentora-db: 所选的 cd.mdb ", 0), 0u) << r.out;
        }
        EXPECT_TRUE(slurp(other.db().file()) == chosen);
        EXPECT_TRUE(hidden(program.path()).empty());
    }
}

// Swaps the chosen file for a crafted one as soon as it has been read once.
class swappingio : public diskio {
public:
    swappingio(fs::path chosen, fs::path crafted) : chosen_(std::move(chosen)), crafted_(std::move(crafted)) {}
    int open(const std::string& path, int flags, mode_t mode) override {
        const int fd = diskio::open(path, flags, mode);
        // The descriptor is remembered under the chosen path alone, so closing other files, the
        // working file among them, does not set off the swap.
        if (path == chosen_.string()) reading_ = fd;
        return fd;
    }
    int close(int fd) override {
        const int rc = diskio::close(fd);
        // The flag limits the swap to one time. Descriptor numbers are used again after a close,
        // so the same number may later belong to quite another file.
        if (fd == reading_ && !swapped) {
            fs::copy_file(crafted_, chosen_, fs::copy_options::overwrite_existing);
            swapped = true;
        }
        return rc;
    }
    bool swapped = false;

private:
    fs::path chosen_, crafted_;
    int reading_ = -1;
};

TEST(crafted, a_file_swapped_after_it_was_read_never_reaches_the_working_file) {
    testdb work;
    testdb other;
    stocked(other);
    testdb evil;
    stocked(evil);
    craftfile(evil.db().file(), craft::createas);
    // The swap happens at the first close of the chosen file, so anything that reads it by its
    // path after that gets the crafted bytes.
    swappingio io(other.db().file(), evil.db().file());
    work.folders.answers = {other.folder().string()};
    ASSERT_TRUE(dbcopy(work.ctx(), io).restore()) << work.msg.last();
    EXPECT_TRUE(io.swapped);
    // Both files were stocked with the same 30 films, so this count cannot tell which one arrived;
    // the schema is looked at next for that reason.
    EXPECT_EQ(work.count("影片资料"), 30);
    EXPECT_EQ(work.value("select count(*) from sqlite_master where name = 't'"), "0");
}

TEST(crafted, a_check_that_crashes_or_answers_nothing_reads_as_a_damaged_file) {
    // In the first script $$ is the shell's own process number, so the script ends itself by a
    // signal. The second ends with 1, the code of a refusal, but prints no reason. The third names
    // an interpreter that does not exist, so it cannot be started.
    const std::pair<const char*, const char*> checkers[] = {
        {"a crash", "#!/bin/sh\nkill -SEGV $$\n"},
        {"no answer", "#!/bin/sh\nexit 1\n"},
        {"a tool that cannot run", "#!/nonexistent/shell\n"},
    };
    for (const auto& [what, script] : checkers) {
        SCOPED_TRACE(what);
        testdb work;
        testdb other;
        stocked(other);
        tempfolder bin;
        const fs::path checker = bin.path() / "rentora-db";
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk and no longer open for writing when it is run.
        std::ofstream(checker) << script;
        fs::permissions(checker, fs::perms::owner_all);
        const std::string before = slurp(work.db().file());
        work.folders.answers = {other.folder().string()};
        EXPECT_FALSE(dbcopy(work.ctx(), diskio::system(), checker).restore());
        EXPECT_EQ(work.msg.last(), "恢复数据库失败：所选的 cd.mdb 已经损坏，当前的数据库没有改变！！！");
        EXPECT_EQ(work.msg.asked.size(), 1u);  // asked before the check
        EXPECT_TRUE(slurp(work.db().file()) == before);
        EXPECT_TRUE(hidden(work.folder()).empty());
    }
}

// The program copied alone into a folder checks the chosen file in a child of
// itself: a sound file is restored, one of another password refused as such.
TEST(crafted, the_program_alone_checks_a_restore_in_a_child_of_itself) {
    tempfolder bin;
    const fs::path program = bin.path() / "rentora";
    fs::copy_file(RENTORA_APP, program);
    {
        testdb work;
        testdb other;
        stocked(other);
        work.folders.answers = {other.folder().string()};
        ASSERT_TRUE(dbcopy(work.ctx(), diskio::system(), program).restore()) << work.msg.last();
        EXPECT_EQ(work.count("影片资料"), 30);
    }
    {
        testdb work;
        tempfolder chosen;
        // This store has a database password of its own, so its cd.mdb is a sound file that the
        // working store's password cannot open.
        store s(chosen.path(), "another", pwcost::minimum());
        init_database(s, "店长", "Secret1");
        const std::string before = slurp(work.db().file());
        work.folders.answers = {chosen.path().string()};
        EXPECT_FALSE(dbcopy(work.ctx(), diskio::system(), program).restore());
        EXPECT_EQ(work.msg.last(),
                  "恢复数据库失败：所选的 cd.mdb 与本系统的数据库密码不符，当前的数据库没有改变！！！");
        EXPECT_TRUE(slurp(work.db().file()) == before);
    }
    // The program is still the only entry in its folder, so neither restore left a file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin.path()), fs::directory_iterator()), 1);
}

TEST(crafted, a_backup_of_the_first_release_is_restored_in_the_current_format) {
    testdb work;
    tempfolder chosen;
    // The fixture is copied under the name a restore looks for, which also keeps the fixture
    // itself out of reach of the test.
    fs::copy_file(fs::path(RENTORA_FIXTURES) / "release-1.0.mdb", chosen.path() / "cd.mdb");
    work.folders.answers = {chosen.path().string()};
    ASSERT_TRUE(dbcopy(work.ctx()).restore()) << work.msg.last();
    EXPECT_EQ(work.count("影片资料"), 12);
    EXPECT_EQ(work.count("客户"), 5);
    // The key comes from the working store for the salt and format it is asked about, so a value
    // here also shows that the file now answers to this store's password.
    const auto p = read_pageone(work.db().file(),
                                [&](const std::string& salt, cipherformat f) { return work.db().rawkey(salt, f); });
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->format, cipherformat::current);
    writes_and_finds(work);
}

}  // namespace
}  // namespace rentora
