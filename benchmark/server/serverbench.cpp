// The counter and the catalogue with the data on the shop's server, each line
// against raw libpq sending the very statements the program sent; then how
// selling scales with 1, 2, 4 and 8 counters at once.
//   rentora-serverbench [--films N] [--seconds S] [--keep] [--show] [migrate]
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "catalogue/cdmdesk.h"
#include "counter/counter.h"
#include "engine/server/pgschema.h"
#include "engine/server/serverengine.h"
#include "engine/server/serverfind.h"
#include "harness.h"
#include "server/migrate_bench.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/searchindex.h"
#include "store/store.h"
#include "store/upgrade.h"

using namespace rentora;
using clk = std::chrono::steady_clock;

namespace {

using bench::benchclock;
using bench::nofolders;
using bench::quietmsg;

struct counterpc {
    store db;
    session shared;
    quietmsg msg;
    benchclock clock;
    nofolders folders;
    context ctx{db, shared, msg, clock, folders};
    counterform form;
    dblink link{db};
    counterdesk desk{ctx, form, link};
    counterpc(const std::filesystem::path& folder, const serversettings& where) : db(folder, "jq") {
        db.useserver(where);
        shared.curadmin = "店长";
    }
    void click(const char* op, int film, const std::string& customer) {
        form.Label1.text = op;
        form.txtselect = {control{"影片" + std::to_string(film)}, control{customer}};
        form.txtinfo[0].text = "F" + std::to_string(film);
        desk.label1_click();
    }
};

// The statements of one action, as the server got them, to be sent again raw.
// The values go with the types the program gave them (a number as int8, a
// text untyped), so that the server parses and plans the very same statement.
struct recorded {
    std::string sql;
    std::vector<std::optional<std::string>> values;
    std::vector<unsigned int> types;
};
std::vector<recorded> tape;
bool show = false;  // --show: each line's statements, once, on stderr
bool record(void*, const tapped& st) {
    recorded r{st.sql, {}, {}};
    for (const auto& v : st.params) {
        unsigned int type = 0;
        if (std::holds_alternative<std::monostate>(v)) {
            r.values.emplace_back(std::nullopt);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            r.values.emplace_back(*s);
        } else if (const auto* n = std::get_if<long long>(&v)) {
            r.values.emplace_back(std::to_string(*n));
            type = 20;  // int8
        } else {
            r.values.emplace_back(std::to_string(std::get<double>(v)));
            type = 701;  // float8
        }
        r.types.push_back(type);
    }
    tape.push_back(std::move(r));
    return true;
}

// Each counter action has a number of its own, which its journal line keeps
// unique: the floor's copy of the action gets a new one, as the program's next
// action would, or its journal line would be refused and the floor end early.
std::string fresh_action() {
    static std::mt19937_64 random(std::random_device{}());
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return hex;
}

void replay(PGconn* raw, const std::vector<recorded>& statements) {
    // The counter's claim of a journal line names the line the program's own
    // insert made: the floor's copy claims the line its own insert made, as
    // the claimed number is unique.
    std::string line;
    for (const auto& r : statements) {
        std::vector<const char*> values;
        for (const auto& v : r.values) values.push_back(v ? v->c_str() : nullptr);
        std::string action;
        if (r.sql.find(action_setting) != std::string::npos && !values.empty()) {
            action = fresh_action();
            values.back() = action.c_str();
        }
        if (r.sql.starts_with("insert into 柜台记录") && !values.empty() && !line.empty())
            values.front() = line.c_str();
        PGresult* res = PQexecParams(raw, r.sql.c_str(), static_cast<int>(values.size()), r.types.data(), values.data(),
                                     nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_COMMAND_OK && PQresultStatus(res) != PGRES_TUPLES_OK) {
            // A floor that fails a statement times less than the action: no figure then.
            std::fprintf(stderr, "serverbench: floor: %s: %s", r.sql.c_str(), PQresultErrorMessage(res));
            std::exit(1);
        }
        for (int row = 0; row < PQntuples(res); ++row) {
            for (int c = 0; c < PQnfields(res); ++c) PQgetvalue(res, row, c);
        }
        if (r.sql.starts_with("insert into 交易记录") && PQntuples(res) == 1) line = PQgetvalue(res, 0, 0);
        PQclear(res);
    }
}

double us_since(clk::time_point t) { return std::chrono::duration<double, std::micro>(clk::now() - t).count(); }

// The time this thread spent on a processor: the client's own work, without
// the waits for the server.
double cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct stats {
    double median, min, p90;
};
stats summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v[v.size() * 9 / 10]};
}

// The connection the program's next action will use: the floor sends its
// statements over it, raw, between the program's actions.
PGconn* floor_connection(counterpc& pc) {
    const auto conn = pc.db.connect();
    return dynamic_cast<serverengine&>(*conn).session().handle();
}

// Runs ours and the floor by turns, so that a neighbour's burst hits both
// alike, and on one connection: the floor is raw libpq sending the statements
// the program sent to the very server process the program talks to. With a
// connection of its own the floor had a server process of its own, and on a
// machine busy with builds one of the two may sit on a busy processor for a
// whole line (a lookup at 1.31 in one run, 0.96 and 1.11 in the next two, the
// same statements each time). Each round first does the action once untimed,
// to record its statements, and replays them once untimed: the rows are then
// in the server's cache for the timed runs, which go first in turn.
void line(const char* name, int films, int runs, counterpc& pc, const std::function<void(counterpc&, int)>& act) {
    std::vector<double> ours, floor;
    double ours_cpu = 0, floor_cpu = 0;
    for (int i = 0; i < runs; ++i) {
        tape.clear();
        set_statement_tap(record, nullptr);
        act(pc, i);
        set_statement_tap(nullptr, nullptr);
        const auto statements = tape;
        if (show && i == 0) {
            std::fprintf(stderr, "%s: %zu statements\n", name, statements.size());
            for (const auto& r : statements) std::fprintf(stderr, "  %s\n", r.sql.c_str());
        }
        PGconn* raw = floor_connection(pc);
        replay(raw, statements);
        const auto timed_ours = [&] {
            const auto t = clk::now();
            const double c = cpu_us();
            act(pc, i);
            ours_cpu += cpu_us() - c;
            ours.push_back(us_since(t));
        };
        const auto timed_floor = [&] {
            const auto t = clk::now();
            const double c = cpu_us();
            replay(raw, statements);
            floor_cpu += cpu_us() - c;
            floor.push_back(us_since(t));
        };
        if (i % 2 == 0) {
            timed_ours();
            timed_floor();
        } else {
            timed_floor();
            timed_ours();
        }
    }
    const stats o = summary(ours), f = summary(floor);
    if (show) {
        std::vector<double> oe, oo, fe, fo;
        for (std::size_t k = 0; k < ours.size(); ++k) {
            (k % 2 == 0 ? oe : oo).push_back(ours[k]);
            (k % 2 == 0 ? fe : fo).push_back(floor[k]);
        }
        std::fprintf(stderr, "%s: ours first %.0f/%.0f=%.2f, floor first %.0f/%.0f=%.2f\n", name, summary(oe).median,
                     summary(fe).median, summary(oe).median / summary(fe).median, summary(oo).median,
                     summary(fo).median, summary(oo).median / summary(fo).median);
    }
    std::printf(
        "bench: %s films=%d median_us=%.0f min_us=%.0f p90_us=%.0f floor_us=%.0f floor_min_us=%.0f "
        "floor_p90_us=%.0f ratio=%.2f cpu_us=%.0f floor_cpu_us=%.0f\n",
        name, films, o.median, o.min, o.p90, f.median, f.min, f.p90, o.median / f.median, ours_cpu / runs,
        floor_cpu / runs);
    std::fflush(stdout);
}

// The least a sale can be on this server, by hand: the same locks (the shop's
// shared lock with the action's bound and number, every film of the name,
// then the film's row) and the same writes (the stock, the journal line, the
// counter's claim of it), the writes in one statement, the four statements
// parsed once for the connection (as the program's session parses its own)
// and sent at once in libpq's pipeline mode, one round trip. True when it
// sold one disc and kept one line.
const char* const minimal_statements[][2] = {
    {"floor_begin", "BEGIN"},
    {"floor_lock",
     "select pg_advisory_xact_lock_shared(1380273748), set_config('statement_timeout', $1, true), "
     "set_config('rentora.action', $2, true)"},
    {"floor_sale",
     "with l as (select rowid from 影片资料 where 影片名称 = $1 order by rowid for update), "
     "f as (update 影片资料 set 总数 = 总数 - 1 where rowid = (select min(rowid) from l) "
     "returning 影片编号, 影片名称, 购买价格), "
     "j as (insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员) "
     "select $2, '销售', 影片编号, 影片名称, $3, 购买价格, $4 from f returning rowid) "
     "insert into 柜台记录 (交易号, 柜台) select rowid, $5 from j"},
    {"floor_commit", "COMMIT"},
};

// Parses the minimal sale's statements on a connection that has not got them
// (a new session of the program's, say); untimed.
void prepare_minimal(PGconn* raw) {
    for (const auto& [name, sql] : minimal_statements) {
        PGresult* known = PQdescribePrepared(raw, name);
        const bool there = PQresultStatus(known) == PGRES_COMMAND_OK;
        PQclear(known);
        if (there) continue;
        PGresult* res = PQprepare(raw, name, sql, 0, nullptr);
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "serverbench: the minimal sale cannot be parsed: %s", PQresultErrorMessage(res));
            std::exit(1);
        }
        PQclear(res);
    }
}

bool minimal_sale(PGconn* raw, int film) {
    const std::string name = "影片" + std::to_string(film);
    const std::string action = fresh_action();
    const std::string wait = std::to_string(serversettings::wait_ms);
    const char* setup[] = {wait.c_str(), action.c_str()};
    const char* values[] = {name.c_str(), "2026-12-22T10:00:00", "会员1", "店长", "bench/floor"};
    PQenterPipelineMode(raw);
    PQsendQueryPrepared(raw, "floor_begin", 0, nullptr, nullptr, nullptr, 0);
    PQsendQueryPrepared(raw, "floor_lock", 2, setup, nullptr, nullptr, 0);
    PQsendQueryPrepared(raw, "floor_sale", 5, values, nullptr, nullptr, 0);
    PQsendQueryPrepared(raw, "floor_commit", 0, nullptr, nullptr, nullptr, 0);
    PQpipelineSync(raw);
    bool ok = true;
    int kept = 0;
    for (;;) {
        PGresult* r = PQgetResult(raw);
        if (r == nullptr) continue;  // the end of one statement's results
        const auto status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ok = false;
        if (std::string_view(PQcmdStatus(r)).starts_with("INSERT")) kept += std::atoi(PQcmdTuples(r));
        PQclear(r);
    }
    PQexitPipelineMode(raw);
    return ok && kept == 1;
}

// The program's sale against the minimal one, by turns, on the program's own connection.
void minimal_line(int films, int runs, counterpc& pc, const std::function<int(int)>& film) {
    std::vector<double> ours, floor;
    for (int i = 0; i < runs; ++i) {
        PGconn* raw = floor_connection(pc);
        prepare_minimal(raw);
        const auto timed_ours = [&] {
            const auto t = clk::now();
            pc.click("销售光盘", film(i), "会员1");
            ours.push_back(us_since(t));
            if (pc.msg.last != "销售光盘成功！！！") {
                std::fprintf(stderr, "serverbench: the sale failed: %s\n", pc.msg.last.c_str());
                std::exit(1);
            }
        };
        const auto timed_floor = [&] {
            const auto t = clk::now();
            const bool sold = minimal_sale(raw, film(i));
            floor.push_back(us_since(t));
            if (!sold) {
                std::fprintf(stderr, "serverbench: the minimal sale failed: %s", PQerrorMessage(raw));
                std::exit(1);
            }
        };
        if (i % 2 == 0) {
            timed_ours();
            timed_floor();
        } else {
            timed_floor();
            timed_ours();
        }
    }
    const stats o = summary(ours), f = summary(floor);
    std::printf(
        "bench: server-sale-minimal films=%d median_us=%.0f min_us=%.0f p90_us=%.0f floor_us=%.0f floor_min_us=%.0f "
        "floor_p90_us=%.0f ratio=%.2f\n",
        films, o.median, o.min, o.p90, f.median, f.min, f.p90, o.median / f.median);
    std::fflush(stdout);
}

// The shop's counters, each its own connection, made and connected once.
struct shop {
    std::vector<std::unique_ptr<counterpc>> counters;
    std::vector<unsigned> films;  // the film each counter sold last
    int catalogue;
    shop(const std::filesystem::path& folder, const serversettings& where, int n, int catalogue)
        : catalogue(catalogue) {
        for (int c = 0; c < n; ++c) {
            counters.push_back(std::make_unique<counterpc>(folder, where));
            films.push_back(1 + static_cast<unsigned>(c) * 7919u);
            sell(c);  // the session opened and its statements known to the server
        }
    }
    bool sell(int c) {
        unsigned& film = films[static_cast<std::size_t>(c)];
        film = (film * 48271u) % static_cast<unsigned>(catalogue) + 1;
        counterpc& pc = *counters[static_cast<std::size_t>(c)];
        pc.click("销售光盘", static_cast<int>(film), "会员1");
        return pc.msg.last == "销售光盘成功！！！";
    }
    // The first n counters selling at once for a while: the sales made, and the
    // seconds from the start until the last one had finished its sale.
    std::pair<long long, double> sell_at_once(int n, double seconds) {
        std::atomic<long long> done{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        const auto began = clk::now();
        for (int c = 0; c < n; ++c) {
            threads.emplace_back([&, c] {
                while (!stop) {
                    if (sell(c)) ++done;
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        stop = true;
        for (auto& t : threads) t.join();
        return {done.load(), us_since(began) / 1e6};
    }
};

// Sales a second with 1, 2, 4 and 8 counters. The counts take turns in short
// rounds, up and down (1, 2, 4, 8, 8, 4, 2, 1, ...), for `seconds` each in all:
// the disc is shared with whatever else the machine does, and a burst of it
// then slows every count alike instead of the one that happened to run then.
void counters_line(const std::filesystem::path& folder, const serversettings& where, int films, double seconds) {
    const std::vector<int> counts = {1, 2, 4, 8};
    shop all(folder, where, counts.back(), films);
    const int rounds = std::max(2, static_cast<int>(seconds / 0.5 + 0.5));
    std::vector<long long> sales(counts.size(), 0);
    std::vector<double> spent(counts.size(), 0);
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < counts.size(); ++k) {
            const std::size_t at = r % 2 == 0 ? k : counts.size() - 1 - k;
            const auto [n, secs] = all.sell_at_once(counts[at], seconds / rounds);
            sales[at] += n;
            spent[at] += secs;
        }
    }
    const double one = static_cast<double>(sales[0]) / spent[0];
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const double rate = static_cast<double>(sales[k]) / spent[k];
        std::printf("bench: server-counters counters=%d films=%d sales_per_s=%.0f scaling=%.2f\n", counts[k], films,
                    rate, rate / one);
    }
    std::fflush(stdout);
}

// What the fill and the reindex leave behind (millions of dead rows, gigabytes
// of pages not yet written out) would otherwise be cleaned and written by the
// server's own workers during the timed runs, on the same disc the commits
// wait for: the counters are timed on a server at rest, as a shop's is.
void settle(PGconn* raw) {
    for (const char* sql : {"vacuum (analyze)", "checkpoint"}) {
        PGresult* res = PQexec(raw, sql);
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "serverbench: %s: %s", sql, PQerrorMessage(raw));
        PQclear(res);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int films = 100000;
    double seconds = 3;
    bool keep = false;
    bool migrate_only = false;  // `migrate`: the migration's line alone
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--films" && i + 1 < argc)
            films = std::atoi(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--keep")
            keep = true;
        else if (a == "--show")
            show = true;
        else if (a == "migrate")
            migrate_only = true;
    }
    // One server of its own for each size, kept with --keep for the next run.
    const std::filesystem::path folder = std::filesystem::absolute("build/bench-data/server-" + std::to_string(films));
    std::filesystem::create_directories(folder);
    const std::string pgdir = (folder / "pg").string();
    const std::string script = RENTORA_PGSERVER_SCRIPT;
    // The bench's server keeps the default durability: each commit waits for the disc.
    setenv("RENTORA_PG_DURABLE", "1", 1);
    // A server a run with --keep left going is stopped first, its data kept.
    std::system(("'" + script + "' kill '" + pgdir + "' 2>/dev/null").c_str());
    if (std::system(("'" + script + "' start '" + pgdir + "'").c_str()) != 0) return 1;
    serversettings where;
    where.host = pgdir;
    where.user = "rentora";
    where.dbname = "postgres";
    if (migrate_only) {
        bench::migrate_line(where, folder, films);
        if (!keep) std::system(("'" + script + "' stop '" + pgdir + "'").c_str());
        return 0;
    }
    store s(folder, "jq");
    s.useserver(where);
    if (!server_has_schema(s)) {
        std::fprintf(stderr, "serverbench: making %d films on the server\n", films);
        const auto began = clk::now();
        init_server_database(s, "店长", "bench");
        // Set-based inserts in one transaction, whose commit fills the names' initials.
        dbtxn txn(s);
        auto c = s.transaction_connection();
        // Row by row, the counting triggers update the same hundred director
        // rows a million times in one transaction; the counts and the name
        // queue are made once, set-based, after the rows are in.
        for (const char* t : {"影片资料", "演员", "客户"})
            c->execute(std::string("alter table \"") + t + "\" disable trigger user");
        const std::string n = std::to_string(films);
        c->execute(
            "insert into 影片资料 (影片编号, 影片名称, 时间长度, 导演, 发行年度, 影片介绍, 购买价格, 影片类型, "
            "影片语言, 影片格式, 总数, 出租价格) select 'F' || i, '影片' || i, 90, '导演' || (i % 100), 2001, "
            "'介绍', 30, '动作', '国语', 'DVD', 1000000, 5 from generate_series(1, " +
            n + ") i");
        c->execute("insert into 演员 (演员, 影片编号) select '演员' || (i % 5000), 'F' || (i % " + n +
                   " + 1) from generate_series(1, 3 * " + n + ") i");
        c->execute(
            "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) select '会员' || (i % 1000), 'F' || i, "
            "'2026-12-01' from generate_series(1, " +
            n + ") i");
        c->execute("insert into 客户 (客户号, 客户姓名) select i::text, '会员' || i from generate_series(1, " + n +
                   ") i");
        for (const char* t : {"影片资料", "演员", "客户"})
            c->execute(std::string("alter table \"") + t + "\" enable trigger user");
        recount_people(*c);
        requeue_all_names(*c);
        txn.commit();
        s.connect()->execute("analyze");
        std::fprintf(stderr, "serverbench: filled in %.0f s\n", us_since(began) / 1e6);
    }
    upgrade_server_schema(s);  // as the program's start does, for a server kept from an older build
    {
        // The server's reindex, as `rentora-db reindex` and `migrate --to-server` fill it: every name's
        // initials written again from the client.
        long long names = 0;
        {
            auto c = s.connect();
            dbstmt q(*c,
                     "select (select count(*) from 影片资料) + (select count(*) from 客户) + "
                     "(select count(*) from 导演名单) + (select count(*) from 演员名单)");
            if (q.step()) names = q.integer(0);
        }
        const auto t0 = std::chrono::steady_clock::now();
        reindex(s);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("bench: server-fill films=%d names=%lld seconds=%.2f names_per_s=%.0f\n", films, names, secs,
                    static_cast<double>(names) / secs);
        std::fflush(stdout);
    }
    {
        counterpc pc(folder, where);
        PGconn* raw = PQconnectdb(("host=" + pgdir + " user=rentora dbname=postgres").c_str());
        settle(raw);
        auto spread = [films](int i) { return 1 + static_cast<int>((static_cast<long long>(i) * 7919) % films); };
        line("server-counter-lookup", films, 300, pc, [&](counterpc& p, int i) {
            p.form.txtselect = {control{"影片" + std::to_string(spread(i))}, control{"会员1"}};
            p.desk.search_click();
        });
        line("server-counter-sale", films, 300, pc,
             [&](counterpc& p, int i) { p.click("销售光盘", spread(i), "会员1"); });
        minimal_line(films, 300, pc, spread);
        line("server-counter-rental", films, 300, pc,
             [&](counterpc& p, int i) { p.click("出租光盘", spread(i), "会员2"); });
        line("server-counter-return", films, 300, pc,
             [&](counterpc& p, int i) { p.click("归还光盘", spread(i), "会员2"); });
        line("server-cdm-search-name", films, 300, pc, [&](counterpc& p, int i) {
            p.shared.curop = "光盘查询";
            cdmdesk screen(p.ctx);
            screen.load();
            screen.form.comsel.text = "影片名称";
            screen.form.txtselect.text = "影片" + std::to_string(spread(i));
            screen.search_click();
        });
        PQfinish(raw);
    }
    counters_line(folder, where, films, seconds);
    bench::migrate_line(where, folder, films);
    if (!keep) std::system(("'" + script + "' stop '" + pgdir + "'").c_str());
    return 0;
}
