// The power-cut disc itself: it finds the faults it is there to find.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <set>

#include "data/dberror.h"
#include "powerrun.h"
#include "store/dblink.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

namespace fs = std::filesystem;

// A missing file gives a marker text, so it can't be mistaken for an empty one.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<none>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two saves of one rental; without a transaction a cut between them shows.
void rent(context& ctx, bool together) {
    // The stock goes from 5 to 4 in the first save and the rental is added in the second. A cut
    // between them leaves 4 with no rental, a state that is neither before nor after.
    auto body = [&] {
        dblink link(ctx.db);
        link.opendb("select * from 影片资料 where 影片名称 = '甲'");
        link.myrec.set("总数", std::string("4"));
        link.myrec.update();
        link.closedb();
        link.opendb("select * from 客户日志");
        link.myrec.addnew();
        link.myrec.set("客户姓名", std::string("张三"));
        link.myrec.update();
        link.closedb();
    };
    if (!together) return body();
    // The link is opened and closed inside the transaction, and both saves become lasting together
    // at commit().
    dbtxn txn(ctx.db);
    body();
    txn.commit();
}

// The first half expects problems: it shows that the harness can see a broken state, without which
// the empty list in the second half would mean nothing.
TEST(disc, a_cut_between_two_saves_outside_a_transaction_is_found) {
    testdb t;
    t.addfilm("A1", "甲", 5);
    const auto apart = powerrun(t, [](context& c) { rent(c, false); });
    EXPECT_FALSE(apart.problems.empty()) << apart.summary("two saves apart");
    const auto together = powerrun(t, [](context& c) { rent(c, true); });
    EXPECT_TRUE(together.problems.empty()) << ::testing::PrintToString(together.problems);
    std::cout << together.summary("two saves in one transaction") << std::endl;
}

// Replaces `final` by a new file of 3000 bytes the way a careful copy does,
// leaving out the steps that `skip` names.
void replace(diskio& io, const fs::path& folder, const std::string& skip) {
    const std::string bytes(3000, 'n');
    const fs::path temp = folder / ".final.partial", target = folder / "final";
    // The temporary file sits in the target's own folder, so the rename stays within one file
    // system. O_EXCL makes the open fail if a leftover of that name exists.
    const int fd = io.open(temp.string(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(io.write(fd, bytes.data(), bytes.size()), 3000);
    // The bytes have to be synced before the rename. Otherwise the new name can outlive the cut
    // while its contents do not.
    if (skip != "file sync") {
        ASSERT_EQ(io.fsync(fd), 0);
    }
    io.close(fd);
    ASSERT_EQ(io.rename(temp.string(), target.string()), 0);
    if (skip == "folder sync") return;
    // A rename changes the folder, not the file, so the folder needs a sync of its own, through a
    // descriptor opened on it.
    const int dir = io.open(folder.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    io.fsync(dir);
    io.close(dir);
}

TEST(disc, a_file_renamed_into_place_before_its_bytes_are_synced_is_found_half_written) {
    for (const std::string skip : {"nothing", "folder sync", "file sync"}) {
        tempfolder folder;
        // The unnamed stream closes at the end of this statement, so the old contents are in the
        // file before powercut is given the folder.
        std::ofstream(folder.path() / "final") << std::string(2000, 'o');
        powercut cut({folder.path()});
        cut.run([&] { replace(cut.io(), folder.path(), skip); });
        // Old and new differ in both length and letter, so a short, empty or mixed file matches
        // neither and its size is reported as a problem.
        const auto r = cut.check([&]() -> std::string {
            const std::string found = slurp(folder.path() / "final");
            if (found == std::string(2000, 'o')) return "before";
            if (found == std::string(3000, 'n')) return "after";
            return "final holds " + std::to_string(found.size()) + " bytes of neither";
        });
        std::cout << r.summary("replace, leaving out " + skip) << std::endl;
        if (skip == "file sync") {
            EXPECT_FALSE(r.problems.empty());
        } else {
            EXPECT_TRUE(r.problems.empty()) << skip << ": " << ::testing::PrintToString(r.problems);
            EXPECT_GT(r.after, 0) << skip;
        }
        // Only the folder sync makes the rename certain: the last cut with
        // nothing unsynced kept finds the new file only then.
        const auto& last = cut.disc().cut(cut.disc().cuts() - 1, 0);
        // count() guards the at() after it, which would throw if the cut left no such file.
        const bool kept = last.at(folder.path()).count("final") && last.at(folder.path()).at("final").size() == 3000;
        EXPECT_EQ(kept, skip == "nothing") << skip;
    }
}

TEST(disc, an_unsynced_write_is_lost_kept_or_torn_at_sector_bounds) {
    tempfolder folder;
    std::ofstream(folder.path() / "f") << std::string(1024, 'o');
    powercut cut({folder.path()});
    cut.run([&] {
        // Without O_TRUNC the write replaces the bytes in place and the length stays 1024. Nothing
        // is synced, so even at the last cut the whole write is still open to loss.
        const int fd = cut.io().open((folder.path() / "f").string(), O_WRONLY | O_CLOEXEC, 0);
        cut.io().write(fd, std::string(1024, 'n').data(), 1024);
        cut.io().close(fd);
    });
    std::set<std::string> seen;
    for (std::size_t s = 0; s < cut.disc().seeds().size(); ++s) {
        const std::string bytes = cut.disc().cut(cut.disc().cuts() - 1, s).at(folder.path()).at("f");
        ASSERT_EQ(bytes.size(), 1024u);
        // Each sector is wholly old or wholly new.
        for (std::size_t at = 0; at < bytes.size(); at += powerdisc::sector) {
            // Compares the sector with its own first byte repeated, so a single byte of the other
            // letter fails it.
            EXPECT_EQ(bytes.substr(at, powerdisc::sector), std::string(powerdisc::sector, bytes[at]));
        }
        // One letter from each half describes the outcome: oo is lost, nn is kept, and on or no is
        // torn.
        seen.insert(std::string{bytes[0], bytes[512]});
    }
    EXPECT_EQ(cut.disc().cut(cut.disc().cuts() - 1, 0).at(folder.path()).at("f"), std::string(1024, 'o'));
    EXPECT_EQ(cut.disc().cut(cut.disc().cuts() - 1, 1).at(folder.path()).at("f"), std::string(1024, 'n'));
    // Seeds 0 and 1 account for oo and nn, so a third value can only come from a torn write.
    EXPECT_GE(seen.size(), 3u) << "some seed tears the write";
}

}  // namespace
}  // namespace rentora::testing
