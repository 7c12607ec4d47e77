// Sales at the counter while a backup runs, against the same without one: the
// backup's read locks must not make a sale wait or fail.
//   bench: backup-while-selling films=N kind=K sales_per_s= p90_ms= max_ms= failed=
//          alone_sales_per_s= alone_p90_ms= backup_ms= copy_floor_ms= ratio=
// The menu's backup runs as `rentora-db backup --to` does, the automatic one
// on its own thread as the program runs it; the sales go on in this thread.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "autobackup/runner.h"
#include "counter/counter.h"
#include "data/dbconn.h"
#include "data/settings.h"
#include "harness.h"
#include "shell/backup.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/demo.h"
#include "store/store.h"

namespace rentora::bench {

namespace {

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

double msince(clk::time_point t0) { return std::chrono::duration<double, std::milli>(clk::now() - t0).count(); }

// Members are built in the order they are declared, so ctx, form and link exist before the counter
// that is constructed from them. Moving counter above them would hand it objects not yet built.
struct desk {
    session shared;
    quietmsg msg;
    benchclock clock;
    nofolders folders;
    context ctx;
    counterform form;
    dblink link;
    counterdesk counter;
    explicit desk(store& s) : ctx{s, shared, msg, clock, folders}, link(s), counter(ctx, form, link) {}
};

struct pickedfolder : folderport {
    std::string folder;
    std::optional<std::string> pick(const std::string&) override { return folder; }
};

// p90 and max are milliseconds of a single sale. seconds is the wall time of the whole run, pauses
// included.
struct salefigures {
    int done = 0, failed = 0;
    double seconds = 0, p90 = 0, max = 0;
    std::string lastfailure;
};

// Sells one disc of film after film, a sale every 20 ms, until `going` turns false.
salefigures sell(benchdb& b, int& next, const std::function<bool()>& going) {
    salefigures out;
    std::vector<double> times;
    const auto t0 = clk::now();
    while (going()) {
        // Strides through the catalogue by a prime and stays within 1 to films. With 1000 films,
        // next = 0, 1, 2 gives films 1, 920 and 839. The caller holds next, so a later call goes
        // on where this one stopped.
        const int film = 1 + (next++ * 7919) % b.films;
        // A new desk for each sale, so no message or form text is left from the one before. It is
        // filled in before s0, which keeps the setup out of the sale's time.
        desk d(b.db);
        d.form.Label1.text = "销售光盘";
        d.form.txtselect = {control{demo_name(film)}, control{"测速客户"}};
        d.form.txtinfo[0].text = demo_number(film);
        const auto s0 = clk::now();
        d.counter.label1_click();
        times.push_back(msince(s0));
        // The message is the only sign of the outcome: any other text, even an empty one, counts
        // as a failure.
        if (d.msg.last == "销售光盘成功！！！") {
            ++out.done;
        } else {
            ++out.failed;
            out.lastfailure = d.msg.last;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    out.seconds = msince(t0) / 1000.0;
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        // With 20 sales this is index 18, with 10 it is index 9, the slowest; the min keeps the
        // index inside the list.
        out.p90 = times[std::min(times.size() - 1, times.size() * 9 / 10)];
        out.max = times.back();
    }
    return out;
}

double copyfloor(const fs::path& from, const fs::path& to) {
    const auto t0 = clk::now();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    FILE* f = std::fopen(to.c_str(), "rb+");
    if (f == nullptr || ::fsync(fileno(f)) != 0) std::abort();
    std::fclose(f);
    // Taken before the remove, so that deleting the copy is not part of the floor.
    const double ms = msince(t0);
    fs::remove(to);
    return ms;
}

long long journallines(store& s) {
    auto conn = s.connect();
    dbstmt n(*conn, "select count(*) from 交易记录");
    return n.step() ? n.integer(0) : -1;
}

// The copy opens with the key and the engine's quick check passes on it.
bool sound(store& keys, const fs::path& copy) {
    try {
        auto conn = keys.connect(copy);
        dbstmt q(*conn, "pragma quick_check");
        // quick_check answers with a single row "ok" when it finds nothing wrong, otherwise with
        // rows describing the problems.
        return q.step() && q.get(0).value_or("") == "ok";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench backup-while-selling: %s\n", e.what());
        return false;
    }
}

void line(benchdb& b) {
    const fs::path folder = b.db.folder().parent_path() / ("live-backup-" + std::to_string(b.films));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The sales change the bench's file: it is put back as it was at the end.
    const fs::path kept = b.db.file().string() + ".live-copy";
    fs::copy_file(b.db.file(), kept, fs::copy_options::overwrite_existing);
    int next = 0;
    for (const char* kind : {"menu", "auto"}) {
        const double floor = copyfloor(b.db.file(), folder / "floor-copy");
        const long long before = journallines(b.db);
        // Set before the thread starts, or sell could see false at once and make no sale. made and
        // why are plain variables: the thread writes them and they are read only after join.
        std::atomic<bool> running{true};
        std::atomic<double> took{0};
        fs::path made;
        std::string why;
        std::thread backup([&] {
            // The thread works on a store of its own. Building it and taking over the keys come
            // before t0, so backup_ms leaves them out.
            store own(b.db.folder(), b.db.password(), b.db.cost());
            own.adoptkeys(b.db);
            const auto t0 = clk::now();
            if (std::string(kind) == "menu") {
                session shared;
                shared.curadmin = "店长";
                shared.adminrow = 1;
                quietmsg msg;
                benchclock clock;
                pickedfolder picked;
                picked.folder = withseparator(folder.string());
                context ctx{own, shared, msg, clock, picked};
                if (dbcopy(ctx).backup()) made = folder / "cd.mdb";
                why = msg.last;
            } else {
                backuprunner runner(own);
                backupsettings settings;
                settings.folder = folder.string();
                runner.start(settings, "20261222-100000", "2026-12-22T10:00:00");
                runner.wait();
                // An empty result sets neither made nor why, and the check below then reports a
                // failed backup.
                const auto done = runner.collect();
                if (done && done->made) made = done->copy;
                if (done) why = done->reason;
            }
            took = msince(t0);
            running = false;
        });
        // The flag is looked at between sales, so the last sale may end after the backup has.
        const salefigures during = sell(b, next, [&] { return running.load(); });
        backup.join();
        const double length = took;
        const auto alone0 = clk::now();
        // Lasts as long as the backup did, but at least two seconds: a 300 ms backup still gets
        // 2000 ms of sales alone.
        const salefigures alone = sell(b, next, [&] { return msince(alone0) < std::max(length, 2000.0); });
        const long long after = journallines(b.db);
        // Each successful sale must have added exactly one journal line and a failed one none: 40
        // sales during and 90 alone need 130 new lines. Failed sales by themselves do not stop the
        // bench.
        const bool ok =
            !made.empty() && sound(b.db, made) && during.done > 0 && after - before == during.done + alone.done;
        std::printf(
            "bench: backup-while-selling films=%d kind=%s sales_per_s=%.1f p90_ms=%.1f max_ms=%.1f failed=%d "
            "alone_sales_per_s=%.1f alone_p90_ms=%.1f alone_max_ms=%.1f backup_ms=%.0f copy_floor_ms=%.0f "
            "ratio=%.2f\n",
            b.films, kind, during.done / during.seconds, during.p90, during.max, during.failed,
            alone.done / alone.seconds, alone.p90, alone.max, length, floor, length / floor);
        // Flushed before the check, since abort may drop buffered output and the figures with it.
        std::fflush(stdout);
        if (!during.lastfailure.empty())
            std::fprintf(stderr, "bench backup-while-selling: a sale said %s\n", during.lastfailure.c_str());
        if (!ok) {
            std::fprintf(stderr, "bench backup-while-selling: %s backup %s, %lld lines for %d sales\n", kind,
                         made.empty() ? ("failed: " + why).c_str() : "made", after - before, during.done + alone.done);
            std::abort();
        }
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    fs::remove_all(folder);
    // Replaces the sold-from file with the kept one, which lies in the same directory, so no
    // second copy is made.
    fs::rename(kept, b.db.file());
}

}  // namespace

// writes stays false because line puts the file back itself.
void livebackup_actions(std::vector<action>& out) {
    action a{"backup-while-selling", {}, {}};
    a.custom = line;
    out.push_back(a);
}

}  // namespace rentora::bench
