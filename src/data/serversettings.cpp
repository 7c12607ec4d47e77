#include "data/serversettings.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

#include "data/settings.h"

namespace rentora {

namespace {

// The plain entries: the same name in rentora.ini as in libpq.
constexpr std::pair<const char*, std::string serversettings::*> plain[] = {
    {"host", &serversettings::host},         {"port", &serversettings::port},
    {"dbname", &serversettings::dbname},     {"user", &serversettings::user},
    {"sslmode", &serversettings::sslmode},   {"service", &serversettings::service},
    {"passfile", &serversettings::passfile}, {"options", &serversettings::options},
};

// The first keyword libpq shows as hidden ("*"): the one that carries the
// login password (the key's password of a TLS client certificate comes later).
const std::string& secret_keyword() {
    static const std::string keyword = [] {
        std::string found;
        PQconninfoOption* all = PQconndefaults();
        for (const PQconninfoOption* o = all; o != nullptr && o->keyword != nullptr && found.empty(); ++o) {
            if (o->dispchar != nullptr && std::strcmp(o->dispchar, "*") == 0) found = o->keyword;
        }
        PQconninfoFree(all);
        return found;
    }();
    return keyword;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> serversettings::keywords() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, member] : plain) {
        if (!(this->*member).empty()) out.emplace_back(key, this->*member);
    }
    if (!secret.empty()) out.emplace_back(secret_keyword(), secret);
    // A counter must not hang at the login when the server is gone.
    out.emplace_back("connect_timeout", "5");
    out.emplace_back("application_name", "rentora");
    return out;
}

std::string serversettings::where() const {
    std::string w = host.empty() ? std::string("localhost") : host;
    if (!port.empty()) w += ":" + port;
    if (!dbname.empty()) w += "/" + dbname;
    // A service replaces the text built so far: db1, 5433 and shop give "db1:5433/shop", but with
    // a service only its name shows.
    if (!service.empty()) w = "service " + service;
    return w;
}

std::optional<serversettings> read_server_settings(const std::filesystem::path& folder) {
    const auto entries = read_section(folder, "server");
    if (!entries) return std::nullopt;
    serversettings s;
    for (const auto& [key, value] : *entries) {
        if (key == "options") continue;  // the program's own, for its tests
        if (key == secret_keyword()) s.secret = value;
        for (const auto& [name, member] : plain) {
            if (key == name) s.*member = value;
        }
    }
    if (const char* env = std::getenv("RENTORA_SERVER_PASSWORD"); env != nullptr && *env != '\0') s.secret = env;
    return s;
}

}  // namespace rentora
