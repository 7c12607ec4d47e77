// Another program writes cd.mdb all the time while this one backs it up, the
// three ways a backup is made, and connects to it again and again: every
// backup succeeds, its copy holds one moment of the file, no write of the
// other program fails, and the file stays sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "autobackup/autocopy.h"
#include "data/dbconn.h"
#include "data/settings.h"
#include "fixture.h"
#include "shell/backup.h"
#include "store/store.h"
#include "testdb.h"

namespace rentora::testing {

namespace {

// The engine's shell as the other program: one sale-like change every
// millisecond or two, a row of 演员 and the film's 总数 together, so that
// any single moment of the file has as many rows as 总数 says.
class shellwriter {
public:
    explicit shellwriter(const fs::path& file, const fs::path& errors) {
        const std::string command = "sqlcipher -batch '" + file.string() + "' >/dev/null 2>'" + errors.string() + "'";
        pipe_ = ::popen(command.c_str(), "w");
        if (pipe_ == nullptr) return;
        std::fputs("PRAGMA key='jq';\n.timeout 5000\n", pipe_);
        thread_ = std::thread([this] {
            for (int i = 0; !stop_; ++i) {
                std::fprintf(pipe_,
                             "begin immediate; insert into 演员 (演员, 影片编号) values ('甲%d', '001'); "
                             "update 影片资料 set 总数 = 总数 + 1 where 影片编号 = '001'; commit;\n",
                             i);
                std::fflush(pipe_);
                std::this_thread::sleep_for(std::chrono::microseconds(1500));
            }
        });
    }
    // The shell's exit status once it has run every change it was given.
    int finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (pipe_ == nullptr) return -1;
        std::fputs(".quit\n", pipe_);
        return ::pclose(std::exchange(pipe_, nullptr));
    }
    ~shellwriter() {
        if (pipe_ != nullptr) finish();
    }

private:
    std::FILE* pipe_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// The rows the writer added against what 总数 says, read in one transaction.
std::pair<long long, long long> tally(dbconn& conn) {
    dbstmt stock(conn, "select 总数 from 影片资料 where 影片编号 = '001'");
    stock.step();
    const long long said = stock.integer(0);
    // Long enough for the writer to commit in between, were the read lock gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    dbstmt rows(conn, "select count(*) from 演员 where 影片编号 = '001' and 演员 like '甲%'");
    rows.step();
    return {said, rows.integer(0)};
}

std::pair<long long, long long> tallyof(const fs::path& file) {
    tempfolder copy;
    fs::copy_file(file, copy.path() / "cd.mdb");
    store s(copy.path(), testdb::dbpassword, pwcost::minimum());
    auto conn = s.connect();
    return tally(*conn);
}

std::string integrity(const fs::path& file) {
    tempfolder copy;
    fs::copy_file(file, copy.path() / "cd.mdb");
    store s(copy.path(), testdb::dbpassword, pwcost::minimum());
    auto conn = s.connect();
    dbstmt check(*conn, "pragma integrity_check");
    return check.step() ? check.get(0).value_or("") : "";
}

}  // namespace

TEST(livecopies, backups_and_connects_while_another_program_writes_all_succeed_and_the_file_stays_sound) {
    if (std::system("command -v sqlcipher >/dev/null") != 0) GTEST_SKIP() << "the sqlcipher shell is not installed";
    testdb work;
    work.addfilm("001", "影片甲", 0);
    // Enough pages that a copy takes many steps of its own.
    work.exec(
        "with recursive k(i) as (select 1 union all select i + 1 from k where i < 6000) "
        "insert into 影片资料 (影片编号, 影片介绍) select 'B' || i, printf('%.1000c', 'x') from k");
    tempfolder menu, automatic, tool, logs;
    shellwriter writer(work.db().file(), logs.path() / "errors");

    // Reads in one transaction while other connections of this process come
    // and go: were the first page's check to drop the locks, the writer would
    // commit between the two reads.
    std::atomic<bool> reading{true};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (reading) {
            auto conn = work.db().connect();
            conn->beginread();
            const auto [said, rows] = tally(*conn);
            conn->execute("rollback");
            if (said != rows) ++torn;
            ++reads;
        }
    });
    std::thread connects([&] {
        while (reading) work.db().connect()->touch();
    });

    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        work.msg.clear();
        work.folders.answers.push_back(menu.path().string());
        EXPECT_TRUE(dbcopy(work.ctx()).backup()) << work.msg.last();
        const auto [said, rows] = tallyof(menu.path() / "cd.mdb");
        EXPECT_EQ(said, rows);

        backupsettings settings;
        settings.folder = automatic.path().string();
        const copyoutcome made = make_dated_copy(work.db(), settings, "20261222-10150" + std::to_string(run));
        ASSERT_TRUE(made.made) << made.reason;
        const auto [dsaid, drows] = tallyof(made.copy);
        EXPECT_EQ(dsaid, drows);

        const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "rentora-db";
        const std::string command = "RENTORA_DB_PASSWORD=jq '" + exe.string() + "' --dir '" + work.folder().string() +
                                    "' backup --to '" + tool.path().string() + "' >'" +
                                    (logs.path() / "tool").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << slurp(logs.path() / "tool");
    }
    reading = false;
    reader.join();
    connects.join();
    EXPECT_EQ(writer.finish(), 0);
    EXPECT_EQ(slurp(logs.path() / "errors"), "");
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    const auto [said, rows] = tallyof(work.db().file());
    EXPECT_GT(rows, 100);  // the writer went on all the while
    EXPECT_EQ(said, rows);
    EXPECT_EQ(integrity(work.db().file()), "ok");
    for (const auto& copy : fs::directory_iterator(tool.path())) {
        if (copy.path().filename().string().front() == '.') continue;
        EXPECT_EQ(integrity(copy.path()), "ok") << copy.path();
        const auto [tsaid, trows] = tallyof(copy.path());
        EXPECT_EQ(tsaid, trows) << copy.path();
    }
}

}  // namespace rentora::testing
