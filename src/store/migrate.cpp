#include "store/migrate.h"

#include "base/syswords.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "engine/file/fileengine.h"
#include "engine/file/pageone.h"
#include "store/store.h"

namespace rentora {

namespace fs = std::filesystem;

namespace {

std::optional<pageone> formatof(store& s, const fs::path& file) {
    return read_pageone(file, [&s](const std::string& salt, cipherformat f) { return s.rawkey(salt, f); });
}

bool islegacy(store& s, const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    const auto p = formatof(s, file);
    return p && p->format == cipherformat::legacy;
}

// Rows in each table of a file, in name order: what the migration must keep.
std::vector<std::pair<std::string, long long>> census(dbconn& conn, const std::string& schema) {
    std::vector<std::string> tables;
    {
        dbstmt list(conn, "select name from " + schema +
                              ".sqlite_master where type = 'table' and sql not like 'create virtual%' order by name");
        while (list.step()) tables.push_back(list.get(0).value_or(""));
    }
    std::vector<std::pair<std::string, long long>> out;
    for (const auto& t : tables) {
        dbstmt n(conn, "select count(*) from " + schema + "." + quoteid(t));
        n.step();
        out.emplace_back(t, n.integer(0));
    }
    return out;
}

// Builds the current-format copy of `from` at `to`, synced, through one
// connection of its own: the engine's export writes the schema as the old
// file holds it (views, triggers and the index's tables included), which
// its guard against schema writes would refuse, so that guard is left off
// here alone. Every table's rows are counted in both before it is trusted.
void export_current(const fs::path& from, const fs::path& to, store& s, diskio& io) {
    const int fd = io.open(to.string(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw dberror(dberror::kind::notwritable, "无法建立 " + to.string() + "：" + system_words(errno));
    io.close(fd);
    fileopening how;
    how.format = cipherformat::legacy;
    how.guarded = false;
    auto file = fileengine::open(from, s.rawkey(read_head(from, 16), cipherformat::legacy), how);
    dbconn& conn = *file;
    // The new file is keyed with the password itself, as a new file is: the
    // engine derives its key with its current defaults over a fresh salt.
    conn.execute("ATTACH ? AS migrated KEY ?", {dbvalue(to.string()), dbvalue(s.password())});
    conn.execute("PRAGMA migrated.synchronous = EXTRA");
    dbstmt(conn, "select sqlcipher_export('migrated')").step();
    conn.execute("DETACH migrated");
    // Counted from the disc through an attach of its own, not from what the
    // engine's cache still holds of the export: a disc that lost writes it
    // said it made shows here.
    conn.execute("ATTACH ? AS migrated KEY ?", {dbvalue(to.string()), dbvalue(s.password())});
    const bool whole = census(conn, "main") == census(conn, "migrated");
    conn.execute("DETACH migrated");
    if (!whole) throw dberror(dberror::kind::engine, "转换后的副本没有 " + from.string() + " 的全部记录");
    const int sync = io.open(to.string(), O_RDONLY | O_CLOEXEC, 0);
    if (sync < 0 || io.fsync(sync) != 0) {
        const int err = errno;
        if (sync >= 0) io.close(sync);
        throw dberror(dberror::kind::notwritable, "无法把 " + to.string() + " 写到磁盘上：" + system_words(err));
    }
    io.close(sync);
}

fs::path hidden(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".migrating-" + std::to_string(::getpid()));
}

void drop(const fs::path& temp) {
    std::error_code ec;
    fs::remove(temp, ec);
    fs::remove(temp.string() + "-journal", ec);
}

// The current-format copy of `file` under its hidden name, whole and synced;
// nothing is left behind when it cannot be made.
fs::path exported(store& s, const fs::path& file, diskio& io) {
    const fs::path temp = hidden(file);
    drop(temp);
    try {
        export_current(file, temp, s, io);
    } catch (...) {
        drop(temp);
        throw;
    }
    return temp;
}

// The names in the folder of `file` that start with `lead`.
std::vector<fs::path> beside(const fs::path& file, const std::string& lead) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().compare(0, lead.size(), lead) == 0) out.push_back(it->path());
    }
    return out;
}

// The hidden copies that runs cut off before their end left (a kill, a power
// cut): each is a whole copy of the shop's data. Only those of a process that
// is gone; one still at work keeps its own.
void sweep(const fs::path& file, diskio& io) {
    const std::string lead = "." + file.filename().string() + ".migrating-";
    for (const auto& p : beside(file, lead)) {
        std::string pid = p.filename().string().substr(lead.size());
        if (pid.ends_with("-journal")) pid.resize(pid.size() - 8);
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto n = static_cast<pid_t>(std::stol(pid));
        if (n == ::getpid() || ::kill(n, 0) == 0 || errno != ESRCH) continue;
        io.unlink(p.string());
    }
}

// A run cut off between keeping the old bytes and putting the new file in
// place left them under a dated name already: a link to the very same file.
fs::path kept_already(const fs::path& file) {
    struct stat self {};
    if (::stat(file.c_str(), &self) != 0) return {};
    for (const auto& p : beside(file, file.filename().string() + ".")) {
        struct stat other {};
        if (p.extension() == ".bak" && ::stat(p.c_str(), &other) == 0 && other.st_dev == self.st_dev &&
            other.st_ino == self.st_ino)
            return p;
    }
    return {};
}

}  // namespace

bool needs_migration(store& s) { return s.may_start_long() && islegacy(s, s.file()); }

fs::path migrate_legacy(store& s, diskio& io) {
    if (!s.may_start_long()) return {};
    const fs::path file = s.file();
    sweep(file, io);
    if (!islegacy(s, file)) return {};
    // The write lock of the old file, held until the new one is in its place,
    // keeps every other copy of the program from writing what the copy would miss.
    auto guard = s.connect();
    guard->beginwrite();
    // Another copy may have migrated the file while this one waited for the lock.
    if (!islegacy(s, file)) return {};
    const fs::path temp = exported(s, file, io);
    fs::path dated = kept_already(file);
    const bool kept = !dated.empty();
    if (!kept) dated = datedname(file, localtime_text("%Y%m%d-%H%M%S"));
    // The old bytes keep a name of their own first: a link costs nothing; where
    // the file system has none, nothing is renamed and the file stays as it was.
    if (!kept && io.link(file.string(), dated.string()) != 0) {
        const int err = errno;
        drop(temp);
        throw dberror(dberror::kind::notwritable, "无法把旧文件保留为 " + dated.string() + "：" + system_words(err));
    }
    if (io.rename(temp.string(), file.string()) != 0) {
        const int err = errno;
        if (!kept) io.unlink(dated.string());
        drop(temp);
        throw dberror(dberror::kind::notwritable, "无法换上转换后的文件：" + system_words(err));
    }
    syncfolder(io, file.parent_path().string());
    guard->rollback();
    return dated;
}

bool migrate_copy(store& s, const fs::path& file, diskio& io) {
    if (!islegacy(s, file)) return false;
    const fs::path temp = exported(s, file, io);
    if (io.rename(temp.string(), file.string()) != 0) {
        const int err = errno;
        drop(temp);
        throw dberror(dberror::kind::notwritable, "无法换上转换后的副本：" + system_words(err));
    }
    syncfolder(io, file.parent_path().string());
    return true;
}

}  // namespace rentora
