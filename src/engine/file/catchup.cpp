// The start's catch-up: the names another tool wrote, queued by the file's
// own triggers, indexed in time proportional to the queue.
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/dberror.h"
#include "engine/file/fileengine.h"
#include "engine/file/index.h"
#include "engine/file/indexrows.h"

namespace rentora::find {

using namespace detail;

namespace {

// More names queued than this, and one rebuild costs less than indexing
// each (a name costs about a millisecond; a rebuild of a million films a few
// minutes).
constexpr long catchup_limit = 50000;
// Fewer than this take under a second, and need no window.
constexpr long catchup_at_once = 1000;

struct queued {
    long long rowid, which, row;
    bool hasold, hasnew;
    std::string oldname, newname;
};

std::vector<queued> read_queue(sqlite3* db) {
    std::vector<queued> out;
    const auto q = engine_cursor(db, "select rowid, 对象, 行号, 旧名, 新名 from 检索待办 order by rowid");
    while (q->step()) {
        const auto oldname = q->get(3), newname = q->get(4);
        out.push_back({q->integer(0), q->integer(1), q->integer(2), oldname.has_value(), newname.has_value(),
                       oldname.value_or(std::string()), newname.value_or(std::string())});
    }
    return out;
}

// The name a row holds now; nothing when the row is gone or has no name.
std::optional<std::string> current_name(sqlite3* db, const subject& s, long long row) {
    const auto q =
        engine_cursor(db, std::string("select ") + s.column + " from " + s.table + " where rowid = ?", {row});
    if (!q->step()) return std::nullopt;
    return q->get(0);
}

}  // namespace

indexneed need(sqlite3* db) {
    if (!has_index(db)) return indexneed::rebuild;
    const std::string sql = "select (select 版本 from 检索状态) = " + std::to_string(index_version) +
                            ", (select count(*) from (select 1 from 检索待办 limit " +
                            std::to_string(catchup_limit + 1) + "))";
    // An index that cannot be read is built anew.
    try {
        const auto q = engine_cursor(db, sql);
        if (!q->step() || q->integer(0) != 1) return indexneed::rebuild;
        const long long queued = q->integer(1);
        return queued == 0                ? indexneed::none
               : queued > catchup_limit   ? indexneed::rebuild
               : queued > catchup_at_once ? indexneed::long_catchup
                                          : indexneed::catchup;
    } catch (const dberror&) {
        return indexneed::rebuild;
    }
}

long catch_up(sqlite3* db, const rebuildprogress& progress) {
    const auto queue = read_queue(db);
    if (queue.empty()) return 0;
    const auto& all = subjects();
    // Each row touched ends holding its name as it is now, whatever came
    // between. The index still holds the name the row had before the first
    // write queued for it (none when that write made the row): from then on
    // every write of the row was queued, the program's own too, since its
    // trigger leaves a row alone that has writes queued. Those runs leave the
    // full-text index, read back from the old name; the initials of every
    // name the row may have held are removed (keys that are not there cost
    // nothing); then its current name is added.
    struct touched {
        std::optional<std::string> held;
        std::vector<std::string> names;
    };
    std::map<std::pair<long long, long long>, touched> rows;
    std::vector<std::pair<long long, long long>> order;
    std::vector<bool> subject_touched(all.size(), false);
    // A row of no subject this program indexes (another tool's, or a later
    // version's) names nothing to index: it is left out, goes with the rest
    // of the queue, and is told of once.
    long unknown = 0;
    for (const auto& q : queue) {
        if (q.which < 0 || q.which >= static_cast<long long>(all.size())) {
            ++unknown;
            continue;
        }
        subject_touched[static_cast<std::size_t>(q.which)] = true;
        const auto key = std::make_pair(q.which, q.row);
        auto [at, fresh] = rows.try_emplace(key);
        if (fresh) {
            order.push_back(key);
            if (q.hasold) at->second.held = q.oldname;
        }
        auto& names = at->second.names;
        for (const std::string* n : {q.hasold ? &q.oldname : nullptr, q.hasnew ? &q.newname : nullptr}) {
            if (n != nullptr && std::find(names.begin(), names.end(), *n) == names.end()) names.push_back(*n);
        }
    }
    if (unknown > 0 && progress) {
        progress(0, static_cast<int>(order.size()),
                 "名称索引的待办中有 " + std::to_string(unknown) + " 条不属于任何名称，已跳过并删除");
    }
    engine_run(db, "create table 检索旧名 (对象 INTEGER, 行号 INTEGER, 名 TEXT, PRIMARY KEY (对象, 行号))");
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!subject_touched[i]) continue;
        engine_run(db, std::string("drop view ") + all[i].prefix + "检索源");
        engine_run(db, source_view(all[i], i, true));
    }
    const int count = static_cast<int>(order.size());
    int done = 0;
    for (const auto& key : order) {
        // Told only when it is long enough to be shown.
        if (progress && count > catchup_at_once && done % 200 == 0) {
            progress(done, count, "正在为其他程序写入的名称建立索引");
        }
        ++done;
        const auto [which, row] = key;
        const subject& s = all[static_cast<std::size_t>(which)];
        auto& r = rows[key];
        const auto now = current_name(db, s, row);
        if (now && std::find(r.names.begin(), r.names.end(), *now) == r.names.end()) r.names.push_back(*now);
        if (r.held) {
            engine_run(db, "insert or replace into 检索旧名 values (?, ?, ?)", {which, row, *r.held});
            remove_runs(db, s, row);
        }
        for (const auto& n : r.names) remove_initials(db, s, row, n);
        if (now) add_name(db, s, row, *now);
    }
    // The views go back to exactly what the file held.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!subject_touched[i]) continue;
        engine_run(db, std::string("drop view ") + all[i].prefix + "检索源");
        engine_run(db, source_view(all[i], i, false));
    }
    engine_run(db, "drop table 检索旧名");
    engine_run(db, "delete from 检索待办 where rowid <= " + std::to_string(queue.back().rowid));
    return static_cast<long>(queue.size());
}

}  // namespace rentora::find
