// The working file a restore kept aside under a second name while it swapped
// files is never lost at the next start, whichever moment the restore stopped at.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/leftovers.h"
#include "testdb.h"

namespace rentora {
namespace {

namespace fs = std::filesystem;
using testing::tempfolder;

// The number of a process that has ended.
pid_t deadpid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<fs::path> bakfiles(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (n.starts_with("cd.mdb.") && n.ends_with(".bak")) out.push_back(e.path());
    }
    return out;
}

TEST(keptaside, the_replaced_data_is_kept_or_put_back_never_lost) {
    struct state {
        const char* what;
        bool live;  // the restore that kept it still runs
        // Makes cd.mdb as the restore left it, beside the kept file holding "old".
        std::function<void(const fs::path& working, const fs::path& kept)> make;
        const char* working;  // what cd.mdb then holds; nullptr: no cd.mdb
        const char* dated;    // what a cd.mdb.*.bak holds; nullptr: none
        bool keptstays;
    };
    const state states[] = {
        {"stopped before the swap: a second name of cd.mdb", false,
         [](const fs::path& w, const fs::path& k) { fs::create_hard_link(k, w); }, "old", nullptr, false},
        {"stopped after the swap: cd.mdb is the restored file", false,
         [](const fs::path& w, const fs::path&) { write(w, "new"); }, "new", "old", false},
        {"cd.mdb missing", false, [](const fs::path&, const fs::path&) {}, "old", nullptr, false},
        {"cd.mdb is a link: nothing is decided", false,
         [](const fs::path& w, const fs::path&) { fs::create_symlink("/nonexistent/cd.mdb", w); }, nullptr, nullptr,
         true},
        {"a live restore's, after the swap", true, [](const fs::path& w, const fs::path&) { write(w, "new"); }, "new",
         nullptr, true},
        {"a live restore's, cd.mdb missing", true, [](const fs::path&, const fs::path&) {}, nullptr, nullptr, true},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.what);
        tempfolder folder;
        const fs::path working = folder.path() / "cd.mdb";
        const pid_t pid = s.live ? ::getppid() : deadpid();
        const fs::path kept = folder.path() / (".cd.mdb.old-" + std::to_string(pid) + "-0");
        write(kept, "old");
        s.make(working, kept);
        sweep_leftovers(folder.path());
        if (s.working) {
            EXPECT_EQ(contents(working), s.working);
        } else {
            EXPECT_FALSE(fs::is_regular_file(working));
        }
        const auto baks = bakfiles(folder.path());
        if (s.dated) {
            ASSERT_EQ(baks.size(), 1u);
            EXPECT_EQ(contents(baks[0]), s.dated);
            // A copy of its own, not a second name of the working file.
            EXPECT_FALSE(fs::equivalent(baks[0], working));
        } else {
            EXPECT_TRUE(baks.empty());
        }
        EXPECT_EQ(fs::exists(kept), s.keptstays);
        if (s.keptstays) {
            EXPECT_EQ(contents(kept), "old");
        }
    }
}

}  // namespace
}  // namespace rentora
