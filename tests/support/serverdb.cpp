#include "serverdb.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "engine/server/serverengine.h"

namespace rentora::testing {

std::optional<serversettings> test_server() {
    const char* host = std::getenv("RENTORA_TEST_PGHOST");
    if (host == nullptr || *host == '\0') return std::nullopt;
    serversettings s;
    s.host = host;
    s.user = "rentora";
    s.dbname = "postgres";
    return s;
}

// One database per test program, and a schema of its own for each test in it:
// a schema is made in an instant, where a database takes the server's turn.
std::optional<serversettings> fresh_server_database() {
    auto s = test_server();
    if (!s) return std::nullopt;
    static const std::string database = [&] {
        const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(std::random_device{}() % 100000);
        pgsession admin(*s);
        admin.execute("create database " + quoteid(name) + " template template0 encoding 'UTF8'");
        serversettings there = *s;
        there.dbname = name;
        pgsession(there).execute("create extension if not exists citext schema public");
        pgsession(there).execute("create extension if not exists pg_trgm schema public");
        return name;
    }();
    static std::atomic<int> serial{0};
    const std::string schema = "s" + std::to_string(serial++);
    s->dbname = database;
    pgsession(*s).execute("create schema " + quoteid(schema));
    s->options = "-c search_path=" + schema + ",public";
    return s;
}

}  // namespace rentora::testing
