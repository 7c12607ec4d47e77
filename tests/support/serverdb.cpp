#include "serverdb.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "data/pgengine.h"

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

std::optional<serversettings> fresh_server_database() {
    auto s = test_server();
    if (!s) return std::nullopt;
    static std::atomic<int> serial{0};
    static const unsigned salt = std::random_device{}();
    const std::string name =
        "t" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_" + std::to_string(salt % 100000);
    pgsession admin(*s);
    admin.execute("create database " + quoteid(name) + " template template0 encoding 'UTF8'");
    s->dbname = name;
    return s;
}

}  // namespace rentora::testing
