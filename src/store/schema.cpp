/*
 * Builds new database files and judges existing ones. build_database creates an empty private
 * file, fills it through the engine in one transaction and deletes it if a step fails. check_file
 * opens a file, then tests its schema, then its integrity, stopping at the first failure with a
 * reason.
 */
#include "store/schema.h"

#include "base/syswords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "engine/file/fileengine.h"
#include "engine/file/index.h"
#include "store/store.h"

namespace rentora {

namespace {

// A new file that only its owner may read: the engine gives the journal the
// database file's permissions, so that is private too.
void createprivate(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) throw dberror(dberror::kind::misuse, "文件已经存在：" + path.string());
        throw dberror(dberror::kind::notwritable, "无法建立 " + path.string() + "：" + system_words(errno));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
}

}  // namespace

void build_database(const std::filesystem::path& path, const std::string& password,
                    const std::function<void(dbconn&)>& fill) {
    // Stays outside the try: if the path is taken this throws, and the cleanup below must not
    // delete the file already there.
    createprivate(path);
    try {
        // A new file has no salt yet, so it is keyed with the passphrase itself.
        auto file = fileengine::create(path, password);
        dbconn& conn = *file;
        conn.beginwrite();
        for (const auto& statement : schema_statements()) conn.execute(statement);
        for (const auto& statement : find::index_ddl()) conn.execute(statement);
        // The settings table starts with one row of zero prices. A snapshot does not end up with
        // two, since copy_rows empties each table before filling it.
        conn.execute("insert into 自定义 (购买价格, 出租价格) values (0, 0)");
        if (fill) fill(conn);
        conn.commit();
    } catch (...) {
        // `file` has left its scope by now, so its connection goes before the files do. The
        // error_code overloads keep a failed removal from replacing the exception rethrown below.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(path.string() + "-journal", ec);
        throw;
    }
}

void create_database(store& s) { build_database(s.file(), s.password(), {}); }

bool check_file(store& keys, const std::filesystem::path& file, std::string* why) {
    try {
        auto conn = keys.connect(file);
        if (!check_schema(*conn, why)) return false;
        if (auto* f = conn->file()) f->detach_index();
        if (!integrity_problems(*conn).empty()) {
            if (why) *why = "数据库文件已经损坏！！！";
            return false;
        }
        return true;
    } catch (const dberror& e) {
        if (why) *why = describe(e);
        return false;
    }
}

bool check_database(const std::filesystem::path& file, const std::string& password, std::string* why) {
    // The probe lends only its password and keys; the file is opened by its own path, so it need
    // not be called cd.mdb.
    store probe(file.parent_path(), password);
    return check_file(probe, file, why);
}

}  // namespace rentora
