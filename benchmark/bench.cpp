// The bench: times each action at 1k and 1M films against the raw engine
// floor, and prints one comparable line per action and size.
//   ./bench            both sizes (the 1M database is built once, then reused)
//   ./bench --small    the 1k database only
//   ./bench --films N  a database of N films only
//   ./bench ACTION...  only the actions named
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include <QApplication>

#include "data/dbconn.h"
#include "engine/file/fileengine.h"
#include "harness.h"
#include "shell/splash.h"
#include "store/demo.h"
#include "store/schema.h"
#include "store/searchindex.h"

namespace rentora::bench {

sqlite3* freshopen(benchdb& b) {
    std::string salt(16, '\0');
    FILE* f = std::fopen(b.db.file().c_str(), "rb");
    if (f == nullptr || std::fread(salt.data(), 1, salt.size(), f) != salt.size()) std::abort();
    std::fclose(f);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(b.db.file().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::abort();
    }
    // The guards every connection of the program must run with, which a
    // statement of the program pays on any engine that keeps them.
    engine_defences(db);
    const std::string& key = b.db.rawkey(salt);
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    sqlite3_exec(db, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
    // Commits as durable as the program's own (see store::connect).
    sqlite3_exec(db, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
    return db;
}

void freshclose(sqlite3* db) { sqlite3_close(db); }

namespace {
// The floors' connections that stay open between runs, as the program's do:
// one per thread of a long scan at most. Closed before the file is put back.
std::vector<sqlite3*> keptfree;
std::vector<sqlite3*> keptall;
std::string keptfile;
sqlite3* keptmine = nullptr;  // keptopen's, closed with the rest
}  // namespace

sqlite3* rawopen(benchdb& b) {
    if (keptfile != b.db.file().string()) keptclose();
    keptfile = b.db.file().string();
    if (!keptfree.empty()) {
        sqlite3* db = keptfree.back();
        keptfree.pop_back();
        return db;
    }
    keptall.push_back(freshopen(b));
    return keptall.back();
}

void rawclose(sqlite3* db) {
    // The floor leaves nothing pending, as every action of the program must.
    if (sqlite3_get_autocommit(db) == 0) std::abort();
    keptfree.push_back(db);
}

sqlite3_stmt* rawprepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        std::abort();
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        sqlite3_bind_text(st, static_cast<int>(i) + 1, texts[i].data(), static_cast<int>(texts[i].size()),
                          SQLITE_TRANSIENT);
    }
    return st;
}

namespace {

// Steps `sql` through at most `rows` rows, reading every column; gives the
// first column of the first row, and the rows read in `read`.
std::string rawstep(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts, long rows,
                    long* read = nullptr) {
    sqlite3_stmt* st = rawprepare(db, sql, texts);
    std::string first;
    long n = 0;
    for (; n < rows && sqlite3_step(st) == SQLITE_ROW; ++n) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (n == 0 && text != nullptr) first = text;
    }
    sqlite3_finalize(st);
    if (read != nullptr) *read = n;
    return first;
}

}  // namespace

void rawexec(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts) {
    rawstep(db, sql, texts, std::numeric_limits<long>::max());
}

std::string rawfirst(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts) {
    return rawstep(db, sql, texts, 1);
}

long rawrows(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts, long rows) {
    long read = 0;
    rawstep(db, sql, texts, rows, &read);
    return read;
}

sqlite3* keptopen(benchdb& b) {
    if (keptmine == nullptr || keptfile != b.db.file().string()) {
        keptmine = rawopen(b);  // one of the kept ones, for good
    }
    return keptmine;
}

void keptclose() {
    // keptopen's goes too: a floor may open the same file again before
    // keptopen is next called, and its connection must not be the closed one.
    keptmine = nullptr;
    for (sqlite3* db : keptall) sqlite3_close(db);
    keptall.clear();
    keptfree.clear();
    keptfile.clear();
}

int spread(const benchdb& b, int run, int salt) {
    // 7919 is a prime, so successive runs visit films all over the catalogue
    // before any film comes back.
    const long long i = (run + 1LL) * 2 + salt;
    return 1 + static_cast<int>(i * 7919 % b.films);
}

namespace {

struct spreadfigures {
    double min = 0, median = 0, p90 = 0;
};

spreadfigures figures(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return {times.front(), times[n / 2], times[std::min(n - 1, n * 9 / 10)]};
}

using body = std::function<void(benchdb&, int)>;

// Runs the program and its floor in turn, run after run, so that a burst of
// a neighbour on the machine lands on both alike; each goes first every other
// run, so that neither always runs in the caches the other left (and in the
// last run each in its own place, where a floor may put back what it found).
std::vector<spreadfigures> alternate(const std::vector<const body*>& bodies, benchdb& b, int runs) {
    std::vector<std::vector<double>> times(bodies.size());
    for (const body* f : bodies) (*f)(b, -1);  // warm the page cache and the key cache
    for (int i = 0; i < runs; ++i) {
        for (std::size_t j = 0; j < bodies.size(); ++j) {
            const std::size_t k = (j + static_cast<std::size_t>(runs - 1 - i)) % bodies.size();
            const auto t0 = std::chrono::steady_clock::now();
            (*bodies[k])(b, i);
            const auto t1 = std::chrono::steady_clock::now();
            times[k].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    std::vector<spreadfigures> out;
    for (auto& t : times) out.push_back(figures(std::move(t)));
    return out;
}

// The file as it was before a writing action, put back once it is done, so
// that no run starts from what an earlier one left.
class snapshot {
public:
    explicit snapshot(const std::filesystem::path& file) : file_(file), copy_(file.string() + ".bench-copy") {
        std::filesystem::copy_file(file_, copy_, std::filesystem::copy_options::overwrite_existing);
    }
    ~snapshot() {
        keptclose();
        std::filesystem::rename(copy_, file_);
    }
    snapshot(const snapshot&) = delete;
    snapshot& operator=(const snapshot&) = delete;

private:
    std::filesystem::path file_, copy_;
};

void build(const std::filesystem::path& folder, int films) {
    if (std::filesystem::exists(folder / "cd.mdb")) return;
    std::filesystem::create_directories(folder);
    std::fprintf(stderr, "bench: building %d films and %d members in %s ...\n", films, films, folder.c_str());
    store s(folder, "jq");
    init_database(s, "店长", "bench-only");
    fill_demo(s, demosize{films, films});
}

}  // namespace

}  // namespace rentora::bench

int main(int argc, char** argv) {
    using namespace rentora;
    // The views run offscreen, as in the widget tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace rentora::bench;
    std::vector<int> sizes = {1000, 1000000};
    std::vector<std::string> only;
    std::filesystem::path root = "build/bench-data";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--small")
            sizes = {1000};
        else if (a == "--films" && i + 1 < argc)
            sizes = {std::atoi(argv[++i])};  // one size of its own, such as 100000 on a shared machine
        else if (a == "--data" && i + 1 < argc)
            root = argv[++i];
        else
            only.push_back(a);
    }
    // The automatic backup takes only a whole path for its folder.
    root = std::filesystem::absolute(root);
    std::vector<action> actions;
    gui_actions(actions);
    data_actions(actions);
    counter_actions(actions);
    catalogue_actions(actions);
    members_actions(actions);
    admins_actions(actions);
    basicdata_actions(actions);
    reports_actions(actions);
    find_actions(actions);
    start_actions(actions);
    livebackup_actions(actions);
    peak_actions(actions);

    std::map<std::string, double> small;
    const bool any = only.empty() || std::any_of(actions.begin(), actions.end(), [&](const action& a) {
                         return std::find(only.begin(), only.end(), a.name) != only.end();
                     });
    if (!any) sizes.clear();  // only lines of their own were asked for: no database to build
    for (int films : sizes) {
        const auto folder = root / ("shop-" + std::to_string(films));
        build(folder, films);
        store s(folder, "jq");
        prepare_store(s);         // as the program does while its splash shows
        upgrade_database(s);      // and as its start does with an older file
        refresh_search_index(s);  // or with a name index of an older kind
        benchdb b{s, films, films};
        for (const auto& a : actions) {
            const bool asked = std::find(only.begin(), only.end(), a.name) != only.end();
            if ((!only.empty() || a.named) && !asked) continue;
            std::optional<snapshot> keep;
            if (a.writes) keep.emplace(s.file());
            if (a.custom) {
                a.custom(b);
                continue;
            }
            auto f = alternate({&a.ours, &a.floor}, b, a.runs);
            // The other floors apart: an open of the file leaves the processor's
            // caches cold for whatever runs next.
            std::vector<const body*> others;
            for (const auto& p : a.physical) others.push_back(&p.second);
            if (!others.empty()) {
                const auto g = alternate(others, b, a.runs);
                f.insert(f.end(), g.begin(), g.end());
            }
            std::printf(
                "bench: %s films=%d median_us=%.1f min_us=%.1f p90_us=%.1f floor_us=%.1f floor_min_us=%.1f "
                "floor_p90_us=%.1f ratio=%.2f floor=%s",
                a.name.c_str(), films, f[0].median, f[0].min, f[0].p90, f[1].median, f[1].min, f[1].p90,
                f[0].median / f[1].median, a.floorkind);
            for (std::size_t k = 0; k < a.physical.size(); ++k) {
                std::printf(" %s_us=%.1f", a.physical[k].first.c_str(), f[k + 2].median);
            }
            if (films == 1000)
                small[a.name] = f[0].median;
            else if (small.count(a.name) && !a.grows)
                std::printf(" growth=%.2f", f[0].median / small[a.name]);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    if (only.empty() || std::find(only.begin(), only.end(), "import") != only.end()) import_line(root);
    return 0;
}
