// rentora.lock keeps a second copy out only while a live copy holds it.
#include "shell/instance.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>

#include "testdb.h"

namespace rentora {
namespace {

namespace fs = std::filesystem;
using testing::tempfolder;

// Tests the lock file through several instancelock objects on one temporary folder, each standing
// for a running copy of the program. acquire() answers mine, running or cannot, and why() gives a
// reason for the last of these. Destroying the holder frees the lock, so tests that end a copy
// halfway keep it in a unique_ptr and reset it. The last two tests cover file modes and core
// dumps, for which modeof reads the permission bits.
mode_t modeof(const fs::path& p) {
    struct stat st {};
    // 0 stands for a file that cannot be examined and matches neither mode expected below.
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

TEST(instance, a_lock_no_live_copy_holds_is_taken_whatever_it_holds) {
    struct leftover {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    // What the file says does not decide: process 1 is alive on a running Linux system, yet a lock
    // naming it is taken like the others.
    const leftover cases[] = {
        {"no lock", [](const fs::path&) {}},
        {"an empty lock", [](const fs::path& f) { std::ofstream{f}; }},
        {"a crashed copy's lock", [](const fs::path& f) { std::ofstream(f) << "999999\nrentora\nthis-host\n"; }},
        {"another computer's lock", [](const fs::path& f) { std::ofstream(f) << "1\nrentora\nother-host\n"; }},
        {"a lock nobody may read",
         [](const fs::path& f) {
             std::ofstream(f) << "1\n";
             fs::permissions(f, fs::perms::none);
         }},
        {"an empty folder of that name", [](const fs::path& f) { fs::create_directory(f); }},
        {"a link to nowhere", [](const fs::path& f) { fs::create_symlink("/nonexistent/x", f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tempfolder folder;
        // Runs before a lock object exists, on the same path that acquire() will use.
        c.make(instancelock::file(folder.path()));
        instancelock lock(folder.path());
        EXPECT_EQ(lock.acquire(), instancelock::state::mine) << lock.why();
        // symlink_status does not follow links, so a link left in place would fail here; the
        // folder and the link must both have given way to a real file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(instancelock::file(folder.path()))));
        // And now it keeps the next copy out.
        instancelock second(folder.path());
        // Both objects live in one process, so the lock has to hold between objects and not just
        // between processes.
        EXPECT_EQ(second.acquire(), instancelock::state::running);
        EXPECT_TRUE(second.why().empty());
    }
}

// A second copy started while the first migrates or rebuilds is told so
// instead of ending silently; once the first is done, it is silent again.
TEST(instance, a_copy_preparing_the_database_says_so_to_the_next) {
    tempfolder folder;
    auto first = std::make_unique<instancelock>(folder.path());
    ASSERT_EQ(first->acquire(), instancelock::state::mine);
    instancelock second(folder.path());
    EXPECT_EQ(second.acquire(), instancelock::state::running);
    EXPECT_FALSE(second.holder_preparing());
    first->preparing(true);
    EXPECT_EQ(second.acquire(), instancelock::state::running);
    EXPECT_TRUE(second.holder_preparing());
    first->preparing(false);
    // No acquire() comes in between, so the mark is read afresh at each call.
    EXPECT_FALSE(second.holder_preparing());
    // A copy that ends in the middle leaves its mark behind; the next copy
    // takes the lock all the same, and the one after it is silent again.
    first->preparing(true);
    first.reset();
    instancelock next(folder.path());
    EXPECT_EQ(next.acquire(), instancelock::state::mine);
    instancelock after(folder.path());
    EXPECT_EQ(after.acquire(), instancelock::state::running);
    // `next` never called preparing(), so taking the lock must have removed the mark left by the
    // copy before it.
    EXPECT_FALSE(after.holder_preparing());
}

TEST(instance, a_live_copy_keeps_the_next_out_until_it_ends) {
    tempfolder folder;
    auto first = std::make_unique<instancelock>(folder.path());
    ASSERT_EQ(first->acquire(), instancelock::state::mine);
    instancelock second(folder.path());
    EXPECT_EQ(second.acquire(), instancelock::state::running);
    first.reset();
    // The object that was refused may simply try again; it needs no rebuilding.
    EXPECT_EQ(second.acquire(), instancelock::state::mine);
}

TEST(instance, a_folder_that_allows_no_lock_is_named_as_the_reason) {
    tempfolder folder;
    const auto lock = instancelock::file(folder.path());
    fs::create_directory(lock);
    // Something inside makes the difference: an empty folder of this name is replaced, but a
    // filled one is left alone and reported.
    std::ofstream(lock / "somebody's file") << "x";
    instancelock blocked(folder.path());
    EXPECT_EQ(blocked.acquire(), instancelock::state::cannot);
    EXPECT_EQ(blocked.why(), "程序文件夹中有一个名为 rentora.lock 的文件夹，请移走它");
    EXPECT_TRUE(fs::exists(lock / "somebody's file"));

    instancelock nowhere(folder.path() / "gone");
    EXPECT_EQ(nowhere.acquire(), instancelock::state::cannot);
    EXPECT_EQ(nowhere.why(), "程序文件夹不存在");
}

TEST(instance, files_of_an_older_install_become_private_and_others_stay) {
    tempfolder folder;
    const char* ours[] = {"cd.mdb", "cd.mdb-journal", "rentora.ini", "cd.mdb.bak", "cd.mdb.20261222-101500.bak"};
    for (const char* name : ours) {
        std::ofstream(folder.path() / name) << "x";
        // Set explicitly so that the starting mode does not depend on the umask of whoever runs
        // the tests.
        fs::permissions(folder.path() / name, fs::perms(0644));
    }
    std::ofstream(folder.path() / "readme.txt") << "x";
    fs::permissions(folder.path() / "readme.txt", fs::perms(0644));
    privatefiles(folder.path());
    for (const char* name : ours) EXPECT_EQ(modeof(folder.path() / name), 0600u) << name;
    // A file that is not on the list keeps 0644, so the folder as a whole is not swept.
    EXPECT_EQ(modeof(folder.path() / "readme.txt"), 0644u);
}

TEST(instance, core_dumps_are_off) {
    // Changes the whole test process, and a hard limit of 0 cannot be raised again without
    // privilege, so later tests in this process run without core dumps too.
    nocoredumps();
    rlimit core{};
    // The structure starts as zeros, so a failed call would otherwise look like the expected
    // result.
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, 0u);
    EXPECT_EQ(core.rlim_max, 0u);
    // This option returns the flag as the call's own result; 0 means not dumpable.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace rentora
