// Building the new cd.mdb beside the old one and putting it in place.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "data/dbconn.h"
#include "import/convert.h"
#include "import/jetfile.h"
#include "import/keys.h"
#include "shell/backup.h"
#include "shell/diskio.h"
#include "shell/ports.h"
#include "store/schema.h"
#include "store/store.h"

namespace rentora {

namespace {

// The name the new file is built under, beside cd.mdb, so that putting it in
// place is a link or a rename within one folder.
const std::string work_head = "cd.mdb.import-", work_tail = ".tmp";

// Work files of imports that were cut off (the machine lost power, the tool
// was killed), with their journals: their process is gone, so nothing will
// finish them.
void remove_stale(diskio& io, const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0) name.resize(name.size() - 8);
        if (name.size() <= work_head.size() + work_tail.size() || name.rfind(work_head, 0) != 0 ||
            name.compare(name.size() - work_tail.size(), work_tail.size(), work_tail) != 0) {
            continue;
        }
        const std::string digits = name.substr(work_head.size(), name.size() - work_head.size() - work_tail.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) io.unlink(e.path().string());
    }
}

// The file the new database is built in; removed again, with its journal,
// once cd.mdb is linked to it or the import has failed.
class workfile {
public:
    workfile(diskio& io, const std::filesystem::path& folder)
        : io_(io), path_(folder / (work_head + std::to_string(::getpid()) + work_tail)) {
        clear();
    }
    ~workfile() { clear(); }
    workfile(const workfile&) = delete;
    workfile& operator=(const workfile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    void clear() {
        std::error_code ec;
        if (std::filesystem::exists(path_, ec)) io_.unlink(path_.string());
        if (std::filesystem::exists(path_.string() + "-journal", ec)) io_.unlink(path_.string() + "-journal");
    }
    diskio& io_;
    std::filesystem::path path_;
};

bool sync(diskio& io, const std::filesystem::path& p, bool folder) {
    const int fd = io.open(p.string(), folder ? O_RDONLY | O_DIRECTORY : O_RDWR, 0);
    if (fd < 0) return false;
    const bool ok = io.fsync(fd) == 0;
    return io.close(fd) == 0 && ok;
}

// Everything in the transaction that creates the file: it is complete or not there.
void fill(dbconn& conn, std::vector<newtable>& tables, importplan& plan, const importoptions& o, importreport& report) {
    conn.execute("delete from 自定义");  // the old file's own rows replace the new file's default
    fileonly& file = *conn.file();
    // The sorts of the name index's build at the end go to temporary files,
    // not to memory, where Debian's engine keeps them and where they grew
    // with the rows. The connection is new: nothing of it is temporary yet,
    // so the setting can still change within the transaction.
    file.usetempfiles(true);
    // The new file's name index and its triggers go before the rows come:
    // the rebuild at the end makes them whole from all the rows at once, so
    // that no row's insert counts its names or queues them on its way in.
    file.drop_index();
    // The tables' own indexes take the rows in file order, not theirs: a
    // cache of 64 MB (the engine's default is 2 MB) keeps the pages they
    // touch decrypted in memory until the commit, at any size of shop.
    conn.execute("PRAGMA cache_size = -65536");
    // The rows are read a second time, one at a time, as they were read to be
    // checked; closed again with the transaction, before any file is renamed.
    jetfile old(o.source, o.codepage);
    std::size_t ti = 0, films = 0;
    for (const auto& schema : schema_tables()) {
        if (schema.added) continue;
        std::string sql = "insert into " + quoteid(schema.name) + " values (";
        for (std::size_t k = 0; k < schema.columns.size(); ++k) sql += k ? ",?" : "?";
        dbstmt insert(conn, sql + ")");
        std::size_t n = 0;
        const auto write = [&](const dbparams& row) {
            insert.rebind(row);
            insert.step();
            if (++n % 10000 == 0 && o.progress) {
                old.outside([&] { o.progress("写入 " + schema.name + "：" + std::to_string(n) + " 行"); });
            }
        };
        const auto held =
            std::find_if(tables.begin(), tables.end(), [&](const newtable& t) { return t.name == schema.name; });
        if (held != tables.end()) {
            for (const auto& row : held->rows) write(row);
        } else {
            const bool isfilms = schema.name == "影片资料", ismembers = schema.name == "客户";
            const bool dependent = (schema.name == "演员" || schema.name == "客户日志") && !plan.changes.moved.empty();
            const auto& numbers = isfilms ? plan.changes.films : plan.changes.members;
            std::size_t i = 0, rounded = 0;
            dbparams values;
            old.read(schema.name, columnsof(schema), {}, [&](const oldtable& meta, oldrow& row) {
                if (!convertrow(schema, meta.types, row, values, rounded).empty()) return;
                if (isfilms || ismembers) {
                    const auto to = numbers.find(i);
                    if (to != numbers.end()) values[0] = to->second;
                }
                if (dependent) follow(values, plan.changes, report.renumbering);
                ++i;
                write(values);
            });
            if (i != plan.written[ti]) {
                throw importerror("旧文件的表“" + schema.name +
                                  "”在导入过程中被改动（两次读出的行数不同），没有写入任何数据。" +
                                  "请关闭正在使用旧文件的程序后再导入一次。");
            }
        }
        report.counts[ti].written = n;
        if (schema.name == "影片资料") films = n;
        if (schema.name == "自定义" && n == 0) {
            conn.execute("insert into 自定义 (购买价格, 出租价格) values (0, 0)");
            report.addedprices = true;
        }
        ++ti;
    }
    // The names' search index, filled once from all the rows rather than name by name.
    // The build's sorts take as much memory as the cache before they spill
    // to their files: with the rows in, the cache goes back to the engine's 2 MB.
    conn.execute("PRAGMA cache_size = -2000");
    file.attach_index();
    file.rebuild_index();
    if (o.progress && films >= 10000) o.progress("名称检索索引已建立");
}

}  // namespace

void build(store& target, std::vector<newtable>& tables, importplan& plan, const importoptions& o,
           importreport& report) {
    diskio& io = o.io ? *o.io : diskio::system();
    const auto folder = target.folder();
    remove_stale(io, folder);
    workfile work(io, folder);
    const auto& built = work.path();
    build_database(built, target.password(), [&](dbconn& conn) { fill(conn, tables, plan, o, report); });
    if (!sync(io, built, false)) throw importerror("新文件无法写入磁盘（fsync 失败），没有替换任何文件。");
    const auto final = target.file();
    const auto journal = folder / "cd.mdb-journal";
    std::error_code ec;
    const bool existing = std::filesystem::exists(final, ec);
    // A journal left by an unfinished transaction belongs to the file it was
    // made for; beside the new file the engine would play it back into it.
    const bool hasjournal = std::filesystem::exists(journal, ec);
    if ((existing || hasjournal) && !o.force) throw importerror(final.string() + " 已经存在；要替换它，请加 --force。");
    std::filesystem::path kept;
    if (existing || hasjournal) {
        kept = datedname(final, localtime_text("%Y%m%d-%H%M%S"));
    }
    if (existing && io.link(final.string(), kept.string()) != 0) {
        // Where the file system has no hard links, a copy.
        std::filesystem::copy_file(final, kept, ec);
        if (ec || !sync(io, kept, false)) {
            std::filesystem::remove(kept, ec);
            throw importerror("无法把原来的 cd.mdb 保留为 " + kept.string() + "，没有替换任何文件。");
        }
    }
    if (hasjournal && io.rename(journal.string(), kept.string() + "-journal") != 0) {
        if (existing) io.unlink(kept.string());
        throw importerror("无法移走原来 cd.mdb 的日志文件 cd.mdb-journal，没有替换任何文件。");
    }
    // Over an old file in one rename; where there was none, a link, which
    // never replaces a cd.mdb that appeared meanwhile.
    int placed = 0;
    if (existing) {
        placed = io.rename(built.string(), final.string());
    } else {
        placed = io.link(built.string(), final.string());
        if (placed != 0 && (errno == EPERM || errno == EOPNOTSUPP) && !std::filesystem::exists(final, ec)) {
            placed = io.rename(built.string(), final.string());
        }
    }
    if (placed != 0) {
        const int err = errno;
        if (hasjournal) io.rename(kept.string() + "-journal", journal.string());
        if (existing) io.unlink(kept.string());
        if (err == EEXIST) throw importerror(final.string() + " 已经存在；要替换它，请加 --force。");
        throw importerror("无法把新文件放到 " + final.string() + "，没有替换任何文件。");
    }
    if (existing) report.backup = kept;
    // A folder that cannot be synced still holds the new file: nothing to undo.
    sync(io, folder, true);
}

}  // namespace rentora
