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

#include "data/dbconn.h"
#include "engine/file/fileengine.h"
#include "engine/file/index.h"
#include "harness.h"
#include "shell/splash.h"
#include "store/demo.h"
#include "store/schema.h"
#include "store/searchindex.h"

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
    // Nine pairs at least, each pair in the other order than the one before,
    // so that neither kind of start always runs right after the other.
    const int runs = b.films >= 100000 ? 9 : 11;
    start(b);  // whatever the build left, and the page cache warm
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) normal.push_back(start(b));
        rename_elsewhere(b, run);
        queued = std::atol(one(b, "select count(*) from 检索待办").c_str());
        stale.push_back(start(b));
        if (one(b, "select count(*) from 检索待办") != "0") {
            std::fprintf(stderr, "bench start-stale: the queue was not emptied\n");
            std::abort();
        }
        if (run % 2 == 1) normal.push_back(start(b));
    }
    // The program's splash shows for three seconds whatever the start does
    // meanwhile: a normal start is 3 s, a stale one 3 s plus what it adds.
    const double s = median(stale), n = median(normal);
    std::printf(
        "bench: start-stale films=%d starts=%d queued=%ld stale_ms=%.1f normal_ms=%.1f ratio=%.2f "
        "with_splash_ratio=%.3f floor=normal-start\n",
        b.films, runs, queued, s, n, s / n, (3000.0 + s) / (3000.0 + n));
    std::fflush(stdout);
}

// The name index built anew, as `rentora-db reindex` and a start that finds it
// missing or of another version do, against the engine's own rebuild of the
// same full-text tables from their views and the lists of directors and
// actors counted by one statement each: all but the initials' rows, whose
// spellings only the program works out. Once per size (a minute at 1M).
void reindexfloor(benchdb& b) {
    sqlite3* db = rawopen(b);
    find::attach(db);  // the full-text tables read the names through the program's views
    rawexec(db, "BEGIN IMMEDIATE");
    for (const auto& r : find::rolls()) {
        const std::string l = r.list, t = r.table, c = r.column;
        rawexec(db, "delete from " + l);
        rawexec(db, "insert into " + l + " (名, 次数) select " + c + ", count(*) from " + t + " where " + c +
                        " <> '' group by " + c);
    }
    for (const auto& sub : find::subjects()) {
        const std::string p = sub.prefix;
        rawexec(db, "insert into " + p + "检索 (" + p + "检索) values ('rebuild')");
    }
    rawexec(db, "COMMIT");
    find::detach(db);
    rawclose(db);
}

void reindexline(benchdb& b) {
    std::vector<double> ours, floor;
    const int runs = b.films >= 1000000 ? 1 : 3;
    for (int run = 0; run < runs; ++run) {
        // Each goes first in turn; the first of all warms the page cache.
        for (int k = 0; k < 2; ++k) {
            const bool program = (k == 0) == (run % 2 == 0);
            const auto t0 = clk::now();
            if (program)
                reindex(b.db);
            else
                reindexfloor(b);
            (program ? ours : floor).push_back(msince(t0));
        }
        if (one(b, "select count(*) from 检索待办") != "0" || one(b, "select count(*) from 影片首字母") == "0") {
            std::fprintf(stderr, "bench reindex: the index was not built\n");
            std::abort();
        }
    }
    const double o = median(ours), f = median(floor);
    std::printf("bench: reindex films=%d runs=%d seconds=%.2f floor_seconds=%.2f ratio=%.2f floor=engine-rebuild\n",
                b.films, runs, o / 1000, f / 1000, o / f);
    std::fflush(stdout);
}

// The size of a copy of the file once compacted, with or without the name index.
double compacted_bytes(benchdb& b, bool with_index) {
    const auto folder = b.db.folder().parent_path() / ("size-" + std::to_string(b.films));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(b.db.file(), folder / "cd.mdb", std::filesystem::copy_options::overwrite_existing);
    double bytes = 0;
    {
        store copy(folder, b.db.password());
        copy.adoptkeys(b.db);
        auto conn = copy.connect();
        if (!with_index) {
            conn->execute("begin");
            find::drop_index(fileengine::of(*conn)->handle());
            conn->execute("commit");
        }
        conn->execute("VACUUM");
    }
    bytes = static_cast<double>(std::filesystem::file_size(folder / "cd.mdb"));
    std::filesystem::remove_all(folder);
    return bytes;
}

void sizeline(benchdb& b) {
    const double mb = 1024.0 * 1024.0;
    const double file = static_cast<double>(std::filesystem::file_size(b.db.file()));
    const std::string pages = one(b, "pragma page_count");
    const std::string free = one(b, "pragma freelist_count");
    const double free_pct = 100.0 * std::atof(free.c_str()) / std::max(1.0, std::atof(pages.c_str()));
    // What the name index costs: the compacted file with it, less the compacted file without it (its
    // full-text tables with their own tables, the initials, the lists of directors and actors).
    const double with = compacted_bytes(b, true), without = compacted_bytes(b, false);
    std::printf(
        "bench: size films=%d file_mb=%.1f compacted_mb=%.1f without_index_mb=%.1f index_bytes_per_film=%.0f "
        "free_pages_pct=%.1f\n",
        b.films, file / mb, with / mb, without / mb, (with - without) / b.films, free_pct);
    std::fflush(stdout);
}

}  // namespace

void start_actions(std::vector<action>& out) {
    action stale{"start-stale", {}, {}};
    stale.writes = true;
    stale.custom = startstale;
    out.push_back(stale);
    // Only when asked for by name: it takes minutes at 1M.
    action rebuild{"reindex", {}, {}};
    rebuild.writes = true;
    rebuild.custom = reindexline;
    rebuild.named = true;
    out.push_back(rebuild);
    action size{"size", {}, {}};
    size.custom = sizeline;
    out.push_back(size);
}

}  // namespace rentora::bench
