// The import of a large shop's old file: 100k films with 300k actors, 100k
// open rentals and 100k members, against the floor of reading the same rows
// through libmdb and writing them with the engine.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <sqlcipher/sqlite3.h>

#include "engine/file/pageone.h"
#include "harness.h"
#include "import/import.h"
#include "import/jetfile.h"
#include "jetwriter.h"
#include "store/demo.h"
#include "store/schema.h"
#include "store/store.h"

// Last: it leaves C linkage open over what it includes after it.
#include <mdbtools.h>

namespace rentora::bench {

void build_old(const std::filesystem::path& file, int films) {
    if (std::filesystem::exists(file)) return;
    std::fprintf(stderr, "bench: writing an old Access file of %d films in %s ...\n", films, file.c_str());
    auto tables = jetfixture::shoptables();
    auto& f = jetfixture::find(tables, "影片资料").rows;
    auto& a = jetfixture::find(tables, "演员").rows;
    auto& c = jetfixture::find(tables, "客户").rows;
    auto& r = jetfixture::find(tables, "客户日志").rows;
    for (int i = 1; i <= films; ++i) {
        const std::string number = demo_number(i);
        f.push_back({number, demo_name(i), 90LL + i % 60, "导演" + std::to_string(i % 100), 1980LL + i % 45,
                     "第" + std::to_string(i) + "部影片的介绍，讲一个很长的故事。", 30LL, std::string("动作"),
                     std::string("国语"), std::string("DVD"), 5LL, 5LL});
        for (int k = 0; k < 3; ++k) a.push_back({"演员" + std::to_string(i * 3 + k), number});
        r.push_back({demo_member(1 + i % films), number, std::string("2026-12-") + (i % 2 ? "01" : "15")});
        c.push_back({std::to_string(i), demo_member(i), std::string("13800000000"), std::to_string(100000 + i),
                     "m" + std::to_string(i) + "@example.com"});
    }
    jetfixture::find(tables, "管理员")
        .rows.push_back(
            {std::string("店长"), std::string("old-plain"), std::string("高级管理员"), std::string("old-plain")});
    jetfixture::find(tables, "自定义").rows.push_back({30LL, 5LL});
    std::filesystem::create_directories(file.parent_path());
    jetfixture::write(file, tables);
}

namespace {

constexpr int films = 100000;

// Each of the nine tables through libmdb, its columns bound: `visit` runs
// libmdb's own row loop over the table and gives how many rows it saw.
using tablevisit = std::function<std::size_t(const char* name, MdbTableDef* t, std::vector<std::vector<char>>& bound,
                                             std::vector<int>& lens)>;
std::size_t each_table(const std::filesystem::path& file, const tablevisit& visit) {
    MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
    if (mdb == nullptr) std::abort();
    mdb_set_date_fmt(mdb, "%Y-%m-%d");
    mdb_read_catalog(mdb, MDB_TABLE);
    std::size_t rows = 0;
    for (const char* name :
         {"影片资料", "演员", "客户", "客户日志", "管理员", "影片类型", "影片格式", "影片语言", "自定义"}) {
        MdbTableDef* t = mdb_read_table_by_name(mdb, const_cast<gchar*>(name), MDB_TABLE);
        mdb_read_columns(t);
        std::vector<std::vector<char>> bound(t->num_cols, std::vector<char>(mdb->bind_size));
        std::vector<int> lens(t->num_cols);
        for (unsigned i = 0; i < t->num_cols; ++i)
            mdb_bind_column(t, static_cast<int>(i) + 1, bound[i].data(), &lens[i]);
        mdb_rewind_table(t);
        rows += visit(name, t, bound, lens);
        mdb_free_tabledef(t);
    }
    mdb_close(mdb);
    return rows;
}

// Every row of the nine tables through libmdb's own row loop, each column bound.
std::size_t raw_read(const std::filesystem::path& file) {
    return each_table(file, [](const char*, MdbTableDef* t, std::vector<std::vector<char>>&, std::vector<int>&) {
        std::size_t rows = 0;
        while (mdb_fetch_row(t)) ++rows;
        return rows;
    });
}

// The same rows through libmdb's row loop, each written by the engine into a
// new encrypted file with the program's tables and their indexes, in one
// transaction with a durable commit: what an import cannot do with less. The
// name index the import builds at its end has a line of its own (reindex).
std::size_t raw_copy(const std::filesystem::path& file, const std::filesystem::path& target,
                     const std::string& rawkey) {
    std::filesystem::remove(target);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::abort();
    }
    sqlite3_key(db, rawkey.data(), static_cast<int>(rawkey.size()));
    const auto exec = [db](const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bench import floor: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::abort();
        }
    };
    exec("PRAGMA synchronous = EXTRA");
    for (const auto& statement : schema_statements()) exec(statement);
    exec("BEGIN IMMEDIATE");
    const std::size_t rows = each_table(
        file, [db](const char* name, MdbTableDef* t, std::vector<std::vector<char>>& bound, std::vector<int>& lens) {
            std::string names, marks;
            for (unsigned i = 0; i < t->num_cols; ++i) {
                const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
                names += std::string(i ? ", \"" : "\"") + col->name + "\"";
                marks += i ? ", ?" : "?";
            }
            sqlite3_stmt* st = nullptr;
            const std::string sql = std::string("insert into \"") + name + "\" (" + names + ") values (" + marks + ")";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
                std::fprintf(stderr, "bench import floor: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
                std::abort();
            }
            std::size_t rows = 0;
            while (mdb_fetch_row(t)) {
                for (unsigned i = 0; i < t->num_cols; ++i) {
                    const int at = static_cast<int>(i) + 1;
                    if (lens[i] == 0)
                        sqlite3_bind_null(st, at);
                    else
                        sqlite3_bind_text(st, at, bound[i].data(), lens[i], SQLITE_STATIC);
                }
                if (sqlite3_step(st) != SQLITE_DONE) {
                    std::fprintf(stderr, "bench import floor: %s: %s\n", name, sqlite3_errmsg(db));
                    std::abort();
                }
                sqlite3_reset(st);
                ++rows;
            }
            sqlite3_finalize(st);
            return rows;
        });
    exec("COMMIT");
    sqlite3_close(db);
    return rows;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

void import_line(const std::filesystem::path& root) {
    const auto old = root / "import-old" / "old.mdb";
    build_old(old, films);
    const auto folder = root / "import-new";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    auto t0 = std::chrono::steady_clock::now();
    const std::size_t floor_rows = raw_read(old);
    const double floor_s = seconds_since(t0);

    // The import's own reading alone: what is left is conversion and the new file.
    t0 = std::chrono::steady_clock::now();
    std::size_t reader_rows = 0;
    {
        jetfile f(old, "");
        for (const auto& t : schema_tables()) {
            if (t.added) continue;
            std::vector<std::string> names;
            for (const auto& c : t.columns) names.push_back(c.name);
            reader_rows += f.read(t.name, names).rows.size();
        }
    }
    const double reader_s = seconds_since(t0);

    // The floor's key is derived before its clock starts, as the program's is.
    const std::string salt = "rentora-bench-16";
    const std::string rawkey = derive_rawkey("jq", salt, cipherformat::current);
    t0 = std::chrono::steady_clock::now();
    const std::size_t copied = raw_copy(old, root / "import-floor.mdb", rawkey);
    const double copy_s = seconds_since(t0);
    std::filesystem::remove(root / "import-floor.mdb");

    store target(folder, "jq");
    importoptions o;
    o.source = old;
    t0 = std::chrono::steady_clock::now();
    const importreport report = import_jet(target, o);
    const double ours_s = seconds_since(t0);
    std::size_t rows = 0;
    for (const auto& c : report.counts) rows += c.written;
    std::printf(
        "bench: import films=%d actors=%d rentals=%d members=%d rows=%zu seconds=%.2f rows_per_s=%.0f "
        "reader_rows_per_s=%.0f floor_libmdb_rows_per_s=%.0f floor_seconds=%.2f ratio=%.2f "
        "floor=libmdb-read+engine-write\n",
        films, 3 * films, films, films, rows, ours_s, rows / ours_s, reader_rows / reader_s, floor_rows / floor_s,
        copy_s, ours_s / copy_s);
    if (copied != floor_rows) {
        std::fprintf(stderr, "bench import: the floor wrote %zu rows of %zu\n", copied, floor_rows);
        std::abort();
    }
    std::fflush(stdout);
}

}  // namespace rentora::bench
