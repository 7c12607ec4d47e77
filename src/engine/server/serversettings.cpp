#include "engine/server/serversettings.h"

#include <cstdlib>

#include "data/settings.h"

namespace rentora {

namespace {

// The plain entries: the same name in rentora.ini as in libpq.
constexpr std::pair<const char*, std::string serversettings::*> plain[] = {
    {"host", &serversettings::host},       {"port", &serversettings::port},
    {"dbname", &serversettings::dbname},   {"user", &serversettings::user},
    {"sslmode", &serversettings::sslmode}, {"sslrootcert", &serversettings::sslrootcert},
    {"service", &serversettings::service}, {"passfile", &serversettings::passfile},
    {"options", &serversettings::options}, {"target_session_attrs", &serversettings::target_session_attrs},
};

}  // namespace

std::vector<std::pair<std::string, std::string>> serversettings::keywords() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, member] : plain) {
        if (!(this->*member).empty() && member != &serversettings::options) out.emplace_back(key, this->*member);
    }
    // No wait for another counter's row is longer than the file's: past it the
    // server undoes the statement and the counter says the record is in use.
    out.emplace_back("options", (options.empty() ? "" : options + " ") + "-c lock_timeout=" + std::to_string(wait_ms));
    if (!secret.empty()) out.emplace_back(pg_secret_keyword(), secret);
    // A counter must not hang at the login when the server is gone.
    out.emplace_back("connect_timeout", "5");
    out.emplace_back("application_name", "rentora");
    return out;
}

std::string serversettings::where() const {
    std::string w = host.empty() ? std::string("localhost") : host;
    if (!port.empty()) w += ":" + port;
    if (!dbname.empty()) w += "/" + dbname;
    if (!service.empty()) w = "service " + service;
    return w;
}

std::optional<serversettings> read_server_settings(const std::filesystem::path& folder) {
    const auto entries = read_section(folder, "server");
    if (!entries) return std::nullopt;
    serversettings s;
    for (const auto& [key, value] : *entries) {
        if (key == "options") continue;  // the program's own, for its tests
        if (key == pg_secret_keyword()) s.secret = value;
        for (const auto& [name, member] : plain) {
            if (key == name) s.*member = value;
        }
    }
    if (const char* env = std::getenv("RENTORA_SERVER_PASSWORD"); env != nullptr && *env != '\0') s.secret = env;
    return s;
}

}  // namespace rentora
