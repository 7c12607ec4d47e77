// The bench: times each action at 1k and 1M films against the raw engine
// floor, and prints one comparable line per action and size.
//   ./bench            both sizes (the 1M database is built once, then reused)
//   ./bench --small    the 1k database only
//   ./bench ACTION...  only the actions named
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>

#include "data/demo.h"
#include "data/dbconn.h"
#include "harness.h"

namespace rentora::bench {

sqlite3* rawopen(benchdb& b) {
    std::string salt(16, '\0');
    FILE* f = std::fopen(b.db.file().c_str(), "rb");
    if (f == nullptr || std::fread(salt.data(), 1, salt.size(), f) != salt.size()) std::abort();
    std::fclose(f);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(b.db.file().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
    const std::string& key = b.db.rawkey(salt);
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    // Commits as durable as the program's own (see store::connect).
    sqlite3_exec(db, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
    return db;
}

void rawclose(sqlite3* db) { sqlite3_close(db); }

namespace {

// Steps `sql` through at most `rows` rows, reading every column; gives the
// first column of the first row.
std::string rawstep(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts, long rows) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        std::abort();
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        sqlite3_bind_text(st, static_cast<int>(i) + 1, texts[i].data(), static_cast<int>(texts[i].size()),
                          SQLITE_TRANSIENT);
    }
    std::string first;
    for (long n = 0; n < rows && sqlite3_step(st) == SQLITE_ROW; ++n) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (n == 0 && text != nullptr) first = text;
    }
    sqlite3_finalize(st);
    return first;
}

}  // namespace

void rawexec(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts) {
    rawstep(db, sql, texts, std::numeric_limits<long>::max());
}

std::string rawfirst(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts) {
    return rawstep(db, sql, texts, 1);
}

namespace {

double median_us(const std::function<void(benchdb&, int)>& body, benchdb& b, int runs) {
    std::vector<double> times;
    body(b, -1);  // warm the page cache and the key cache
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body(b, i);
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void build(const std::filesystem::path& folder, int films) {
    if (std::filesystem::exists(folder / "cd.mdb")) return;
    std::filesystem::create_directories(folder);
    std::fprintf(stderr, "bench: building %d films in %s ...\n", films, folder.c_str());
    store s(folder, "jq");
    init_database(s, "店长", "bench-only");
    fill_demo(s, demosize{films, 200000});
}

}  // namespace

}  // namespace rentora::bench

int main(int argc, char** argv) {
    using namespace rentora;
    using namespace rentora::bench;
    std::vector<int> sizes = {1000, 1000000};
    std::vector<std::string> only;
    std::filesystem::path root = "build/bench-data";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--small") sizes = {1000};
        else if (a == "--data" && i + 1 < argc) root = argv[++i];
        else only.push_back(a);
    }
    std::vector<action> actions;
    data_actions(actions);
    counter_actions(actions);
    catalogue_actions(actions);
    members_actions(actions);
    admins_actions(actions);
    basicdata_actions(actions);
    reports_actions(actions);

    std::map<std::string, double> small;
    const bool any = only.empty() || std::any_of(actions.begin(), actions.end(), [&](const action& a) {
                         return std::find(only.begin(), only.end(), a.name) != only.end();
                     });
    if (!any) sizes.clear();  // only lines of their own were asked for: no database to build
    for (int films : sizes) {
        const auto folder = root / ("films-" + std::to_string(films));
        build(folder, films);
        store s(folder, "jq");
        benchdb b{s, films};
        for (const auto& a : actions) {
            if (!only.empty() && std::find(only.begin(), only.end(), a.name) == only.end()) continue;
            const double ours = median_us(a.ours, b, a.runs);
            const double floor = median_us(a.floor, b, a.runs);
            std::printf("bench: %s films=%d median_us=%.1f floor_us=%.1f ratio=%.2f", a.name.c_str(), films, ours,
                        floor, ours / floor);
            if (films == 1000) small[a.name] = ours;
            else if (small.count(a.name)) std::printf(" growth=%.2f", ours / small[a.name]);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    if (only.empty() || std::find(only.begin(), only.end(), "import") != only.end()) import_line(root);
    return 0;
}
