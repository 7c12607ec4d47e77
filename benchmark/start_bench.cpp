// The start after another tool wrote one name, against a start with nothing
// to catch up; and the size of the file with its name index.
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/demo.h"
#include "data/schema.h"
#include "data/searchindex.h"
#include "harness.h"
#include "shell/splash.h"

namespace rentora::bench {

namespace {

using clk = std::chrono::steady_clock;

double msince(clk::time_point t0) { return std::chrono::duration<double, std::milli>(clk::now() - t0).count(); }

double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// What the program does with its file from the splash to the login: the
// open while the splash shows, then the upgrade and the name index's refresh.
double start(benchdb& b) {
    const auto t0 = clk::now();
    store fresh(b.db.folder(), b.db.password());
    prepare_store(fresh);
    upgrade_database(fresh);
    refresh_search_index(fresh);
    return msince(t0);
}

std::string one(benchdb& b, const std::string& sql) {
    sqlite3* db = rawopen(b);
    const std::string v = rawfirst(db, sql);
    rawclose(db);
    return v;
}

// One film renamed the way the sqlcipher shell does it: a plain connection
// with none of the program's functions, so the file's triggers only queue it.
void rename_elsewhere(benchdb& b, int run) {
    sqlite3* db = rawopen(b);
    const int k = spread(b, run, 5);
    rawexec(db, "update 影片资料 set 影片名称 = ? where 影片编号 = ?",
            {"另一个工具改的名字" + std::to_string(run), demo_number(k)});
    rawclose(db);
}

void startstale(benchdb& b) {
    std::vector<double> stale, normal;
    long queued = 0;
    const int runs = b.films >= 100000 ? 3 : 10;
    start(b);  // whatever the build left, and the page cache warm
    for (int run = 0; run < runs; ++run) {
        normal.push_back(start(b));
        rename_elsewhere(b, run);
        queued = std::atol(one(b, "select count(*) from 检索待办").c_str());
        stale.push_back(start(b));
        if (one(b, "select count(*) from 检索待办") != "0") {
            std::fprintf(stderr, "bench start-stale: the queue was not emptied\n");
            std::abort();
        }
    }
    // The program's splash shows for three seconds whatever the start does
    // meanwhile: a normal start is 3 s, a stale one 3 s plus what it adds.
    const double s = median(stale), n = median(normal);
    std::printf(
        "bench: start-stale films=%d queued=%ld stale_ms=%.1f normal_ms=%.1f ratio=%.2f "
        "with_splash_ratio=%.3f\n",
        b.films, queued, s, n, s / n, (3000.0 + s) / (3000.0 + n));
    std::fflush(stdout);
}

void sizeline(benchdb& b) {
    const double file_mb = static_cast<double>(std::filesystem::file_size(b.db.file())) / (1024.0 * 1024.0);
    // Every table and index the name index brings: its full-text tables with
    // their own tables, the initials, and the lists of directors and actors.
    const std::string index = one(b,
                                  "select sum(pgsize) from dbstat where name like '%检索%' or name like '%首字母%' or "
                                  "name like '%名单%'");
    const std::string pages = one(b, "pragma page_count");
    const std::string free = one(b, "pragma freelist_count");
    const double per_film = std::atof(index.c_str()) / b.films;
    const double free_pct = 100.0 * std::atof(free.c_str()) / std::max(1.0, std::atof(pages.c_str()));
    std::printf("bench: size films=%d file_mb=%.1f index_mb=%.1f index_bytes_per_film=%.0f free_pages_pct=%.1f\n",
                b.films, file_mb, std::atof(index.c_str()) / (1024.0 * 1024.0), per_film, free_pct);
    std::fflush(stdout);
}

}  // namespace

void start_actions(std::vector<action>& out) {
    action stale{"start-stale", {}, {}};
    stale.writes = true;
    stale.custom = startstale;
    out.push_back(stale);
    action size{"size", {}, {}};
    size.custom = sizeline;
    out.push_back(size);
}

}  // namespace rentora::bench
