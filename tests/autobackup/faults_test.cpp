// A missing, read-only or full backup folder, and a copy that fails its check:
// the older copies stay whole, no part of a new one is left, and the reason is kept.
#include <cerrno>

#include "autobackup/autocopy.h"
#include "autobackup/state.h"
#include "fixture.h"

namespace rentora::testing {
namespace {

TEST_F(autobackups, a_folder_that_takes_no_copy_leaves_the_older_ones_whole_and_says_why) {
    RENTORA_FILE_ONLY(work);
    set(2, true, false);
    // Two sessions on different days fill the folder up to the keep count of 2. Deleting an old
    // copy before the new one is complete would therefore show in the names or bytes compared
    // below.
    session("2026-12-19", "09:00:00");
    session("2026-12-20", "09:00:00");
    const auto before = names(stick.path());
    std::vector<std::string> older;
    for (const auto& n : before) older.push_back(slurp(stick.path() / n));
    struct fault {
        const char* op;
        int err;
        std::string told;
    };
    // Only the messages that speak of the folder itself start with this; a full disk and a read
    // error have their own wording.
    const std::string f = "备份文件夹 " + stick.path().string();
    // The same step can give different reasons: EROFS on create adds the read-only disk, EACCES
    // does not. ENOENT at the rename is told as a missing folder, as when a stick is pulled out
    // before the copy gets its final name.
    const fault cases[] = {
        {"create", EROFS, f + " 不可写入（只读的磁盘）"},
        {"create", EACCES, f + " 不可写入"},
        {"write", ENOSPC, "备份文件夹所在的磁盘空间不足"},
        {"fsync", EIO, "磁盘读写错误"},
        {"rename", ENOENT, f + " 不存在（U 盘或移动硬盘没有接好？）"},
    };
    std::string day = "2026-12-21";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        // The fault strikes only directly inside the backup folder, so the state in the working
        // folder can still record the reason.
        stickfaults io(stick.path(), c.op, c.err);
        session("2026-12-21", "09:00:00", io);
        // Without this, a round that never tried to copy would pass. It also shows that a failed
        // attempt does not use up the day, since all five rounds share one date.
        EXPECT_GT(io.tripped, 0);
        EXPECT_EQ(last, "自动备份失败：" + c.told);
        EXPECT_EQ(read_backup_state(work.folder()).failed, c.told);
        EXPECT_EQ(names(stick.path()), before);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(slurp(stick.path() / before[i]), older[i]);
    }
}

TEST_F(autobackups, a_folder_that_is_a_file_or_lies_under_one_is_refused) {
    RENTORA_FILE_ONLY(work);
    std::ofstream(stick.path() / "plain") << "a file";
    // A file in the folder's place is said to be one, not a stick left out.
    const std::pair<fs::path, std::string> cases[] = {
        {stick.path() / "plain", " 不是文件夹"},
        {stick.path() / "plain" / "below", " 不存在（U 盘或移动硬盘没有接好？）"},
    };
    for (const auto& [folder, told] : cases) {
        backupsettings s;
        s.folder = folder.string();
        const copyoutcome done = make_dated_copy(work.db(), s, "20261222-101500");
        EXPECT_FALSE(done.made);
        EXPECT_EQ(done.reason, "备份文件夹 " + folder.string() + told);
    }
}

TEST_F(autobackups, a_copy_that_fails_its_check_is_deleted) {
    RENTORA_FILE_ONLY(work);
    set(14, true, false);
    session("2026-12-20", "09:00:00");
    // Every byte after the first page comes out of the stick as zeros.
    class zeroing : public diskio {
    public:
        explicit zeroing(fs::path f) : folder_(std::move(f)) {}
        int open(const std::string& path, int flags, mode_t mode) override {
            const int fd = diskio::open(path, flags, mode);
            // Only a file opened directly in the backup folder is spoiled; the descriptor is
            // remembered because write is not given a path.
            if (fd >= 0 && fs::path(path).parent_path() == folder_) mine_ = fd;
            return fd;
        }
        ssize_t write(int fd, const void* b, std::size_t n) override {
            if (fd != mine_) return diskio::write(fd, b, n);
            std::string bytes(static_cast<const char*>(b), n);
            // The limit applies to each write: one of 10000 bytes keeps 4096 and loses 5904, and
            // one of 4096 or fewer passes unchanged. The min also keeps the start of the fill
            // within the buffer.
            std::fill(bytes.begin() + static_cast<long>(std::min<std::size_t>(4096, n)), bytes.end(), '\0');
            return diskio::write(fd, bytes.data(), n);
        }
        int close(int fd) override {
            // The system may hand the same number to the next file opened, which must not be
            // spoiled in turn.
            if (fd == mine_) mine_ = -1;
            return diskio::close(fd);
        }

    private:
        fs::path folder_;
        int mine_ = -1;
    } io(stick.path());
    const auto before = names(stick.path());
    session("2026-12-21", "09:00:00", io);
    // Searching backwards from position 0 can match only at the start, so the detail inside the
    // bracket is left open.
    EXPECT_EQ(last.rfind("自动备份失败：备份的副本没有通过检查（", 0), 0u) << last;
    EXPECT_EQ(names(stick.path()), before);
    // The older copy is opened and read too, since an unchanged list of names would not show
    // damage inside it.
    EXPECT_EQ(filmsof(stick.path() / before.front()), films);
}

// The engine's reason comes without the screen's "！！！", which the backup's
// own sentence around it would otherwise follow with its comma.
TEST_F(autobackups, the_engines_reason_is_told_as_part_of_one_sentence) {
    RENTORA_FILE_ONLY(work);
    store wrong(work.folder(), "not the password", pwcost::minimum());
    backupsettings s;
    s.folder = stick.path().string();
    const copyoutcome done = backup_and_record(wrong, s, "20261222-101500", "2026-12-22T10:15:00");
    EXPECT_FALSE(done.made);
    EXPECT_EQ(done.reason, "数据库密码错误，无法打开 cd.mdb");
    EXPECT_EQ(read_backup_state(work.folder()).failed, done.reason);
    EXPECT_TRUE(fs::is_empty(stick.path()));
}

}  // namespace
}  // namespace rentora::testing
