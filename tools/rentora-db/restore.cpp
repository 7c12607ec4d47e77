// check and restore: the restore check alone, and the menu's restore from the terminal.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "autobackup/restorepick.h"
#include "base/syswords.h"
#include "commands.h"
#include "data/dbconn.h"
#include "data/dberror.h"
#include "shell/access.h"
#include "shell/backup.h"
#include "shell/ports.h"
#include "shell/restorecheck.h"
#include "shell/session.h"
#include "store/store.h"

using namespace rentora;

namespace rentoradb {

namespace fs = std::filesystem;

namespace {

// Prints why the file was refused on standard output, where the program
// that started the check reads it, and ends with 1. The tool's name comes
// first, as in every other line it prints.
[[noreturn]] void refused(const std::string& reason) {
    std::cout << "rentora-db: " << reason << std::endl;
    std::exit(1);
}

// A private copy of `file` beside the folder's cd.mdb, made exclusively: the
// file given is read once, and never changed.
fs::path privatecopy(const fs::path& folder, const fs::path& file) {
    // Without waiting, should a pipe have taken the name since it was looked at.
    const int in = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        refused(errno == ENOENT ? "找不到文件 " + file.string()
                                : "无法读取文件 " + file.string() + "（" + system_words(errno) + "）");
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        refused("所选的 " + file.string() + " 不是普通的文件");
    }
    for (int n = 0; n < 100; ++n) {
        const fs::path copy = folder / (".cd.mdb.check-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno == EEXIST) continue;
        if (out < 0) break;
        char buffer[1 << 16];
        bool ok = true, read = true;
        for (ssize_t got; ok && (got = ::read(in, buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                ok = read = errno == EINTR;
                continue;
            }
            ok = ::write(out, buffer, static_cast<std::size_t>(got)) == got;
        }
        ok = ::close(out) == 0 && ok;
        ::close(in);
        if (!ok) {
            fs::remove(copy);
            if (!read) refused("无法读取所选的 cd.mdb");
            fail("无法在 " + folder.string() + " 中复制所选的文件");
        }
        return copy;
    }
    ::close(in);
    fail("无法在 " + folder.string() + " 中复制所选的文件");
}

class terminalmsg : public msgport {
public:
    explicit terminalmsg(bool yes) : yes_(yes) {}
    void show(const std::string& text, icon) override {
        std::cerr << "rentora-db: " << text << "\n";
        told = true;
    }
    bool told = false;
    bool ask(const std::string& text) override {
        if (yes_) return true;
        std::cerr << text << "（是/否，y/n）：" << std::flush;
        std::string line;
        if (!std::getline(std::cin, line)) return false;
        return line == "y" || line == "Y" || line == "yes" || line == "是";
    }

private:
    bool yes_;
};

class terminalclock : public clockport {
public:
    std::string today() const override { return localtime_text("%Y-%m-%d"); }
    std::string moment() const override { return localtime_text("%Y-%m-%dT%H:%M:%S"); }
    std::string shortdate(const std::string& iso) const override { return iso; }
};

}  // namespace

void cmd_check(cmdcontext& ctx) {
    bool inplace = false, from_stdin = false;
    std::optional<fs::path> file;
    while (ctx.a.more()) {
        const std::string w = ctx.a.next();
        if (w == "--in-place")
            inplace = true;
        else if (w == "--password-stdin")
            from_stdin = true;
        else if (!file && !w.starts_with("--"))
            file = w;
        else
            fail("check：未知的选项 " + w, 2);
    }
    if (!file) fail("check：请给出要检查的文件", 2);
    std::error_code ec;
    if (!fs::exists(*file, ec)) refused("找不到文件 " + file->string());
    // A pipe or a device is no file to check, and opening a pipe would wait for a writer.
    if (!fs::is_regular_file(*file, ec)) refused("所选的 " + file->string() + " 不是普通的文件");
    if (from_stdin) ctx.db.setpassword(readline_stdin());
    // Without --in-place the file given stays as it is: the check, which
    // rewrites the copy's index, runs on a private copy.
    const fs::path copy = inplace ? *file : privatecopy(ctx.folder, *file);
    const std::string reason = vet_restore_copy(ctx.db, copy);
    if (!inplace) {
        fs::remove(copy, ec);
        fs::remove(copy.string() + "-journal", ec);
    }
    if (!reason.empty()) refused(reason);
    std::cout << "rentora-db: 检查通过：" << file->string() << " 可以用来恢复数据库" << std::endl;
}

void cmd_restore(cmdcontext& ctx) {
    bool yes = false;
    std::optional<std::string> folder;
    while (ctx.a.more()) {
        const std::string w = ctx.a.next();
        if (w == "--yes")
            yes = true;
        else if (!folder && !w.starts_with("--"))
            folder = w;
        else
            fail("restore：未知的选项 " + w, 2);
    }
    if (!folder) fail("restore：请给出备份所在的文件夹，或自动备份的一份副本", 2);
    std::error_code ec;
    // A pipe, a device or a socket is neither a folder to look in nor a copy to read.
    if (fs::exists(*folder, ec) && !fs::is_directory(*folder, ec) && !fs::is_regular_file(*folder, ec))
        fail("没有恢复：" + *folder + " 不是普通的文件，也不是文件夹");
    // A folder of dated copies without a cd.mdb: which copies there are, for the next command.
    if (fs::is_directory(*folder, ec) && !fs::exists(fs::path(*folder) / "cd.mdb", ec)) {
        const auto offered = offer_copies(ctx.db, *folder, checker_beside_program());
        if (!offered.empty()) {
            std::cerr << "rentora-db: " << withseparator(*folder)
                      << " 中没有 cd.mdb，只有自动备份的副本（新的在前）：\n";
            for (const auto& o : offered) std::cerr << "  " << o.file.string() << "　" << o.line() << "\n";
            fail("请用 rentora-db restore FILE 给出其中的一份");
        }
    }
    std::optional<restoresource> source;
    try {
        if (fs::is_regular_file(*folder, ec))
            source.emplace(restoresource::copy(ctx.db, *folder));
        else
            source.emplace(restoresource::folder(*folder));
    } catch (const std::exception& e) {
        fail(std::string("没有恢复：") + e.what());
    }
    session shared;
    // The terminal is trusted as every other command trusts it: whoever holds
    // the folder and its password acts as the shop's senior administrator.
    try {
        auto conn = ctx.db.connect();
        dbstmt senior(*conn, "select rowid, 名字 from 管理员 where 级别 = ? order by rowid limit 1",
                      {dbvalue(std::string(senior_level))});
        if (senior.step()) {
            shared.adminrow = senior.integer(0);
            shared.curadmin = senior.get(1).value_or("");
        }
    } catch (const dberror&) {
        // A working file that cannot be read is what a restore mends.
    }
    terminalmsg msg(yes);
    terminalclock clock;
    givenfolder folders(source->where().string());
    context c{ctx.db, shared, msg, clock, folders};
    const bool restored = dbcopy(c).restore();
    // The private folder of a dated copy goes before any way out: an exit skips it.
    source.reset();
    if (!restored) {
        if (!msg.told) std::cerr << "rentora-db: 没有恢复，当前的数据库没有改变\n";
        std::exit(1);
    }
    const std::string from = fs::is_regular_file(*folder, ec) ? *folder : withseparator(*folder) + "cd.mdb";
    std::cout << "数据库已经从 " << from << " 恢复" << std::endl;
}

}  // namespace rentoradb
