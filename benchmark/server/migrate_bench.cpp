// `migrate --to-server` of a shop's file of N films into an empty database
// of the bench's server, against the floor of the same rows sent by raw
// libpq COPY with the counting triggers off and the names counted once
// afterwards. The floor fills no initials of names, which the migration
// must: that work is inside the ratio.
//   bench: migrate-to-server films=N rows= seconds= floor_seconds= ratio= floor=copy
#include "server/migrate_bench.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "data/dbconn.h"
#include "engine/server/pgschema.h"
#include "engine/server/serverengine.h"
#include "engine/server/serverfind.h"
#include "store/demo.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/transfer.h"

namespace rentora::bench {

namespace {

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

const char* const target_db = "rentora_migrate";
constexpr int runs = 3;  // alternated; the median of each is printed

double seconds_since(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

void raw(PGconn* c, const std::string& sql) {
    PGresult* res = PQexec(c, sql.c_str());
    if (PQresultStatus(res) != PGRES_COMMAND_OK && PQresultStatus(res) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "serverbench migrate: %s: %s", sql.c_str(), PQerrorMessage(c));
        std::abort();
    }
    PQclear(res);
}

// An empty database with the program's tables, made before any clock starts.
void fresh_target(const serversettings& where, const fs::path& folder) {
    PGconn* admin = PQconnectdb(("host=" + where.host + " user=" + where.user + " dbname=postgres").c_str());
    raw(admin, std::string("drop database if exists ") + target_db);
    raw(admin, std::string("create database ") + target_db);
    PQfinish(admin);
    serversettings to = where;
    to.dbname = target_db;
    store m(folder, "jq");
    m.useserver(to);
    create_server_schema(m);
}

long long films_on(store& m) {
    dbstmt n(*m.connect(), "select count(*) from 影片资料");
    return n.step() ? n.integer(0) : -1;
}

// COPY's text format: \N for Null, a backslash, tab or line end escaped.
void put(std::string& out, dbstmt& rows, int at) {
    if (rows.null(at)) {
        out += "\\N";
        return;
    }
    for (const char c : rows.view(at)) {
        if (c == '\\' || c == '\t' || c == '\n' || c == '\r') {
            out += '\\';
            out += c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
        } else {
            out += c;
        }
    }
}

// Every table's rows read from the file and sent by COPY over the very
// session of the floor's transaction, the counting triggers off; then the
// counts once. No name's initials: the program's part beyond the floor.
void floor_copy(store& file, store& m) {
    auto reader = file.connect();
    reader->beginread();
    dbtxn txn(m);
    auto c = m.transaction_connection();
    PGconn* pg = static_cast<serverengine&>(*c).session().handle();
    for (const auto& t : schema_tables()) {
        c->execute("delete from " + quoteid(t.name));
        if (!reader->hastable(t.name)) continue;
        c->execute("alter table " + quoteid(t.name) + " disable trigger user");
        std::string names;
        for (const auto& col : t.columns) names += "," + quoteid(col.name);
        PQclear(PQexec(pg, ("copy " + quoteid(t.name) + " (rowid" + names + ") from stdin").c_str()));
        dbstmt rows(*reader, "select rowid" + names + " from " + quoteid(t.name) + " order by rowid");
        std::string buffer;
        while (rows.step()) {
            for (int i = 0; i <= static_cast<int>(t.columns.size()); ++i) {
                if (i) buffer += '\t';
                put(buffer, rows, i);
            }
            buffer += '\n';
            if (buffer.size() >= (1u << 18)) {
                PQputCopyData(pg, buffer.data(), static_cast<int>(buffer.size()));
                buffer.clear();
            }
        }
        if (!buffer.empty()) PQputCopyData(pg, buffer.data(), static_cast<int>(buffer.size()));
        PQputCopyEnd(pg, nullptr);
        while (PGresult* res = PQgetResult(pg)) {
            if (PQresultStatus(res) != PGRES_COMMAND_OK) {
                std::fprintf(stderr, "serverbench migrate floor: %s", PQerrorMessage(pg));
                std::abort();
            }
            PQclear(res);
        }
        c->execute("alter table " + quoteid(t.name) + " enable trigger user");
        c->rowids_copied(t.name);
    }
    // The lists' own triggers off too: counting queues no name.
    for (const char* l : {"导演名单", "演员名单"})
        c->execute(std::string("alter table ") + l + " disable trigger user");
    recount_people(*c);
    for (const char* l : {"导演名单", "演员名单"}) c->execute(std::string("alter table ") + l + " enable trigger user");
    txn.commit();
    reader->execute("COMMIT");
}

// `rentora-db migrate --to-server` itself, into an empty database, its peak
// memory read by GNU time, which forks before it runs the tool (a child the
// bench spawned would start from the bench's own high-water mark).
void peak_line(const serversettings& where, const fs::path& folder, store& file, int films) {
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "rentora-db";
    const fs::path dir = folder / "migrate-tool";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_hard_link(file.file(), dir / "cd.mdb");
    {
        std::ofstream ini(dir / "rentora.ini");
        ini << "[server]\nhost=" << where.host << "\nuser=" << where.user << "\ndbname=" << target_db << "\n";
    }
    PGconn* admin = PQconnectdb(("host=" + where.host + " user=" + where.user + " dbname=postgres").c_str());
    raw(admin, std::string("drop database if exists ") + target_db);
    raw(admin, std::string("create database ") + target_db);
    PQfinish(admin);
    ::setenv("RENTORA_DB_PASSWORD", "jq", 1);
    const fs::path account = dir / "peak.txt";
    const std::string command = "/usr/bin/time -f %M -o '" + account.string() + "' '" + tool.string() + "' --dir '" +
                                dir.string() + "' migrate --to-server 2>/dev/null";
    const auto t0 = clk::now();
    const int status = std::system(command.c_str());
    const double ms = seconds_since(t0) * 1000;
    std::ifstream in(account);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    serversettings to = where;
    to.dbname = target_db;
    store m(dir, "jq");
    m.useserver(to);
    const bool ok = status == 0 && films_on(m) == films;
    std::printf("bench: peak-memory films=%d op=migrate-to-server peak_mb=%.0f ms=%.0f ok=%d\n", films,
                std::atof(last.c_str()) / 1024.0, ms, ok ? 1 : 0);
    std::fflush(stdout);
    if (!ok) std::abort();
    fs::remove_all(dir);
}

}  // namespace

void migrate_line(const serversettings& where, const fs::path& folder, int films) {
    // The shop's file, made once and kept beside the server's data.
    const fs::path shop = folder / "migrate-file";
    store file(shop, "jq");
    if (!fs::exists(file.file())) {
        fs::create_directories(shop);
        std::fprintf(stderr, "serverbench: making a file of %d films to migrate\n", films);
        init_database(file, "店长", "bench");
        fill_demo(file, {films, films});
    }
    const long long rows = count_rows(file);
    const fs::path work = folder / "migrate-target";
    fs::create_directories(work);
    serversettings to = where;
    to.dbname = target_db;
    std::vector<double> ours, floor;
    for (int run = 0; run < runs; ++run) {
        fresh_target(where, work);
        {
            store m(work, "jq");
            m.useserver(to);
            const auto t0 = clk::now();
            copy_all_tables(file, m);
            ours.push_back(seconds_since(t0));
            if (films_on(m) != films) {
                std::fprintf(stderr, "serverbench migrate: %lld films on the server\n", films_on(m));
                std::abort();
            }
        }
        fresh_target(where, work);
        {
            store m(work, "jq");
            m.useserver(to);
            const auto t0 = clk::now();
            floor_copy(file, m);
            floor.push_back(seconds_since(t0));
            if (films_on(m) != films) std::abort();
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(floor.begin(), floor.end());
    std::printf("bench: migrate-to-server films=%d rows=%lld seconds=%.2f floor_seconds=%.2f ratio=%.2f floor=copy\n",
                films, rows, ours[runs / 2], floor[runs / 2], ours[runs / 2] / floor[runs / 2]);
    std::fflush(stdout);
    peak_line(where, folder, file, films);
    PGconn* admin = PQconnectdb(("host=" + where.host + " user=" + where.user + " dbname=postgres").c_str());
    raw(admin, std::string("drop database if exists ") + target_db);
    PQfinish(admin);
}

}  // namespace rentora::bench
