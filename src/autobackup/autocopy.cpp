#include "autobackup/autocopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "autobackup/dated.h"
#include "autobackup/rules.h"
#include "autobackup/state.h"
#include "base/syswords.h"
#include "data/dbconn.h"
#include "data/dberror.h"
#include "shell/access.h"
#include "shell/backup.h"
#include "shell/leftovers.h"
#include "shell/ports.h"
#include "shell/session.h"
#include "store/schema.h"
#include "store/store.h"

namespace rentora {

namespace fs = std::filesystem;

namespace {

constexpr const char* stagingtag = ".autobackup-";

// The menu's backup speaks to a person through these: here its one message
// is kept as the reason, and its folder is the private one.
class notedmsg : public msgport {
public:
    void show(const std::string& text, icon) override { said = text; }
    std::string said;
};

class plainclock : public clockport {
public:
    std::string today() const override { return localtime_text("%Y-%m-%d"); }
    std::string moment() const override { return localtime_text("%Y-%m-%dT%H:%M:%S"); }
    std::string shortdate(const std::string& iso) const override { return iso; }
};

// The menu's message without its frame: what went wrong, and nothing of "the
// chosen folder", which here is a private one.
std::string bare(std::string said) {
    const std::string head = "备份数据库失败：";
    if (said.rfind(head, 0) == 0) said.erase(0, head.size());
    // The longer ending is tried first because it ends in the shorter one; the other way round,
    // the remark about the old backup would stay in the text.
    for (const std::string tail : {"，原来的备份没有改变！！！", "！！！"}) {
        if (said.size() >= tail.size() && said.compare(said.size() - tail.size(), tail.size(), tail) == 0) {
            said.erase(said.size() - tail.size());
            break;
        }
    }
    return said.empty() ? std::string("无法备份数据库") : said;
}

std::string why(int err, const fs::path& folder) {
    const std::string f = "备份文件夹 " + folder.string();
    switch (cause_of(err)) {
        case syscause::full:
            return "备份文件夹所在的" + system_words(err);
        case syscause::missing:
        case syscause::notfolder:
            // The folder is most often on a stick or a disc that is not plugged in.
            return folder_words(err, f, " ") + "（U 盘或移动硬盘没有接好？）";
        case syscause::diskio:
        case syscause::cancelled:
            return system_words(err);
        default:
            break;
    }
    const std::string said = folder_words(err, f, " ");
    if (!said.empty()) return said;
    return "写入" + f + " 时出错（错误代码 " + std::to_string(err) + "）";
}

// This machine's name as a file's name may carry it: a backup folder on a
// shared disc may hold another machine's copy in progress, whose process
// number means nothing here.
std::string machine() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return "host";
    std::string out;
    for (const char* c = host; *c != '\0' && out.size() < 64; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        out += plain ? *c : '_';
    }
    return out.empty() ? std::string("host") : out;
}

std::string unique(const std::string& tag) {
    static std::atomic<unsigned> serial{0};
    return tag + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

// The shop's senior administrator, whom the automatic backup acts as: the
// setting that asks for it could only be made by one.
long long senior_row(store& db) {
    auto conn = db.connect();
    // Of several seniors the one with the lowest rowid is taken; the result is 0 when there is
    // none.
    dbstmt senior(*conn, "select rowid from 管理员 where 级别 = ? order by rowid limit 1",
                  {dbvalue(std::string(senior_level))});
    return senior.step() ? senior.integer(0) : 0;
}

// Copies the checked private copy to a hidden name in the backup folder and syncs it; 0 or errno.
int carry(diskio& io, const fs::path& from, const fs::path& to, const std::function<bool()>& keepgoing) {
    // O_EXCL makes the open fail when the name is taken, so an existing file is not overwritten,
    // and mode 0600 keeps the data from other users.
    const int out = io.open(to.string(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return errno;
    int err = 0;
    const int in = io.open(from.string(), O_RDONLY | O_CLOEXEC, 0);
    // From here on an error is kept in err instead of returned, so that the closes below are still
    // reached.
    if (in < 0) err = errno;
    std::vector<char> buffer(1 << 20);
    while (err == 0) {
        if (keepgoing && !keepgoing()) {
            err = ECANCELED;
            break;
        }
        const ssize_t got = io.read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) err = errno;
        if (got <= 0) break;
        // A write may take less than it was given. If 4096 of 1048576 bytes go out, the next round
        // starts at 4096 with 1044480 left.
        for (ssize_t at = 0; at < got && err == 0;) {
            const ssize_t put = io.write(out, buffer.data() + at, static_cast<std::size_t>(got - at));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0)
                err = put == 0 ? ENOSPC : errno;
            else
                at += put;
        }
    }
    if (in >= 0) io.close(in);
    // A full or failing disc may show itself only at the sync or the close, so both results count;
    // the first error is the one reported.
    if (err == 0 && io.fsync(out) != 0) err = errno;
    if (io.close(out) != 0 && err == 0) err = errno;
    return err;
}

// The copy as it lies in the backup folder: it opens with the key, holds the
// program's tables, and the engine's quick check passes, which reads every
// page in use through the engine (each page's HMAC is checked as it is read)
// and walks every table and index. The full integrity check would also look
// every row up in each of its indexes: three times as long at a million films
// (11.4 s against 3.7 s), for a mismatch the copy can only have if the
// working file had it already, which the copy's page-by-page comparison with
// the working file has then taken over faithfully.
bool check_copy(store& db, const fs::path& copy, std::string* why) {
    try {
        auto conn = db.connect(copy);
        if (!check_schema(*conn, why)) return false;
        if (auto* f = conn->file()) f->detach_index();
        dbstmt quick(*conn, "pragma quick_check");
        while (quick.step()) {
            if (quick.get(0).value_or("") == "ok") continue;
            if (why) *why = "数据库文件已经损坏！！！";
            return false;
        }
        return true;
    } catch (const dberror& e) {
        if (why) *why = describe(e);
        return false;
    }
}

}  // namespace

std::string partialtag() { return std::string(".cd.mdb.auto-") + machine() + "-"; }

copyoutcome make_dated_copy(store& db, const backupsettings& settings, const std::string& stamp, diskio& io,
                            const std::function<bool()>& keepgoing) {
    copyoutcome out;
    const fs::path folder = settings.folder;
    // The rules the screen keeps hold wherever the setting came from.
    if (const std::string problem = backup_settings_problem(settings, db.folder()); !problem.empty()) {
        out.reason = problem;
        return out;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // Something else under the folder's name is no stick that was left out.
        out.reason = fs::exists(folder, ec) ? "备份文件夹 " + folder.string() + " 不是文件夹" : why(ENOENT, folder);
        return out;
    }
    // What a copy of this program on this machine left when it was stopped
    // by a crash or a kill: a process still running keeps its own.
    sweep_leftovers(folder, partialtag(), true, true);
    sweep_leftovers(db.folder(), stagingtag, true);
    const fs::path staging = db.folder() / unique(stagingtag);
    if (!fs::create_directory(staging, ec)) {
        out.reason = "程序文件夹 " + db.folder().string() + " 中不能建立备份的临时文件夹";
        return out;
    }
    fs::permissions(staging, fs::perms::owner_all, ec);
    const auto cleanup = [&] { fs::remove_all(staging, ec); };
    session shared;
    try {
        shared.adminrow = senior_row(db);
    } catch (const dberror& e) {
        cleanup();
        out.reason = bare(describe(e));
        return out;
    }
    notedmsg msg;
    plainclock clock;
    givenfolder picked(withseparator(staging.string()));
    context ctx{db, shared, msg, clock, picked};
    const auto going = [&](std::uint64_t, std::uint64_t) { return !keepgoing || keepgoing(); };
    if (!dbcopy(ctx, io).backup(going)) {
        cleanup();
        out.reason = msg.said.empty() ? why(ECANCELED, folder) : bare(msg.said);
        return out;
    }
    const fs::path partial = folder / unique(partialtag());
    if (const int err = carry(io, staging / "cd.mdb", partial, keepgoing)) {
        io.unlink(partial.string());
        cleanup();
        out.reason = why(err, folder);
        return out;
    }
    cleanup();
    // What lies in the backup folder is what is checked: a stick may not keep what it was given.
    std::string problem;
    if (!check_copy(db, partial, &problem)) {
        io.unlink(partial.string());
        io.unlink(partial.string() + "-journal");
        out.reason = "备份的副本没有通过检查（" + problem + "）";
        return out;
    }
    io.unlink(partial.string() + "-journal");
    const fs::path dated = free_dated_name(folder, stamp);
    if (io.rename(partial.string(), dated.string()) != 0) {
        const int err = errno;
        io.unlink(partial.string());
        out.reason = why(err, folder);
        return out;
    }
    syncfolder(io, folder.string());
    out.made = true;
    out.copy = dated;
    return out;
}

copyoutcome backup_and_record(store& db, const backupsettings& settings, const std::string& stamp,
                              const std::string& moment, diskio& io, const std::function<bool()>& keepgoing) {
    // A copy that could not be noted could never be rotated, nor its failure told.
    if (const std::string unfit = state_unfit(db.folder()); !unfit.empty()) {
        copyoutcome out;
        out.reason = unfit;
        return out;
    }
    copyoutcome out = make_dated_copy(db, settings, stamp, io, keepgoing);
    backupstate state = read_backup_state(db.folder());
    if (out.made) {
        state.lastgood = moment;
        state.lastcopy = out.copy.string();
        state.failed.clear();
        state.failedat.clear();
        state.told = false;
        if (const auto made = as_made(out.copy)) state.made.push_back(*made);
        rotate_copies(settings.folder, settings.keep, state.made, out.copy, io);
    } else if (out.reason != why(ECANCELED, settings.folder)) {
        state.failed = out.reason;
        state.failedat = moment;
        state.told = false;
    }
    out.recorded = write_backup_state(db.folder(), state, io);
    return out;
}

}  // namespace rentora
