#include "testdb.h"

#include <sqlcipher/sqlite3.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>

#include "engine/server/pgroles.h"
#include "engine/server/pgschema.h"
#include "serverdb.h"
#include "store/demo.h"
#include "store/passwords.h"
#include "store/schema.h"
#include "store/upgrade.h"

namespace rentora::testing {

tempfolder::tempfolder() {
    static std::atomic<int> serial{0};
    std::random_device rd;
    // create_directories accepts a folder that already exists, so only the name keeps two folders
    // apart: the process id between programs, the serial within one.
    path_ = std::filesystem::temp_directory_path() /
            ("rentora-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

tempfolder::~tempfolder() {
    std::error_code ec;
    // A folder whose permissions a test took away could not be emptied, so the owner's rights come
    // back first. Errors go into ec because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

namespace {

// Each kind of fresh file is made once per test program and then copied,
// which spares every test the key derivation of a new file.
const store& pristine(testdb::contents what) {
    // Statics are destroyed in reverse order, so each store goes before the folder that holds its
    // file. Keep folders declared first.
    static tempfolder folders[2];
    static std::unique_ptr<store> stores[2];
    const int i = what == testdb::contents::admin ? 0 : 1;
    if (!stores[i]) {
        stores[i] = std::make_unique<store>(folders[i].path(), testdb::dbpassword, pwcost::minimum());
        if (what == testdb::contents::admin)
            init_database(*stores[i], testdb::admin, testdb::adminpw);
        else
            create_database(*stores[i]);
        stores[i]->connect();  // derives the key of the file's salt once
    }
    return *stores[i];
}

}  // namespace

namespace {

// The counter role the server's tests log in as, when RENTORA_TEST_COUNTER_ROLE
// asks for one: a role of this program's own, so that test programs running
// at once never make the same role.
std::optional<std::string> counter_role() {
    const char* wanted = std::getenv("RENTORA_TEST_COUNTER_ROLE");
    if (wanted == nullptr || *wanted == '\0') return std::nullopt;
    return "counter_" + std::to_string(getpid());
}

}  // namespace

testdb::testdb() : testdb(contents::admin) {}

testdb::testdb(contents what)
    : store_(std::make_unique<store>(folder_.path(), dbpassword, pwcost::minimum())),
      ctx_{*store_, shared, msg, clock, folders} {
    if (const auto server = fresh_server_database()) {
        store_->useserver(*server);
        if (what == contents::nothing) return;
        create_server_schema(*store_);
        if (what == contents::admin) {
            // Hashed once per program, as the file fixtures are.
            static const std::string hash = hashpw(adminpw, pwcost::minimum());
            exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values (?, ?, '高级管理员', ?)",
                 {dbvalue(std::string(admin)), dbvalue(hash), dbvalue(hash)});
        }
        if (what == contents::admin) shared.adminrow = 1;
        // Run as a counter would be on a shop's server: the owner made the
        // tables and arranges and reads them for the test; the program logs in
        // as the counter role, with only its rights.
        if (const auto role = counter_role()) {
            grant_counter_role(*store_->connect(), *role);
            owner_ = std::make_unique<store>(folder_.path(), dbpassword, pwcost::minimum());
            owner_->useserver(*server);
            serversettings counter = *server;
            counter.user = *role;
            store_->useserver(counter);
        }
        return;
    }
    if (what == contents::nothing) return;
    const store& from = pristine(what);
    std::filesystem::copy_file(from.file(), store_->file());
    store_->adoptkeys(from);
    // The senior's row is the session's account, as after its login, so that
    // the screens that ask for the level find it.
    if (what == contents::admin) shared.adminrow = 1;
}

int testdb::exec(const std::string& sql, const dbparams& params) { return arranger().connect()->execute(sql, params); }

void testdb::exec_elsewhere(const std::vector<std::string>& statements) {
    sqlite3* raw = nullptr;
    // Without the create flag a missing file is an error instead of a new empty database.
    int rc = sqlite3_open_v2(store_->file().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_key(raw, dbpassword, static_cast<int>(std::strlen(dbpassword)));
    std::string failed;
    for (const auto& sql : statements) {
        if (rc != SQLITE_OK) break;
        rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
        // The message belongs to the connection and is taken before the close. Statements that ran
        // before the failing one keep their effect.
        if (rc != SQLITE_OK) failed = sql + ": " + sqlite3_errmsg(raw);
    }
    if (rc != SQLITE_OK && failed.empty()) failed = std::string("open: ") + sqlite3_errstr(rc);
    sqlite3_close(raw);
    if (!failed.empty()) throw std::runtime_error("another tool's write failed: " + failed);
}

std::string cols(const std::string& table) {
    // The parameter hides the type of the same name, hence the word struct.
    const struct table* t = find_table(table);
    if (t == nullptr) throw std::logic_error("not a table of the program: " + table);
    std::string out;
    for (const auto& c : t->columns) out += (out.empty() ? "" : ", ") + quoteid(c.name);
    return out;
}

std::string testdb::storedas(const std::string& expr) const {
    if (!onserver()) return "typeof(" + expr + ")";
    // Null is tested first because pg_typeof gives a null bigint column as bigint. The expression
    // is pasted in three times, so it should have no side effects.
    return "(case when (" + expr + ") is null then 'null' when pg_typeof(" + expr +
           ")::text in ('bigint','integer','smallint') then 'integer' when pg_typeof(" + expr +
           ")::text in ('double precision','real','numeric') then 'real' else 'text' end)";
}

std::string testdb::value(const std::string& sql, const dbparams& params) {
    auto conn = arranger().connect();
    dbstmt q(*conn, sql, params);
    if (!q.step()) return "<none>";
    return q.get(0).value_or("<null>");
}

long long testdb::count(const std::string& table) {
    return std::stoll(value("select count(*) from " + quoteid(table)));
}

std::vector<std::string> testdb::rows(const std::string& sql, const dbparams& params) {
    auto conn = arranger().connect();
    dbstmt q(*conn, sql, params);
    std::vector<std::string> out;
    while (q.step()) {
        std::string row;
        for (int i = 0; i < q.columns(); ++i) row += (i ? "|" : "") + q.get(i).value_or("<null>");
        out.push_back(row);
    }
    return out;
}

void testdb::logon(const std::string& name) {
    const auto row = rows("select rowid, 名字 from 管理员 where 名字 = ? order by rowid limit 1", {dbvalue(name)});
    // An unknown name stays as given, with row 0. Otherwise "1|店长" is split at its first bar,
    // which the number cannot contain, so a bar in the name survives.
    shared.curadmin = name;
    shared.adminrow = 0;
    if (row.empty()) return;
    const auto bar = row[0].find('|');
    shared.adminrow = std::stoll(row[0].substr(0, bar));
    shared.curadmin = row[0].substr(bar + 1);
}

void testdb::addfilm(const std::string& number, const std::string& name, long long stock,
                     const std::vector<std::string>& actors) {
    // Every film gets the director 导演甲, so a search for that director finds all films added here.
    exec(
        "insert into 影片资料 (影片编号, 影片名称, 时间长度, 导演, 发行年度, 影片介绍, 购买价格, 影片类型, 影片语言, "
        "影片格式, 总数, 出租价格) values (?, ?, 90, '导演甲', 2001, '介绍', 30, '动作', '国语', 'DVD', ?, 5)",
        {dbvalue(number), dbvalue(name), dbvalue(stock)});
    for (const auto& a : actors) exec("insert into 演员 (演员, 影片编号) values (?, ?)", {dbvalue(a), dbvalue(number)});
}

}  // namespace rentora::testing
