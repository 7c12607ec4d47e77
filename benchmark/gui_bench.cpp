// What a person waits for, measured through the real views offscreen: the
// catalogue grid filled with a large result, a backup of the whole file, the
// first action after start and the login with its password check. Each GUI
// line gives the longest time the event loop did not run (stall_ms).
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "counter/counter.h"
#include "data/dbconn.h"
#include "harness.h"
#include "shell/login.h"
#include "shell/ports.h"
#include "shell/splash.h"
#include "store/dblink.h"
#include "store/demo.h"
#include "ui/cdmview.h"
#include "ui/screens.h"

namespace rentora::bench {

namespace {

using clk = std::chrono::steady_clock;

// Every row of the last search is in the grid.
bool gridcomplete(ui::cdmview& v) { return v.logic().form.grid.complete(); }

// What the program does with its store while the splash shows.
void prepare(store& db) { prepare_store(db); }

double msince(clk::time_point t0) { return std::chrono::duration<double, std::milli>(clk::now() - t0).count(); }

// The longest gap between two turns of the event loop while it runs.
class stallmeter : public QObject {
public:
    stallmeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    void start() {
        worst_ = 0;
        last_ = clk::now();
        timer_.start();
    }
    double stop() {
        tick();
        timer_.stop();
        return worst_;
    }
    void tick() {
        const auto now = clk::now();
        worst_ = std::max(worst_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }

private:
    QTimer timer_;
    clk::time_point last_;
    double worst_ = 0;
};

// Resident memory of this process in MB: now, and the peak since reset().
struct rss {
    static void reset() { std::ofstream("/proc/self/clear_refs") << "5"; }
    static double field(const char* name) {
        std::ifstream in("/proc/self/status");
        std::string key;
        long kb = 0;
        while (in >> key) {
            if (key == name) {
                in >> kb;
                return kb / 1024.0;
            }
            in.ignore(1 << 12, '\n');
        }
        return 0;
    }
    static double now() { return field("VmRSS:"); }
    static double peak() { return field("VmHWM:"); }
};

struct screens {
    session shared;
    quietmsg msg;
    benchclock clock;
    nofolders folders;
    context ctx;
    explicit screens(store& db) : ctx{db, shared, msg, clock, folders} {}
};

// Notes when the grid's viewport paints with rows in the model.
class paintwatch : public QObject {
public:
    explicit paintwatch(QTableView* grid) : grid_(grid) { grid->viewport()->installEventFilter(this); }
    bool drawn = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && grid_->isVisible() && grid_->model()->rowCount() > 0) drawn = true;
        return false;
    }

private:
    QTableView* grid_;
};

// The bytes of text the rows of `where` hold, as the grid shows them.
double textmb(benchdb& b, const std::string& where) {
    std::string sum;
    for (const char* c : {"影片编号", "影片名称", "时间长度", "导演", "发行年度", "影片介绍", "购买价格", "影片类型",
                          "影片语言", "影片格式", "总数", "出租价格"}) {
        sum += std::string(sum.empty() ? "" : " + ") + "ifnull(length(cast(\"" + c + "\" as blob)), 0)";
    }
    sqlite3* db = rawopen(b);
    const std::string total = rawfirst(db, "select sum(" + sum + ") from 影片资料 " + where);
    rawclose(db);
    return std::atof(total.c_str()) / (1024.0 * 1024.0);
}

// One search through the catalogue view, typed and started as a person does,
// timed until the first rows are drawn and until every row is in the grid.
void gridsearch(benchdb& b, const char* name, const char* field, const char* value, long rows, double text) {
    screens s(b.db);
    s.shared.curop = "光盘查询";
    ui::cdmview view(s.ctx);
    view.show();
    QApplication::processEvents();
    auto* grid = view.findChild<QTableView*>("MSHFlexGrid1");
    auto* what = view.findChild<QLineEdit*>("txtselect(0)");
    auto* column = view.findChild<QComboBox*>("comsel(0)");
    paintwatch watch(grid);
    stallmeter meter;
    for (int run = 1; run <= 2; ++run) {
        column->setEditText(QString::fromStdString(field));
        what->setText(QString::fromStdString(value));
        QApplication::processEvents();
        rss::reset();
        const double base = rss::now();
        watch.drawn = false;
        meter.start();
        const auto t0 = clk::now();
        QTimer::singleShot(0, what, [what] {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(what, &enter);
        });
        double first = -1;
        double all = -1;
        while (msince(t0) < 120000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (first < 0 && watch.drawn) first = msince(t0);
            if (gridcomplete(view) && grid->model()->rowCount() >= rows) {
                all = msince(t0);
                if (first >= 0) break;
            }
        }
        const double stall = meter.stop();
        if (grid->model()->rowCount() != rows) {
            std::fprintf(stderr, "bench %s: %d rows in the grid, not %ld\n", name, grid->model()->rowCount(), rows);
            std::abort();
        }
        std::printf(
            "bench: %s films=%d rows=%ld run=%d first_rows_ms=%.1f all_rows_ms=%.1f peak_rss_mb=%.1f "
            "rss_growth_mb=%.1f text_mb=%.1f stall_ms=%.1f\n",
            name, b.films, rows, run, first, all, rss::peak(), rss::peak() - base, text, stall);
        std::fflush(stdout);
    }
}

// A folder picker that always answers with the bench's own backup folder.
struct benchfolder : folderport {
    std::string folder;
    std::optional<std::string> pick(const std::string&) override { return folder; }
};

// The floor of a backup: the file copied and synced as `cp` and `sync` do,
// with nothing opened or checked.
double copyfloor(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto t0 = clk::now();
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    FILE* f = std::fopen(to.c_str(), "rb+");
    if (f == nullptr || ::fsync(fileno(f)) != 0) std::abort();
    std::fclose(f);
    return msince(t0);
}

void backupline(benchdb& b) {
    // A backup is a senior administrator's: the bench's shop has one.
    session shared;
    {
        auto conn = b.db.connect();
        dbstmt senior(*conn, "select rowid from 管理员 where 级别 = ?", {dbvalue(std::string("高级管理员"))});
        if (senior.step()) shared.adminrow = senior.integer(0);
    }
    quietmsg msg;
    benchclock clock;
    benchfolder folder;
    folder.folder = (b.db.folder().parent_path() / ("backup-" + std::to_string(b.films))).string();
    std::filesystem::create_directories(folder.folder);
    const auto floorcopy = std::filesystem::path(folder.folder) / "floor-copy";
    // Backup is a senior's right: the bench's first administrator, logged in.
    shared.curadmin = "店长";
    shared.adminrow = 1;
    context ctx{b.db, shared, msg, clock, folder};
    QWidget window;
    window.resize(755, 542);
    window.show();
    QApplication::processEvents();
    for (int run = 1; run <= 3; ++run) {
        const double floor = copyfloor(b.db.file(), floorcopy);
        stallmeter meter;
        meter.start();
        bool done = false;
        const auto t0 = clk::now();
        QTimer::singleShot(0, &window, [&] {
            ui::run_backup(&window, ctx);
            done = true;
        });
        while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double total = msince(t0);
        const double stall = meter.stop();
        if (!msg.last.empty()) {
            std::fprintf(stderr, "bench backup: %s\n", msg.last.c_str());
            std::abort();
        }
        std::printf(
            "bench: backup films=%d run=%d mb=%.0f total_ms=%.1f copy_floor_ms=%.1f ratio=%.2f stall_ms=%.1f "
            "floor=copy\n",
            b.films, run, std::filesystem::file_size(b.db.file()) / (1024.0 * 1024.0), total, floor, total / floor,
            stall);
        std::fflush(stdout);
    }
    std::filesystem::remove(floorcopy);
}

struct figures {
    double min, median, p90;
};

figures spreadof(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2], t[std::min(t.size() - 1, t.size() * 9 / 10)]};
}

// The first counter lookup of a program just started: a store with no key
// derived yet, with whatever the program does while its splash shows.
void firstaction(benchdb& b) {
    std::vector<double> times;
    for (int run = 0; run < 20; ++run) {
        store fresh(b.db.folder(), b.db.password());
        prepare(fresh);
        screens s(fresh);
        dblink link(fresh);
        counterform form;
        counterdesk desk(s.ctx, form, link);
        const int k = spread(b, run, 0);
        form.txtselect = {control{demo_name(k)}, control{demo_member(1 + k % b.members)}};
        const auto t0 = clk::now();
        desk.search_click();
        times.push_back(msince(t0));
        if (form.lstinfo.items.size() != 3) std::abort();
    }
    const auto f = spreadof(times);
    std::printf("bench: first-action films=%d median_ms=%.2f min_ms=%.2f p90_ms=%.2f\n", b.films, f.median, f.min,
                f.p90);
}

// The login click with the password's check (Argon2id at the product's cost),
// first after start and again later.
void loginline(benchdb& b) {
    std::vector<double> first, later;
    for (int run = 0; run < 10; ++run) {
        store fresh(b.db.folder(), b.db.password());
        prepare(fresh);
        screens s(fresh);
        for (int n = 0; n < 2; ++n) {
            loadmadesk login(s.ctx);
            login.Text1[0].text = "店长";
            login.Text1[1].text = "bench-only";
            const auto t0 = clk::now();
            if (!login.qd_click()) {
                std::fprintf(stderr, "bench login: %s\n", s.msg.last.c_str());
                std::abort();
            }
            (n == 0 ? first : later).push_back(msince(t0));
        }
    }
    const auto f = spreadof(first);
    const auto l = spreadof(later);
    std::printf(
        "bench: login films=%d first_median_ms=%.1f first_p90_ms=%.1f later_median_ms=%.1f "
        "later_p90_ms=%.1f\n",
        b.films, f.median, f.p90, l.median, l.p90);
}

void allformats(benchdb& b) {
    sqlite3* db = rawopen(b);
    rawexec(db, "update 影片资料 set 影片格式 = 'DVD' where 影片格式 <> 'DVD'");
    rawclose(db);
}

}  // namespace

void gui_actions(std::vector<action>& out) {
    action first{"first-action", {}, {}};
    first.custom = firstaction;
    out.push_back(first);
    action login{"login", {}, {}};
    login.custom = loginline;
    out.push_back(login);
    // A quarter of the catalogue: every DVD.
    action format{"cdm-grid-format", {}, {}};
    format.custom = [](benchdb& b) {
        gridsearch(b, "cdm-grid-format", "影片格式", "DVD", b.films / 4, textmb(b, "where 影片格式 = 'DVD'"));
    };
    out.push_back(format);
    // A thirtieth of the catalogue by a number column that has no index: the
    // rows are found by a walk over the whole table.
    action number{"cdm-grid-number", {}, {}};
    number.custom = [](benchdb& b) {
        gridsearch(b, "cdm-grid-number", "购买价格", "20", b.films / 30, textmb(b, "where 购买价格 = 20"));
    };
    out.push_back(number);
    // The whole catalogue: every film made a DVD for the line, then put back.
    action all{"cdm-grid-all", {}, {}};
    all.writes = true;
    all.custom = [](benchdb& b) {
        allformats(b);
        gridsearch(b, "cdm-grid-all", "影片格式", "DVD", b.films, textmb(b, ""));
    };
    out.push_back(all);
    action backup{"backup", {}, {}};
    backup.custom = backupline;
    out.push_back(backup);
}

}  // namespace rentora::bench
